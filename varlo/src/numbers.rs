//! The context impls of the primitive numbers, with the byte order as context.
//!
//! Each number reads and writes exactly `size_of` bytes; floats keep their bit pattern, NaN
//! payloads included.

use crate::ctx::{FromCtx, IntoCtx, SizeWith, TryFromCtx, TryIntoCtx};
use crate::endian::Endian;
use crate::error::{out_of_bounds, too_big, Error};
use core::mem::size_of;

/// Copies the first `N` bytes of `src`, or fails naming how many were there.
#[inline]
fn take<const N: usize>(src: &[u8]) -> Result<[u8; N], Error> {
    match src.get(..N) {
        Some(head) => Ok(array_of(head)),
        None => Err(Error::TooBig {
            size: N,
            len: src.len(),
            offset: 0,
        }),
    }
}

/// Copies `le` or `be`, as `ctx` says, to the start of `dst` if they fit, and writes nothing if
/// they do not.
///
/// One check, then the store in each arm: a derived struct's fields then branch on the byte order
/// once, where a select of the two stays in each field (bench/README.md).
#[inline]
fn put<const N: usize>(
    dst: &mut [u8],
    ctx: Endian,
    le: [u8; N],
    be: [u8; N],
) -> Result<usize, Error> {
    match dst.get_mut(..N) {
        Some(head) => {
            match ctx {
                Endian::Little => head.copy_from_slice(&le),
                Endian::Big => head.copy_from_slice(&be),
            }
            Ok(N)
        }
        None => Err(Error::TooBig {
            size: N,
            len: dst.len(),
            offset: 0,
        }),
    }
}

/// The error of numbers of `size` bytes in all that do not fit into `len` bytes, out of line so
/// that the array writes stay small.
#[cold]
#[inline(never)]
fn short_write(size: usize, len: usize) -> Error {
    Error::TooBig {
        size,
        len,
        offset: 0,
    }
}

/// The `N` bytes of a slice whose length is known to be `N`, which the optimizer sees.
#[inline]
fn array_of<const N: usize>(bytes: &[u8]) -> [u8; N] {
    let mut array = [0; N];
    array.copy_from_slice(bytes);
    array
}

/// The `size` bytes at `offset` in `src`, or the panic of `cread_with` naming them.
// Always, so that the check folds into the caller's where the caller's room is known.
#[inline(always)]
#[track_caller]
fn cread_room(src: &[u8], offset: usize, size: usize) -> &[u8] {
    match src.get(offset..).and_then(|rest| rest.get(..size)) {
        Some(bytes) => bytes,
        None => out_of_bounds("cread_with", offset, size, src.len()),
    }
}

/// The `size` bytes at `offset` in `dst`, or the panic of `cwrite_with` naming them.
// Always, so that the check folds into the caller's where the caller's room is known.
#[inline(always)]
#[track_caller]
fn cwrite_room(dst: &mut [u8], offset: usize, size: usize) -> &mut [u8] {
    let len = dst.len();
    match dst.get_mut(offset..).and_then(|rest| rest.get_mut(..size)) {
        Some(bytes) => bytes,
        None => out_of_bounds("cwrite_with", offset, size, len),
    }
}

/// Reads the numbers of an array from `$bytes`, which hold exactly them: `bytes` copies them at
/// once (for `u8`), `each` converts them one by one without further checks. The array starts as
/// zeros rather than through `array::from_fn`, which in an unoptimized build copies it several
/// times over.
macro_rules! read_numbers {
    (bytes, $t:ty, $bytes:expr, $ctx:expr) => {{
        let _ = $ctx;
        let mut items = [0; N];
        items.copy_from_slice($bytes);
        items
    }};
    (each, $t:ty, $bytes:expr, $ctx:expr) => {{
        const S: usize = size_of::<$t>();
        let bytes: &[u8] = $bytes;
        let mut items = [0 as $t; N];
        // `for` loops rather than `for_each`, whose `fold` stays a call with one codegen unit.
        let pairs = items.iter_mut().zip(bytes.chunks_exact(S));
        match $ctx {
            Endian::Little => {
                for (n, b) in pairs {
                    *n = <$t>::from_le_bytes(array_of(b));
                }
            }
            Endian::Big => {
                for (n, b) in pairs {
                    *n = <$t>::from_be_bytes(array_of(b));
                }
            }
        }
        items
    }};
}

/// Writes the numbers `$items` into `$head`, which has room for exactly them, and gives the
/// number of bytes written.
macro_rules! write_numbers {
    (bytes, $t:ty, $head:expr, $items:expr, $ctx:expr) => {{
        let _ = $ctx;
        let head: &mut [u8] = $head;
        let mut written = 0;
        for (byte, item) in head.iter_mut().zip($items) {
            *byte = item;
            written += 1;
        }
        written
    }};
    (each, $t:ty, $head:expr, $items:expr, $ctx:expr) => {{
        const S: usize = size_of::<$t>();
        let head: &mut [u8] = $head;
        let mut written = 0;
        match $ctx {
            Endian::Little => {
                for (chunk, item) in head.chunks_exact_mut(S).zip($items) {
                    chunk.copy_from_slice(&<$t>::to_le_bytes(item));
                    written += S;
                }
            }
            Endian::Big => {
                for (chunk, item) in head.chunks_exact_mut(S).zip($items) {
                    chunk.copy_from_slice(&<$t>::to_be_bytes(item));
                    written += S;
                }
            }
        }
        written
    }};
}

/// The by-value array writes of `bytes` (for `u8`): one copy; `each` keeps the defaults.
macro_rules! write_array {
    (bytes, try_into) => {
        #[inline]
        fn try_into_ctx_array<const N: usize>(
            items: [Self; N],
            dst: &mut [u8],
            _: Endian,
        ) -> Result<usize, Error> {
            match dst.get_mut(..N) {
                Some(head) => {
                    head.copy_from_slice(&items);
                    Ok(N)
                }
                None => Err(crate::numbers::short_write(N, dst.len())),
            }
        }
    };
    (bytes, into) => {
        #[inline]
        #[track_caller]
        fn into_ctx_array_at<const N: usize>(
            items: [Self; N],
            dst: &mut [u8],
            offset: usize,
            _: Endian,
        ) {
            cwrite_room(dst, offset, N).copy_from_slice(&items);
        }
    };
    (each, $kind:ident) => {};
}

macro_rules! number_impls {
    ($($t:ty: $array:ident),*) => {$(
        impl<'a> TryFromCtx<'a, Endian> for $t {
            type Error = Error;

            #[inline]
            fn try_from_ctx(src: &'a [u8], ctx: Endian) -> Result<(Self, usize), Error> {
                let bytes = take(src)?;
                let n = match ctx {
                    Endian::Little => <$t>::from_le_bytes(bytes),
                    Endian::Big => <$t>::from_be_bytes(bytes),
                };
                Ok((n, size_of::<$t>()))
            }

            /// Checks the length of the whole array once; short of it, the error names the size
            /// of the whole array.
            // Always, so that the size read is a constant in the caller: one check and a loop.
            #[inline(always)]
            fn try_from_ctx_array<const N: usize>(
                src: &'a [u8],
                ctx: Endian,
            ) -> Result<([Self; N], usize), Error> {
                const S: usize = size_of::<$t>();
                match src.get(..N * S) {
                    Some(bytes) => Ok((read_numbers!($array, $t, bytes, ctx), N * S)),
                    None => Err(Error::TooBig {
                        size: N * S,
                        len: src.len(),
                        offset: 0,
                    }),
                }
            }
        }

        impl TryIntoCtx<Endian> for $t {
            type Error = Error;

            #[inline]
            fn try_into_ctx(self, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
                put(dst, ctx, self.to_le_bytes(), self.to_be_bytes())
            }

            /// Checks the length of all the numbers once; short of it, writes nothing and names
            /// the size of them all.
            #[inline]
            fn try_into_ctx_each<I>(items: I, dst: &mut [u8], ctx: Endian) -> Result<usize, Error>
            where
                I: ExactSizeIterator<Item = Self>,
            {
                let size = items.len().saturating_mul(size_of::<$t>());
                match dst.get_mut(..size) {
                    Some(head) => Ok(write_numbers!($array, $t, head, items, ctx)),
                    None => Err(crate::numbers::short_write(size, dst.len())),
                }
            }

            write_array!($array, try_into);
        }

        impl TryIntoCtx<Endian> for &$t {
            type Error = Error;

            #[inline]
            fn try_into_ctx(self, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
                (*self).try_into_ctx(dst, ctx)
            }

            #[inline]
            fn try_into_ctx_each<I>(items: I, dst: &mut [u8], ctx: Endian) -> Result<usize, Error>
            where
                I: ExactSizeIterator<Item = Self>,
            {
                <$t>::try_into_ctx_each(items.map(|n| *n), dst, ctx)
            }
        }

        impl FromCtx<Endian> for $t {
            #[inline]
            #[track_caller]
            fn from_ctx(src: &[u8], ctx: Endian) -> Self {
                match src.get(..size_of::<$t>()) {
                    Some(bytes) => <$t>::from_ctx_at(bytes, 0, ctx),
                    None => too_big("from_ctx", size_of::<$t>(), src.len()),
                }
            }

            // Always: each field of a derived `IOread`/`IOwrite` calls it, and its checks must fold there.
            #[inline(always)]
            #[track_caller]
            fn from_ctx_at(src: &[u8], offset: usize, ctx: Endian) -> Self {
                let bytes = array_of(cread_room(src, offset, size_of::<$t>()));
                match ctx {
                    Endian::Little => <$t>::from_le_bytes(bytes),
                    Endian::Big => <$t>::from_be_bytes(bytes),
                }
            }

            /// Checks the bytes of the whole array once.
            #[inline]
            #[track_caller]
            fn from_ctx_array_at<const N: usize>(src: &[u8], offset: usize, ctx: Endian) -> [Self; N] {
                let bytes = cread_room(src, offset, N * size_of::<$t>());
                read_numbers!($array, $t, bytes, ctx)
            }
        }

        impl IntoCtx<Endian> for $t {
            #[inline]
            #[track_caller]
            fn into_ctx(self, dst: &mut [u8], ctx: Endian) {
                match dst.get_mut(..size_of::<$t>()) {
                    Some(bytes) => self.into_ctx_at(bytes, 0, ctx),
                    None => too_big("into_ctx", size_of::<$t>(), dst.len()),
                }
            }

            // Always: each field of a derived `IOread`/`IOwrite` calls it, and its checks must fold there.
            #[inline(always)]
            #[track_caller]
            fn into_ctx_at(self, dst: &mut [u8], offset: usize, ctx: Endian) {
                let head = cwrite_room(dst, offset, size_of::<$t>());
                // The store in each arm keeps a branch, which a loop of writes unswitches, where
                // a select of the two byte orders stays in the loop (bench/README.md).
                match ctx {
                    Endian::Little => head.copy_from_slice(&self.to_le_bytes()),
                    Endian::Big => head.copy_from_slice(&self.to_be_bytes()),
                }
            }

            /// Checks the bytes of all the numbers before it writes any.
            #[inline]
            #[track_caller]
            fn into_ctx_each_at<I>(items: I, dst: &mut [u8], offset: usize, ctx: Endian)
            where
                I: ExactSizeIterator<Item = Self>,
            {
                let size = items.len().saturating_mul(size_of::<$t>());
                let head = cwrite_room(dst, offset, size);
                write_numbers!($array, $t, head, items, ctx);
            }

            write_array!($array, into);
        }

        /// Writes the number behind the reference, as the number itself is written.
        impl IntoCtx<Endian> for &$t {
            #[inline]
            #[track_caller]
            fn into_ctx(self, dst: &mut [u8], ctx: Endian) {
                (*self).into_ctx(dst, ctx)
            }

            // Always: each field of a derived `IOread`/`IOwrite` calls it, and its checks must fold there.
            #[inline(always)]
            #[track_caller]
            fn into_ctx_at(self, dst: &mut [u8], offset: usize, ctx: Endian) {
                (*self).into_ctx_at(dst, offset, ctx)
            }

            #[inline]
            #[track_caller]
            fn into_ctx_each_at<I>(items: I, dst: &mut [u8], offset: usize, ctx: Endian)
            where
                I: ExactSizeIterator<Item = Self>,
            {
                <$t>::into_ctx_each_at(items.map(|n| *n), dst, offset, ctx)
            }
        }

        impl SizeWith<Endian> for $t {
            #[inline]
            fn size_with(_: &Endian) -> usize {
                size_of::<$t>()
            }
        }
    )*};
}

number_impls!(
    u8: bytes, i8: each, u16: each, i16: each, u32: each, i32: each, u64: each, i64: each,
    u128: each, i128: each, f32: each, f64: each
);

#[cfg(test)]
mod tests {
    use crate::ctx::{FromCtx, IntoCtx, SizeWith};
    use crate::{Error, Pread, Pwrite, BE, LE};

    /// Sixteen distinct bytes whose first one has the top bit set, so signed reads go negative
    /// in big endian only.
    const PATTERN: [u8; 16] = [
        0xf1, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x10,
    ];

    /// Checks one number type against its expected little and big endian readings of PATTERN,
    /// through every trait, and its short reads and writes.
    macro_rules! check {
        ($($t:ty: $size:expr, $le:expr, $be:expr;)*) => {$({
            let src = &PATTERN[..$size];
            let (le, be): ($t, $t) = ($le, $be);
            assert_eq!(src.pread_with::<$t>(0, LE), Ok(le), "{} le", stringify!($t));
            assert_eq!(src.pread_with::<$t>(0, BE), Ok(be), "{} be", stringify!($t));
            assert_eq!(<$t>::from_ctx(src, LE), le);
            assert_eq!(<$t>::from_ctx(src, BE), be);
            assert_eq!(<$t>::size_with(&LE), $size);

            for (n, ctx) in [(le, LE), (be, BE)] {
                let mut dst = [0u8; 18];
                assert_eq!(dst.pwrite_with(n, 1, ctx), Ok($size));
                assert_eq!((&dst[1..=$size], dst[0], dst[$size + 1]), (src, 0, 0));
                let mut dst = [0u8; $size];
                n.into_ctx(&mut dst, ctx);
                assert_eq!(&dst[..], src);
            }

            let short = &src[..$size - 1];
            let too_big = Err(Error::TooBig { size: $size, len: $size - 1, offset: 0 });
            assert_eq!(short.pread_with::<$t>(0, LE), too_big);
            let mut dst = [0xaau8; $size];
            let too_big_at_1 = Err(Error::TooBig { size: $size, len: $size - 1, offset: 1 });
            assert_eq!(dst.pwrite_with(le, 1, LE), too_big_at_1);
            assert_eq!(dst, [0xaa; $size], "{} short write", stringify!($t));
        })*};
    }

    #[test]
    fn byte_orders_of_every_width() {
        check! {
            u8: 1, 0xf1, 0xf1;
            i8: 1, -15, -15;
            u16: 2, 0x02f1, 0xf102;
            i16: 2, 0x02f1, 0xf102u16 as i16;
            u32: 4, 0x0403_02f1, 0xf102_0304;
            i32: 4, 0x0403_02f1, 0xf102_0304u32 as i32;
            u64: 8, 0x0807_0605_0403_02f1, 0xf102_0304_0506_0708;
            i64: 8, 0x0807_0605_0403_02f1, 0xf102_0304_0506_0708u64 as i64;
            u128: 16, 0x100f_0e0d_0c0b_0a09_0807_0605_0403_02f1, 0xf102_0304_0506_0708_090a_0b0c_0d0e_0f10;
            i128: 16, 0x100f_0e0d_0c0b_0a09_0807_0605_0403_02f1,
                0xf102_0304_0506_0708_090a_0b0c_0d0e_0f10u128 as i128;
            f32: 4, f32::from_bits(0x0403_02f1), f32::from_bits(0xf102_0304);
            f64: 8, f64::from_bits(0x0807_0605_0403_02f1), f64::from_bits(0xf102_0304_0506_0708);
        }
    }

    #[test]
    fn floats() {
        let mut dst = [0u8; 12];
        dst.pwrite_with(1.5f32, 0, BE).unwrap();
        dst.pwrite_with(-2.0f64, 4, LE).unwrap();
        assert_eq!(dst, [0x3f, 0xc0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xc0]);
        assert_eq!(dst.pread_with::<f32>(0, BE), Ok(1.5));
        assert_eq!(dst.pread_with::<f64>(4, LE), Ok(-2.0));

        // A signalling NaN with a payload must come back bit for bit.
        let nan = f64::from_bits(0x7ff0_0000_dead_beef);
        dst.pwrite_with(nan, 0, BE).unwrap();
        let back: f64 = dst.pread_with(0, BE).unwrap();
        assert_eq!(back.to_bits(), nan.to_bits());
    }

    #[test]
    #[should_panic(expected = "from_ctx: type is too big (4) for the bytes left (3)")]
    fn from_ctx_on_short_input() {
        u32::from_ctx(&[0; 3], LE);
    }

    #[test]
    #[should_panic(expected = "into_ctx: type is too big (8) for the bytes left (7)")]
    fn into_ctx_on_short_output() {
        1.0f64.into_ctx(&mut [0; 7], LE);
    }
}
