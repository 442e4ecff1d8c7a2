//! The five derives on generic structs: type parameters with bounds and defaults, lifetimes with
//! bounds, where clauses and const parameters.

#![cfg(feature = "derive")]
// Writing through a reference is one of the two write paths under test.
#![allow(clippy::needless_borrows_for_generic_args)]

mod common;

use std::marker::PhantomData;

use common::{check_pread_pwrite, check_read, check_stream, check_write, UNTOUCHED};
use varlo::ctx::{FromCtx, IntoCtx, TryFromCtx, TryIntoCtx};
use varlo::{Cread, Cwrite, Endian, Error, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

/// Checks the stream derives and the size on a struct whose buffer and in-memory sizes agree.
fn check_stream_and_size<T>(value: T, bytes: &[u8], ctx: Endian)
where
    T: FromCtx<Endian>
        + IntoCtx<Endian>
        + varlo::ctx::SizeWith<Endian>
        + Copy
        + PartialEq
        + std::fmt::Debug,
{
    assert_eq!(T::size_with(&ctx), bytes.len(), "size with {ctx:?}");
    assert_eq!(
        std::mem::size_of::<T>(),
        bytes.len(),
        "the fixture fits the stream derives"
    );
    assert_eq!(
        bytes.cread_with::<T>(0, ctx),
        value,
        "stream read with {ctx:?}"
    );
    let mut out = vec![UNTOUCHED; bytes.len()];
    out.cwrite_with(value, 0, ctx);
    assert_eq!(out, bytes, "stream write with {ctx:?}");
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Bounded<T: Copy = u8> {
    a: T,
    b: [T; 2],
}

#[test]
fn a_bounded_type_parameter_with_a_default() {
    let bytes = [1, 2, 3, 4, 5, 6];
    let cases: [(Endian, Bounded<u16>); 2] = [
        (
            LE,
            Bounded {
                a: 0x0201,
                b: [0x0403, 0x0605],
            },
        ),
        (
            BE,
            Bounded {
                a: 0x0102,
                b: [0x0304, 0x0506],
            },
        ),
    ];
    for (ctx, value) in cases {
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream_and_size(value, &bytes, ctx);
    }
    // The default parameter: `Bounded` is `Bounded<u8>`.
    let narrow: Bounded = [7, 8, 9].pread_with(0, BE).unwrap();
    assert_eq!(narrow, Bounded { a: 7, b: [8, 9] });
    check_stream_and_size(narrow, &[7, 8, 9], LE);
}

#[test]
fn a_generic_struct_is_written_by_value() {
    let mut out = [0u8; 6];
    let value = Bounded::<i16> { a: -1, b: [1, 2] };
    assert_eq!(out.pwrite_with(value, 0, BE), Ok(6));
    assert_eq!(out, [0xff, 0xff, 0, 1, 0, 2]);
}

/// Two type parameters, a trailing comma and a where clause of the declaration's own, which the
/// impls must repeat for the struct to be well formed in them.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Pair<T, U>
where
    T: Default,
    U: Copy + Into<u64>,
{
    t: T,
    u: U,
}

#[test]
fn two_type_parameters_and_a_where_clause() {
    let value = Pair {
        t: 0x0102_u16,
        u: 0x0304_0506_u32,
    };
    let le = [2, 1, 6, 5, 4, 3];
    let be = [1, 2, 3, 4, 5, 6];
    for (ctx, bytes) in [(LE, le), (BE, be)] {
        check_pread_pwrite(&value, &bytes, ctx);
    }
    // u16 then u32 has no padding only in this order, which the stream derives do not need.
    assert_eq!(Pair::<u16, u32>::size_with(&LE), 6);
    let value = Pair { t: 1_u32, u: 2_u32 };
    check_stream_and_size(value, &[0, 0, 0, 1, 0, 0, 0, 2], BE);
}

/// `Self` in the declaration's bounds is the struct, also in the impls for a reference to it.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Framing<T: Copy>
where
    Self: Default,
{
    t: T,
}

impl<T: Copy + Default> Default for Framing<T> {
    fn default() -> Self {
        Framing { t: T::default() }
    }
}

#[test]
fn self_in_the_where_clause() {
    let value = Framing { t: 0x0102_u16 };
    check_pread_pwrite(&value, &[1, 2], BE);
    check_stream_and_size(value, &[2, 1], LE);
}

/// Reads and writes nothing and carries a lifetime, so that a struct can declare lifetimes that
/// none of its read fields borrow with.
#[derive(Debug, PartialEq, Clone, Copy)]
struct Mark<'t>(PhantomData<&'t ()>);

const MARK: Mark<'static> = Mark(PhantomData);

impl<'a, 't> TryFromCtx<'a, Endian> for Mark<'t> {
    type Error = Error;
    fn try_from_ctx(_: &'a [u8], _: Endian) -> Result<(Self, usize), Error> {
        Ok((Mark(PhantomData), 0))
    }
}

impl<'t> TryIntoCtx<Endian> for &Mark<'t> {
    type Error = Error;
    fn try_into_ctx(self, _: &mut [u8], _: Endian) -> Result<usize, Error> {
        Ok(0)
    }
}

impl<'t> varlo::ctx::SizeWith<Endian> for Mark<'t> {
    fn size_with(_: &Endian) -> usize {
        0
    }
}

impl<'t> FromCtx<Endian> for Mark<'t> {
    fn from_ctx(_: &[u8], _: Endian) -> Self {
        Mark(PhantomData)
    }
}

impl<'t> IntoCtx<Endian> for Mark<'t> {
    fn into_ctx(self, _: &mut [u8], _: Endian) {}
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Spans<'b, 'c: 'b> {
    inner: Mark<'b>,
    value: u32,
    outer: Mark<'c>,
}

/// A declared `'a` is the input's, so the body borrows from it beside a bounded lifetime.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite)]
struct Framed<'a, 'c: 'a> {
    kind: u8,
    #[varlo(ctx = 2)]
    body: &'a [u8],
    mark: Mark<'c>,
}

#[test]
fn lifetime_parameters_with_bounds() {
    let value = Spans {
        inner: MARK,
        value: 0x0102_0304,
        outer: MARK,
    };
    for (ctx, bytes) in [(LE, [4, 3, 2, 1]), (BE, [1, 2, 3, 4])] {
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream_and_size(value, &bytes, ctx);
    }

    let input = [5, b'o', b'k', 0xff];
    let framed: Framed = input.pread_with(0, LE).unwrap();
    assert_eq!(
        framed,
        Framed {
            kind: 5,
            body: b"ok",
            mark: MARK
        }
    );
    assert!(std::ptr::eq(framed.body.as_ptr(), &input[1]));
    check_read(&framed, &input[..3], BE);
    check_write(&framed, &input[..3], BE);
    check_write(framed, &input[..3], LE);
}

/// A const parameter read into and written from an array of its length, beside a type parameter.
#[derive(Debug, PartialEq, Clone, Copy, Pread, IOwrite)]
struct Fixed<T: Copy, const N: usize> {
    len: u8,
    data: [T; N],
}

/// A const parameter with a default that no array length names, for the derives that need literals.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Tagged<const N: usize = 2> {
    a: u16,
    b: [u8; 2],
}

#[test]
fn const_parameters() {
    let bytes = [3, 1, 0, 2, 0, 3, 0];
    let fixed: Fixed<u16, 3> = bytes.pread_with(0, LE).unwrap();
    assert_eq!(
        fixed,
        Fixed {
            len: 3,
            data: [1, 2, 3]
        }
    );
    check_read(&fixed, &bytes, LE);
    check_read(&Fixed::<u8, 0> { len: 3, data: [] }, &bytes[..1], BE);
    let mut out = [UNTOUCHED; 8];
    out.cwrite_with(fixed, 0, BE);
    assert_eq!(out, [3, 0, 1, 0, 2, 0, 3, UNTOUCHED]);

    let tagged = Tagged::<7> {
        a: 0x0102,
        b: [3, 4],
    };
    for (ctx, bytes) in [(LE, [2, 1, 3, 4]), (BE, [1, 2, 3, 4])] {
        check_pread_pwrite(&tagged, &bytes, ctx);
        check_stream_and_size(tagged, &bytes, ctx);
    }
    let defaulted: Tagged = [0, 9, 8, 7].pread_with(0, BE).unwrap();
    assert_eq!(defaulted, Tagged::<2> { a: 9, b: [8, 7] });
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct NoParams {
    a: u16,
}

#[test]
fn empty_angle_brackets() {
    check_pread_pwrite(&NoParams { a: 0x0102 }, &[1, 2], BE);
    check_stream_and_size(NoParams { a: 0x0102 }, &[2, 1], LE);
}

/// Holds for every type, so that a bound may name any type as its argument.
trait Names<X: ?Sized> {}

impl<T, X: ?Sized> Names<X> for T {}

/// A type of a const parameter's value.
#[derive(Clone, Copy)]
struct Lanes<const N: usize>;

/// Const arguments in braces inside the angle brackets of a bound and of the where clause: the
/// braces are no struct body.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Braced<T: Copy + Names<Lanes<{ N }>>, const N: usize>
where
    Lanes<{ N }>: Copy,
    T: Names<Lanes<{ N }>>,
{
    a: T,
    b: [u8; 2],
}

/// `->` in the bounds of the parameters and of the where clause, whose `>` closes no angle
/// bracket, before a default.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Arrows<T: Copy + Names<fn(u8) -> u8>, U: Names<dyn Fn(T) -> T> = u8>
where
    fn(T) -> U: Copy,
    T: Names<dyn Fn() -> Vec<U>>,
{
    a: T,
    b: U,
}

/// A tuple struct's where clause, after its fields.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Wrapped<T>(T, [u8; 2])
where
    T: Copy + Default;

/// Paths from the root: field types, an array's element, a qualified path, a bound and a where
/// predicate.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Rooted<T: ::core::marker::Copy>
where
    ::core::primitive::u8: ::core::marker::Copy,
{
    a: ::core::primitive::u16,
    b: [::core::primitive::u8; 2],
    c: <::core::primitive::u16 as ::core::ops::Not>::Output,
    d: T,
}

#[test]
fn hard_shapes_of_generics() {
    for (ctx, bytes) in [(LE, [2, 1, 3, 4]), (BE, [1, 2, 3, 4])] {
        let a = u16::from_be_bytes([1, 2]);
        let braced = Braced::<u16, 3> { a, b: [3, 4] };
        check_pread_pwrite(&braced, &bytes, ctx);
        check_stream_and_size(braced, &bytes, ctx);
        let wrapped = Wrapped(a, [3, 4]);
        check_pread_pwrite(&wrapped, &bytes, ctx);
        check_stream_and_size(wrapped, &bytes, ctx);
    }
    let arrows: Arrows<u16> = Arrows { a: 0x0102, b: 3 };
    // u16 then u8: three bytes in the buffer, four in memory.
    check_pread_pwrite(&arrows, &[2, 1, 3], LE);
    check_pread_pwrite(&arrows, &[1, 2, 3], BE);
    assert_eq!(Arrows::<u16>::size_with(&LE), 3);
    check_stream(arrows, &[1, 2, 3], BE);
    let rooted = Rooted {
        a: 0x0102,
        b: [3, 4],
        c: 0x0506,
        d: 0x0708_u16,
    };
    let le = [2, 1, 3, 4, 6, 5, 8, 7];
    let be = [1, 2, 3, 4, 5, 6, 7, 8];
    for (ctx, bytes) in [(LE, le), (BE, be)] {
        check_pread_pwrite(&rooted, &bytes, ctx);
        check_stream_and_size(rooted, &bytes, ctx);
    }
}
