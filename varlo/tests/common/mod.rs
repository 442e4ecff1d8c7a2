//! Checks shared by the end-to-end tests: a derived struct against the bytes it must read and write.

#![allow(dead_code)]

use std::fmt::Debug;
use std::ops::Deref;

use varlo::ctx::{FromCtx, IntoCtx, TryFromCtx, TryIntoCtx};
use varlo::{Cread, Cwrite, Endian, Error, Pread, Pwrite};

/// A byte that no fixture holds at a position a write must leave alone.
pub const UNTOUCHED: u8 = 0xa5;

/// Asserts that `value` reads from exactly `bytes` with `ctx`, and that every shorter input is an
/// error rather than a panic.
pub fn check_read<'a, T>(value: &T, bytes: &'a [u8], ctx: Endian)
where
    T: TryFromCtx<'a, Endian, Error = Error> + PartialEq + Debug,
{
    let offset = &mut 0;
    assert_eq!(
        bytes.gread_with::<T>(offset, ctx).as_ref(),
        Ok(value),
        "read with {ctx:?}"
    );
    assert_eq!(*offset, bytes.len(), "bytes read with {ctx:?}");
    for len in 0..bytes.len() {
        let short = &bytes[..len];
        assert!(
            short.pread_with::<T>(0, ctx).is_err(),
            "{len} of {} bytes read with {ctx:?}",
            bytes.len()
        );
    }
}

/// Asserts that `value` writes exactly `bytes` with `ctx` and says so, and that into every shorter
/// buffer the write fails, touching nothing past the buffer and putting only right bytes in it.
pub fn check_write<T>(value: T, bytes: &[u8], ctx: Endian)
where
    T: Clone + TryIntoCtx<Endian, Error = Error>,
{
    let mut out = vec![UNTOUCHED; bytes.len() + 3];
    assert_eq!(
        out.pwrite_with(value.clone(), 1, ctx),
        Ok(bytes.len()),
        "written with {ctx:?}"
    );
    assert_eq!(&out[1..=bytes.len()], bytes, "written with {ctx:?}");
    assert_eq!(
        (out[0], out[bytes.len() + 1]),
        (UNTOUCHED, UNTOUCHED),
        "written around with {ctx:?}"
    );
    for len in 0..bytes.len() {
        out.fill(UNTOUCHED);
        assert!(
            out[..len].pwrite_with(value.clone(), 0, ctx).is_err(),
            "{len} of {} bytes written with {ctx:?}",
            bytes.len()
        );
        assert!(
            out[len..].iter().all(|&b| b == UNTOUCHED),
            "written past {len} with {ctx:?}: {out:?}"
        );
        for (i, (&got, &want)) in out[..len].iter().zip(bytes).enumerate() {
            assert!(
                got == want || got == UNTOUCHED,
                "byte {i} of a short write with {ctx:?}: {got:#x}"
            );
        }
    }
}

/// Reads the value behind `value` from `bytes`, and writes it back both through the reference
/// and by value.
///
/// The reference is a type parameter of its own: a bound on `&T` would make the compiler look for
/// impls of a reference to a type it has not inferred yet, and it overflows on the array impls.
pub fn check_pread_pwrite<'a, R, T>(value: R, bytes: &'a [u8], ctx: Endian)
where
    R: Deref<Target = T> + TryIntoCtx<Endian, Error = Error> + Copy,
    T: TryFromCtx<'a, Endian, Error = Error>
        + TryIntoCtx<Endian, Error = Error>
        + PartialEq
        + Debug
        + Clone,
{
    check_read(&*value, bytes, ctx);
    check_write(value, bytes, ctx);
    check_write(T::clone(&value), bytes, ctx);
}

/// Big endian of a little-endian fixture whose fields are all `widths` bytes wide, in order.
pub fn swapped(le: &[u8], widths: &[usize]) -> Vec<u8> {
    let mut out = Vec::with_capacity(le.len());
    let mut rest = le;
    for &w in widths {
        let (field, tail) = rest.split_at(w);
        out.extend(field.iter().rev());
        rest = tail;
    }
    assert!(rest.is_empty(), "the widths cover the fixture");
    out
}

/// Reads `value` from `bytes` and writes it back, borrowed and by value, over the whole buffer.
pub fn check_stream<T>(value: T, bytes: &[u8], ctx: Endian)
where
    T: FromCtx<Endian> + IntoCtx<Endian> + Copy + PartialEq + Debug,
    for<'a> &'a T: IntoCtx<Endian>,
{
    assert_eq!(bytes.cread_with::<T>(0, ctx), value, "read with {ctx:?}");
    assert_eq!(T::from_ctx(bytes, ctx), value, "read with {ctx:?}");
    let mut out = vec![UNTOUCHED; bytes.len() + 1];
    out.cwrite_with(value, 0, ctx);
    assert_eq!(&out[..bytes.len()], bytes, "written by value with {ctx:?}");
    out.fill(UNTOUCHED);
    (&value).into_ctx(&mut out, ctx);
    assert_eq!(&out[..bytes.len()], bytes, "written borrowed with {ctx:?}");
    assert_eq!(
        out[bytes.len()],
        UNTOUCHED,
        "written past the end with {ctx:?}"
    );
}
