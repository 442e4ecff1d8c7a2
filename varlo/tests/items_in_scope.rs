//! Items named like the locals of the generated methods stand in the struct's module, where a
//! pattern naming one of them would match the item instead of binding: the derives still compile
//! and read and write the right bytes. And the one name kept for users, `ctx`, is seen by `ctx`
//! expressions written where the derive is.

#![cfg(feature = "derive")]

mod common;

use common::{check_pread_pwrite, check_stream, UNTOUCHED};
use varlo::{Cread, Cwrite, Endian, IOread, Pread, SizeWith, BE, LE};

mod scope {
    #![allow(non_upper_case_globals, non_camel_case_types, dead_code)]

    use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

    pub const src: usize = 0;
    pub const dst: usize = 0;
    pub const offset: usize = 0;
    pub const data: u8 = 0;
    pub const i: usize = 0;
    pub const __tmp: [u16; 2] = [0; 2];
    pub static res: u32 = 0;
    pub struct size;

    /// Twelve bytes, in the buffer as in memory.
    #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
    pub struct Fields {
        pub a: u32,
        pub b: [u16; 2],
        #[varlo(ctx = if ctx.is_big() { LE } else { BE })]
        pub c: u16,
        pub d: i8,
        pub e: u8,
    }
}

use scope::Fields;

const VALUE: Fields = Fields {
    a: 0x0102_0304,
    b: [0x0506, 0x0708],
    c: 0x090a,
    d: -2,
    e: 0x0b,
};

#[test]
fn items_named_like_generated_locals_leave_the_derives_working() {
    let le = [4, 3, 2, 1, 6, 5, 8, 7, 9, 0x0a, 0xfe, 0x0b];
    let be = [1, 2, 3, 4, 5, 6, 7, 8, 0x0a, 9, 0xfe, 0x0b];
    for (bytes, ctx) in [(le, LE), (be, BE)] {
        assert_eq!(Fields::size_with(&ctx), bytes.len(), "size with {ctx:?}");
        check_pread_pwrite(&VALUE, &bytes, ctx);
        check_fields_stream(&bytes, ctx);
    }
}

/// IOread and IOwrite on `bytes`, which are as long as the struct in memory: read, then written
/// borrowed and by value, and by value at an offset.
fn check_fields_stream(bytes: &[u8], ctx: Endian) {
    assert_eq!(std::mem::size_of::<Fields>(), bytes.len());
    check_stream(VALUE, bytes, ctx);
    let mut out = vec![UNTOUCHED; bytes.len() + 1];
    out.cwrite_with(VALUE, 1, ctx);
    assert_eq!(&out[1..], bytes, "written by value with {ctx:?}");
}

/// Both the derive list and the expression come from the caller.
macro_rules! from_caller {
    ($(#[$m:meta])* $name:ident, $e:expr) => {
        $(#[$m])*
        struct $name {
            #[varlo(ctx = $e)]
            a: u16,
        }
    };
}

from_caller!(
    #[derive(Debug, PartialEq, Pread, SizeWith, IOread)]
    Caller,
    if ctx.is_big() { LE } else { BE }
);

/// Both the derive list and the expression are written in the macro body.
macro_rules! in_body {
    ($name:ident) => {
        #[derive(Debug, PartialEq, Pread, SizeWith, IOread)]
        struct $name {
            #[varlo(ctx = if ctx.is_big() { LE } else { BE })]
            a: u16,
        }
    };
}

in_body!(Body);

#[test]
fn ctx_expressions_see_ctx_where_the_derive_is_written() {
    let bytes = [1, 2];
    assert_eq!(bytes.pread_with::<Caller>(0, BE), Ok(Caller { a: 0x0201 }));
    assert_eq!(bytes.cread_with::<Caller>(0, LE), Caller { a: 0x0102 });
    assert_eq!(bytes.pread_with::<Body>(0, BE), Ok(Body { a: 0x0201 }));
    assert_eq!(bytes.cread_with::<Body>(0, LE), Body { a: 0x0102 });
    assert_eq!((Caller::size_with(&LE), Body::size_with(&BE)), (2, 2));
}

/// Names the generated code means from the language or the runtime, taken in the struct's module
/// by its own items: `Ok` a variant brought in by a glob, a trait with an `into` for `u8` beside
/// the prelude's, and one with a `len` for arrays, which a method call finds before the slice's.
mod shadowing {
    // The glob is there for the derives to ignore.
    #![allow(dead_code, unused_imports)]

    use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith};

    pub enum Status {
        Ok,
        Err,
    }
    pub use self::Status::*;

    pub trait Widen<T> {
        fn into(self) -> T;
    }
    impl<T: From<u8>> Widen<T> for u8 {
        fn into(self) -> T {
            T::from(self)
        }
    }

    pub trait Count {
        fn len(&self) -> usize;
    }
    impl<T, const N: usize> Count for [T; N] {
        fn len(&self) -> usize {
            0
        }
    }

    /// Eight bytes, in the buffer as in memory.
    #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
    pub struct Numbers {
        pub a: u16,
        pub b: [u16; 3],
    }

    /// A method of the struct's own named like the trait's, which the by-value write must pass by.
    impl Numbers {
        #[allow(clippy::wrong_self_convention)] // named for the trait method it would hide
        pub fn into_ctx(&self, dst: &mut [u8], _: varlo::Endian) {
            dst.fill(0);
        }
    }

    /// The same with a type parameter, so that the derives write their bounds too.
    #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
    pub struct Generic<T> {
        pub a: T,
        pub b: [T; 3],
    }

    /// The same packed, whose arrays are copied out before they are written.
    #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
    #[repr(C, packed)]
    pub struct Packed {
        pub a: u16,
        pub b: [u16; 3],
    }

    /// A struct named `Ok` leaves the derives of the next struct alone.
    pub mod unit {
        use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith};

        pub struct Ok;

        #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
        pub struct Numbers {
            pub a: u16,
            pub b: [u16; 3],
        }
    }
}

/// No prelude at all: the generated code names everything through paths of its own.
mod no_prelude {
    #![no_implicit_prelude]

    #[derive(
        ::core::fmt::Debug,
        ::core::cmp::PartialEq,
        ::core::clone::Clone,
        ::core::marker::Copy,
        ::varlo::Pread,
        ::varlo::Pwrite,
        ::varlo::SizeWith,
        ::varlo::IOread,
        ::varlo::IOwrite,
    )]
    pub struct Numbers {
        pub a: u16,
        pub b: [u16; 3],
    }
}

#[test]
fn items_named_like_what_the_generated_code_names_leave_the_derives_working() {
    let le = [1, 0, 2, 0, 3, 0, 4, 0];
    let be = [0, 1, 0, 2, 0, 3, 0, 4];
    for (bytes, ctx) in [(le, LE), (be, BE)] {
        let value = shadowing::Numbers { a: 1, b: [2, 3, 4] };
        assert_eq!(shadowing::Numbers::size_with(&ctx), 8);
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream(value, &bytes, ctx);
        let value = shadowing::Generic::<u16> { a: 1, b: [2, 3, 4] };
        assert_eq!(shadowing::Generic::<u16>::size_with(&ctx), 8);
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream(value, &bytes, ctx);
        let value = shadowing::Packed { a: 1, b: [2, 3, 4] };
        assert_eq!(shadowing::Packed::size_with(&ctx), 8);
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream(value, &bytes, ctx);
        let value = shadowing::unit::Numbers { a: 1, b: [2, 3, 4] };
        assert_eq!(shadowing::unit::Numbers::size_with(&ctx), 8);
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream(value, &bytes, ctx);
        let value = no_prelude::Numbers { a: 1, b: [2, 3, 4] };
        assert_eq!(no_prelude::Numbers::size_with(&ctx), 8);
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream(value, &bytes, ctx);
    }
}
