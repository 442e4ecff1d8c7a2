//! Declarations written by `macro_rules!` from fragments of every kind, in every place of a struct
//! declaration where one may stand. The compiler hands each fragment but `ident` and `tt` to the
//! derives inside an invisible group, a `lifetime` included; the derived code reads and writes
//! the same bytes as the declaration written out.

#![cfg(feature = "derive")]
// Writing through a reference is one of the two write paths under test.
#![allow(clippy::needless_borrows_for_generic_args)]

mod common;

use common::{check_pread_pwrite, check_read, check_write, UNTOUCHED};
use varlo::{Cread, Cwrite, Endian, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

/// A trait whose associated type is a field's type, named through a `path` fragment.
pub trait Wire {
    type Repr;
}

impl Wire for u8 {
    type Repr = u16;
}

const TWO: usize = 2;

/// Every fragment kind in the head of a borrowing struct and its field types, for Pread and Pwrite:
/// the `lifetime` in the parameters, their bounds, the where clause, a `for<>` binder and the
/// references; the `path` as a bound, a trait in a qualified path and a restricted visibility; the
/// `ty` as a default, a bounded type and field types; the `literal` as an ABI and a context; the
/// `expr` as a context; `vis`, `meta`, `ident` and `tt` where the language puts them.
macro_rules! borrowing {
    (
        $name:ident, $l:lifetime, $k:lifetime, $t:ty, $p:path, $within:path, $abi:literal, $len:literal,
        $e:expr, $v:vis, $m:meta, $tt:tt
    ) => {
        #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite)]
        #[$m]
        $v struct $name<$l: $k, $k: $l, T: $p + Copy = $t>
        where
            $t: $p,
            $l: $l,
            for<'c> extern $abi fn(&'c u8): Copy,
            T: $k,
        {
            #[$m]
            $v head: $t,
            #[varlo(ctx = $len)]
            pub(in $within) name: &$l [u8],
            $v repr: <u8 as $p>::Repr,
            $v plain: T,
            #[varlo(ctx = $e)]
            $v rest: &$k [$t],
            $v word: &$l $tt,
        }
    };
}

mod inner {
    use super::*;

    borrowing!(Borrowing, 'a, 'b, u8, Wire, crate::inner, "C", 3, 1 + 1, pub(crate), doc = "x", [u8; 2]);
    // A raw lifetime is the same name as the plain one: Pread reads from it.
    borrowing!(Raw, 'r#a, 'r#x, u8, Wire, crate::inner, "C", 3, 2, pub(crate), doc = "x", [u8; 2]);

    // Repeated by hand, to show the two mean the same.
    #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite)]
    pub(crate) struct Written<'a: 'b, 'b: 'a, T: Wire + Copy = u8>
    where
        u8: Wire,
        'a: 'a,
        for<'c> extern "C" fn(&'c u8): Copy,
        T: 'b,
    {
        pub(crate) head: u8,
        #[varlo(ctx = 3)]
        pub(in crate::inner) name: &'a [u8],
        pub(crate) repr: <u8 as Wire>::Repr,
        pub(crate) plain: T,
        #[varlo(ctx = 1 + 1)]
        pub(crate) rest: &'b [u8],
        pub(crate) word: &'a [u8; 2],
    }

    pub(crate) fn borrowing(bytes: &[u8], ctx: Endian) -> (Borrowing<'_, '_>, Written<'_, '_>) {
        let read: Borrowing = bytes.pread_with(0, ctx).unwrap();
        let written: Written = bytes.pread_with(0, ctx).unwrap();
        assert_eq!(read.name, written.name);
        assert_eq!(read.rest, written.rest);
        let raw: Raw = bytes.pread_with(0, ctx).unwrap();
        assert_eq!(
            (raw.name, raw.rest, raw.word),
            (read.name, read.rest, read.word)
        );
        check_read(&raw, bytes, ctx);
        check_write(&raw, bytes, ctx);
        (read, written)
    }
}

#[test]
fn fragments_in_the_head_and_the_field_types_read_and_write() {
    // head, name, repr, plain, rest, word
    let le = *b"\x01abc\x02\x03\x04xy\x05\x06";
    let be = *b"\x01abc\x03\x02\x04xy\x05\x06";
    for (ctx, bytes) in [(LE, le), (BE, be)] {
        let (read, written) = inner::borrowing(&bytes, ctx);
        assert_eq!(read.head, 1);
        assert_eq!(read.repr, written.repr);
        assert_eq!(read.repr, 0x0302);
        assert_eq!(read.word, &[5, 6]);
        assert_eq!(read.plain, 4);
        assert_eq!(read.rest, b"xy");
        check_read(&read, &bytes, ctx);
        check_write(&read, &bytes, ctx);
        check_write(read, &bytes, ctx);
    }
}

/// Declares a borrowing struct from whole types, contexts, a visibility and an attribute.
macro_rules! declared_twice {
    (
        $name:ident, $l:lifetime, $slice:ty, $array:ty, $repr:ty, $pred:ty, $len:expr, $e:expr,
        $v:vis, $m:meta
    ) => {
        #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
        #[$m]
        struct $name<$l>
        where
            $pred: Copy,
        {
            #[varlo(ctx = $len)]
            $v name: $slice,
            #[varlo(ctx = $e)]
            $v repr: $repr,
            $v array: $array,
        }
    };
}

/// Builds each fragment that `declared_twice!` takes from fragments of its own, so that the
/// derives find invisible groups inside invisible groups: a slice of a `ty` behind a `lifetime`,
/// an array of it, a qualified path through a `path`, a where predicate, contexts that call with
/// an `expr` and a `literal`, a visibility restricted to a `path` and an attribute of a `literal`.
macro_rules! handed_on {
    (
        $name:ident, $l:lifetime, $t:ty, $wide:ty, $p:path, $n:literal, $e:expr, $within:path,
        $doc:literal
    ) => {
        declared_twice!(
            $name,
            $l,
            &$l [$t],
            [$wide; 2],
            <$t as $p>::Repr,
            [&$l $t; 1],
            ::core::convert::identity::<usize>($n),
            ::core::convert::identity::<Endian>($e),
            pub(in $within),
            doc = $doc
        );
    };
}

handed_on!(Twice, 'a, u8, u16, Wire, 3, Endian::Big, crate, "x");

#[test]
fn fragments_inside_fragments() {
    // name, repr, array
    let le = *b"abc\x02\x03\x05\x04\x07\x06";
    let be = *b"abc\x02\x03\x04\x05\x06\x07";
    for (ctx, bytes) in [(LE, le), (BE, be)] {
        let value: Twice = bytes.pread_with(0, ctx).unwrap();
        assert_eq!(
            value,
            Twice {
                name: b"abc",
                repr: 0x0203,
                array: [0x0405, 0x0607],
            }
        );
        assert!(std::ptr::eq(value.name.as_ptr(), &bytes[0]));
        assert_eq!(Twice::size_with(&ctx), bytes.len());
        check_read(&value, &bytes, ctx);
        check_write(&value, &bytes, ctx);
        check_write(value, &bytes, ctx);
    }
}

/// Fragments in a struct for all five derives: `ty`, `path` (first in the where clause, in a
/// qualified path), `expr` as a context, a `block` as a const parameter's default,
/// a `literal` as documentation, and `vis`, `meta` and `tt`.
macro_rules! streamed {
    ($name:ident, $t:ty, $p:path, $e:expr, $lit:literal, $b:block, $v:vis, $m:meta, $tt:tt) => {
        #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
        #[$m]
        $v struct $name<T: $p + Copy = $t, const N: usize = $b>
        where
            <u8 as $p>::Repr: Copy,
            $t: $p,
        {
            #[varlo(ctx = $e)]
            $v a: <u8 as $p>::Repr,
            $v b: [$t; 2],
            #[doc = $lit]
            $v c: T,
            $v d: $tt,
        }
    };
}

streamed!(
    Streamed,
    u8,
    Wire,
    Endian::Big,
    "c",
    { TWO + 1 },
    pub,
    derive(Default),
    u16
);

#[test]
fn fragments_for_all_five_derives() {
    let value: Streamed = Streamed {
        a: 0x0102,
        b: [3, 4],
        c: 5,
        d: 0x0607,
    };
    let le = [1, 2, 3, 4, 5, 7, 6];
    let be = [1, 2, 3, 4, 5, 6, 7];
    for (ctx, bytes) in [(LE, le), (BE, be)] {
        assert_eq!(Streamed::<u8, 3>::size_with(&ctx), 7);
        check_pread_pwrite(&value, &bytes, ctx);
        let mut padded = [UNTOUCHED; 8];
        padded.cwrite_with(value, 0, ctx);
        assert_eq!(padded[..7], bytes);
        assert_eq!(padded.cread_with::<Streamed>(0, ctx), value);
    }
    assert_eq!(Streamed::<u8, 3>::default().d, 0);
}

/// A context built by a struct literal.
#[derive(Clone, Copy)]
pub struct Order {
    big: bool,
}

impl Order {
    const fn endian(self) -> Endian {
        if self.big {
            BE
        } else {
            LE
        }
    }
}

/// The helper attribute from fragments, for all five derives: a whole `meta` before a field (its
/// context a struct literal), one among the attributes of a `meta` repetition, its name as a
/// `path`, and the `ctx` key as an `ident`, with a plain value or a struct literal in an `expr`.
macro_rules! attributed {
    ($name:ident, $a:meta, $(#[$m:meta])*, $p:path, $key:ident, $e:expr) => {
        #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
        struct $name {
            #[$a]
            a: u16,
            $(#[$m])*
            b: u16,
            #[varlo($key = Endian::Big)]
            c: u16,
            #[varlo($key = $e)]
            d: u16,
            #[$p(ctx = BE)]
            e: u16,
            f: u16,
        }
    };
}

attributed!(
    Attributed,
    varlo(ctx = Order { big: true }.endian()),
    #[doc = "b"] #[varlo(ctx = LE)] #[allow(unused)],
    varlo,
    ctx,
    Order { big: false }.endian()
);

#[test]
fn helper_attributes_from_fragments() {
    let value = Attributed {
        a: 0x0102,
        b: 0x0304,
        c: 0x0506,
        d: 0x0708,
        e: 0x090a,
        f: 0x0b0c,
    };
    // Every field in its own order but the last, which takes the caller's.
    let fixed = [1, 2, 4, 3, 5, 6, 8, 7, 9, 0x0a];
    for (ctx, last) in [(LE, [0x0c, 0x0b]), (BE, [0x0b, 0x0c])] {
        let bytes: Vec<u8> = fixed.iter().chain(&last).copied().collect();
        assert_eq!(Attributed::size_with(&ctx), 12);
        check_pread_pwrite(&value, &bytes, ctx);
        assert_eq!(bytes.cread_with::<Attributed>(0, ctx), value);
        let mut out = [UNTOUCHED; 13];
        out.cwrite_with(value, 0, ctx);
        assert_eq!((&out[..12], out[12]), (&bytes[..], UNTOUCHED));
    }
}

/// Array lengths from fragments, for the derives whose array lengths are free expressions: a
/// `literal`, an `expr`, a `block`, a `pat` and a `stmt` inside a length, and an `item`.
macro_rules! lengths {
    ($name:ident, $n:literal, $e:expr, $b:block, $pat:pat, $s:stmt, $x:ident, $i:item, $y:ident) => {
        #[derive(Debug, PartialEq, Clone, Copy, Pread, IOwrite)]
        struct $name {
            a: [u8; $n],
            b: [u8; $e],
            c: [u8; $b],
            d: [u8; match TWO { $pat => 1, _ => 0 }],
            e: [u8; { $s $x }],
            f: [u8; { $i $y }],
        }
    };
}

lengths!(Lengths, 2, TWO + 1, { TWO * 2 }, 2, let one = 1, one, const Y: usize = 2;, Y);

#[test]
fn array_lengths_from_fragments() {
    let bytes: Vec<u8> = (1..=13).collect();
    let value = Lengths {
        a: [1, 2],
        b: [3, 4, 5],
        c: [6, 7, 8, 9],
        d: [10],
        e: [11],
        f: [12, 13],
    };
    check_read(&value, &bytes, LE);
    let mut out = [UNTOUCHED; 14];
    out.cwrite_with(value, 0, BE);
    assert_eq!(out[..13], bytes[..]);
    assert_eq!(out[13], UNTOUCHED);
}
