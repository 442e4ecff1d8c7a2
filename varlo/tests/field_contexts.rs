//! Every shape of field with a context of its own, unlike the caller's, through every derive that
//! takes the shape: the field is read, written and sized in its own context, byte for byte, and
//! the field after it in the caller's. A number's size is the same in either order, so SizeWith's
//! use of a field's own context shows where that context is a length: with the caller's `Endian`
//! in its place, the struct does not compile.

#![cfg(feature = "derive")]
// Writing through a reference is one of the two write paths under test.
#![allow(clippy::needless_borrows_for_generic_args)]

mod common;

use std::fmt::Debug;
use std::ops::Deref;

use common::{check_pread_pwrite, check_read, check_stream, check_write};
use varlo::ctx::{FromCtx, IntoCtx, TryFromCtx, TryIntoCtx};
use varlo::{Endian, Error, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

/// A struct of two numbers, for arrays of structs and nested structs.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Pair {
    a: u16,
    b: u16,
}

/// IOread fills an array with elements made from `0u8` before it reads them.
impl From<u8> for Pair {
    fn from(n: u8) -> Self {
        Pair {
            a: n.into(),
            b: n.into(),
        }
    }
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Number {
    #[varlo(ctx = BE)]
    a: u32,
    b: u16,
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct NumberArray {
    #[varlo(ctx = BE)]
    a: [u16; 2],
    b: u16,
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct StructArray {
    #[varlo(ctx = BE)]
    a: [Pair; 2],
    b: u16,
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Nested {
    #[varlo(ctx = BE)]
    a: Pair,
    b: u16,
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
#[repr(C, packed)]
struct PackedNumber {
    c: u8,
    #[varlo(ctx = BE)]
    a: u32,
    b: u16,
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
#[repr(C, packed)]
struct PackedArray {
    c: u8,
    #[varlo(ctx = BE)]
    a: [u16; 2],
    b: u16,
}

/// An array type handed over by a `ty` fragment, which reaches the derives in an invisible group.
macro_rules! grouped {
    ($name:ident, $t:ty) => {
        #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
        struct $name {
            #[varlo(ctx = BE)]
            a: $t,
            b: u16,
        }
    };
}

grouped!(GroupedArray, [u16; 2]);

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
struct Bytes<'a> {
    #[varlo(ctx = 3)]
    a: &'a [u8],
    b: u16,
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
struct Text<'a> {
    #[varlo(ctx = 3)]
    a: &'a str,
    b: u16,
}

/// Only read and sized: Pwrite takes a slice only as a field of its own.
#[derive(Debug, PartialEq, Pread, SizeWith)]
struct SliceArray<'a> {
    #[varlo(ctx = 2)]
    a: [&'a [u8]; 2],
    b: u16,
}

/// Only written: a reference is written as the value behind it.
#[derive(Clone, Copy, Pwrite, SizeWith)]
struct Reference<'a> {
    #[varlo(ctx = BE)]
    a: &'a u32,
    b: u16,
}

/// The bytes of a row's value as written with the caller's little and big endian.
type Fixtures<'a> = [(Endian, &'a [u8]); 2];

/// Checks the value behind `value` against each fixture with all five derives: read, written
/// through a reference and by value, and sized, by Pread, Pwrite and SizeWith and by IOread and
/// IOwrite. The reference is a type parameter of its own for the reason `check_pread_pwrite` gives.
fn all_five<R, T>(value: R, fixtures: Fixtures)
where
    R: Deref<Target = T> + TryIntoCtx<Endian, Error = Error> + Copy,
    T: for<'a> TryFromCtx<'a, Endian, Error = Error>
        + TryIntoCtx<Endian, Error = Error>
        + varlo::ctx::SizeWith<Endian>
        + FromCtx<Endian>
        + IntoCtx<Endian>
        + Copy
        + PartialEq
        + Debug,
    for<'a> &'a T: IntoCtx<Endian>,
{
    for (ctx, bytes) in fixtures {
        assert_eq!(T::size_with(&ctx), bytes.len(), "size with {ctx:?}");
        check_pread_pwrite(value, bytes, ctx);
        check_stream(*value, bytes, ctx);
    }
}

/// Checks a value that borrows from its input with Pread, Pwrite and SizeWith.
fn borrowed<'a, R, T>(value: R, fixtures: Fixtures<'a>)
where
    R: Deref<Target = T> + TryIntoCtx<Endian, Error = Error> + Copy,
    T: TryFromCtx<'a, Endian, Error = Error>
        + TryIntoCtx<Endian, Error = Error>
        + varlo::ctx::SizeWith<Endian>
        + Clone
        + PartialEq
        + Debug,
{
    for (ctx, bytes) in fixtures {
        assert_eq!(T::size_with(&ctx), bytes.len(), "size with {ctx:?}");
        check_pread_pwrite(value, bytes, ctx);
    }
}

/// A row of the table: the shape of the field and the check of a struct that holds it.
type Row<'a> = (&'a str, &'a dyn Fn());

#[test]
fn every_field_shape_takes_its_own_context() {
    let pair = |a, b| Pair { a, b };
    let rows: [Row; 11] = [
        ("number", &|| {
            let value = Number {
                a: 0x0102_0304,
                b: 5,
            };
            all_five(
                &value,
                [(LE, &[1, 2, 3, 4, 5, 0]), (BE, &[1, 2, 3, 4, 0, 5])],
            );
        }),
        ("number array", &|| {
            let value = NumberArray { a: [1, 2], b: 3 };
            all_five(
                &value,
                [(LE, &[0, 1, 0, 2, 3, 0]), (BE, &[0, 1, 0, 2, 0, 3])],
            );
        }),
        ("array of structs", &|| {
            let value = StructArray {
                a: [pair(1, 2), pair(3, 4)],
                b: 5,
            };
            let le = [0, 1, 0, 2, 0, 3, 0, 4, 5, 0];
            let be = [0, 1, 0, 2, 0, 3, 0, 4, 0, 5];
            all_five(&value, [(LE, &le), (BE, &be)]);
        }),
        ("nested struct", &|| {
            let value = Nested {
                a: pair(1, 2),
                b: 3,
            };
            all_five(
                &value,
                [(LE, &[0, 1, 0, 2, 3, 0]), (BE, &[0, 1, 0, 2, 0, 3])],
            );
        }),
        ("packed number", &|| {
            let value = PackedNumber {
                c: 9,
                a: 0x0102_0304,
                b: 5,
            };
            all_five(
                &value,
                [(LE, &[9, 1, 2, 3, 4, 5, 0]), (BE, &[9, 1, 2, 3, 4, 0, 5])],
            );
        }),
        ("packed array", &|| {
            let value = PackedArray {
                c: 9,
                a: [1, 2],
                b: 3,
            };
            all_five(
                &value,
                [(LE, &[9, 0, 1, 0, 2, 3, 0]), (BE, &[9, 0, 1, 0, 2, 0, 3])],
            );
        }),
        ("array through a fragment", &|| {
            let value = GroupedArray { a: [1, 2], b: 3 };
            all_five(
                &value,
                [(LE, &[0, 1, 0, 2, 3, 0]), (BE, &[0, 1, 0, 2, 0, 3])],
            );
        }),
        ("byte slice with a length", &|| {
            let value = Bytes { a: b"abc", b: 1 };
            borrowed(&value, [(LE, b"abc\x01\x00"), (BE, b"abc\x00\x01")]);
        }),
        ("text with a length", &|| {
            let value = Text { a: "hé", b: 1 };
            borrowed(
                &value,
                [(LE, b"h\xc3\xa9\x01\x00"), (BE, b"h\xc3\xa9\x00\x01")],
            );
        }),
        ("array of byte slices", &|| {
            let value = SliceArray {
                a: [b"ab", b"cd"],
                b: 1,
            };
            for (ctx, bytes) in [(LE, b"abcd\x01\x00"), (BE, b"abcd\x00\x01")] {
                assert_eq!(
                    SliceArray::size_with(&ctx),
                    bytes.len(),
                    "size with {ctx:?}"
                );
                check_read(&value, bytes, ctx);
            }
        }),
        ("reference to a number", &|| {
            let value = Reference {
                a: &0x0102_0304,
                b: 5,
            };
            for (ctx, bytes) in [(LE, [1, 2, 3, 4, 5, 0]), (BE, [1, 2, 3, 4, 0, 5])] {
                assert_eq!(Reference::size_with(&ctx), bytes.len(), "size with {ctx:?}");
                check_write(&value, &bytes, ctx);
                check_write(value, &bytes, ctx);
            }
        }),
    ];
    let failed: Vec<&str> = rows
        .iter()
        .filter(|(_, check)| std::panic::catch_unwind(std::panic::AssertUnwindSafe(check)).is_err())
        .map(|(shape, _)| *shape)
        .collect();
    assert!(
        failed.is_empty(),
        "shapes that lost their context: {failed:?}"
    );
}

/// Two bytes joined into a number by the function that is its context.
#[derive(Debug, PartialEq, Clone, Copy)]
struct Joined(u16);

impl<'a, F: Fn(u8, u8) -> u16 + Copy> TryFromCtx<'a, F> for Joined {
    type Error = Error;
    fn try_from_ctx(src: &'a [u8], join: F) -> Result<(Self, usize), Error> {
        let [hi, lo]: [u8; 2] = src.pread_with(0, LE)?;
        Ok((Joined(join(hi, lo)), 2))
    }
}

/// Written in whichever byte order its context joins back into the number.
impl<F: Fn(u8, u8) -> u16 + Copy> TryIntoCtx<F> for &Joined {
    type Error = Error;
    fn try_into_ctx(self, dst: &mut [u8], join: F) -> Result<usize, Error> {
        let bytes = [self.0.to_be_bytes(), self.0.to_le_bytes()]
            .into_iter()
            .find(|&[a, b]| join(a, b) == self.0)
            .ok_or(Error::BadInput {
                size: 2,
                msg: "the context joins no bytes into the number",
                offset: 0,
            })?;
        dst.pwrite_with(bytes, 0, LE)
    }
}

/// The first of two values, called with a turbofish.
fn first<A, B>(a: A, _: B) -> A {
    a
}

/// A length type named with two arguments.
type Len<const A: usize, const B: usize> = usize;

const THREE: u8 = 3;

/// Contexts whose commas are their own, not the attribute's: in a turbofish, in a cast's type and
/// between a closure's parameters, each followed by the list's trailing comma.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite)]
struct Commas<'a> {
    #[varlo(ctx = first::<Endian, u8>(BE, 0),)]
    a: u16,
    #[varlo(ctx = THREE as Len<0, 1>,)]
    b: &'a str,
    #[varlo(ctx = |hi: u8, lo: u8| u16::from(lo) << 8 | u16::from(hi),)]
    c: Joined,
    d: u16,
}

#[test]
fn contexts_hold_commas_of_their_own() {
    let value = Commas {
        a: 0x0102,
        b: "abc",
        c: Joined(0x0403),
        d: 0x0506,
    };
    check_pread_pwrite(&value, b"\x01\x02abc\x03\x04\x06\x05", LE);
    check_pread_pwrite(&value, b"\x01\x02abc\x03\x04\x05\x06", BE);
}
