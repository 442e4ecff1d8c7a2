//! The context impls of the primitive numbers, with the byte order as context.
//!
//! Each number reads and writes exactly `size_of` bytes; floats keep their bit pattern, NaN
//! payloads included.

use crate::ctx::{FromCtx, IntoCtx, SizeWith, TryFromCtx, TryIntoCtx};
use crate::endian::Endian;
use crate::error::{assert_room, Error};
use core::mem::size_of;

/// Copies the first `N` bytes of `src`, or fails naming how many were there.
#[inline]
fn take<const N: usize>(src: &[u8]) -> Result<[u8; N], Error> {
    match src.get(..N) {
        Some(head) => {
            let mut bytes = [0; N];
            bytes.copy_from_slice(head);
            Ok(bytes)
        }
        None => Err(Error::TooBig {
            size: N,
            len: src.len(),
        }),
    }
}

/// Copies `bytes` to the start of `dst` if they fit, and writes nothing if they do not.
#[inline]
fn put<const N: usize>(dst: &mut [u8], bytes: [u8; N]) -> Result<usize, Error> {
    match dst.get_mut(..N) {
        Some(head) => {
            head.copy_from_slice(&bytes);
            Ok(N)
        }
        None => Err(Error::TooBig {
            size: N,
            len: dst.len(),
        }),
    }
}

macro_rules! number_impls {
    ($($t:ty)*) => {$(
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
        }

        impl TryIntoCtx<Endian> for $t {
            type Error = Error;
            #[inline]
            fn try_into_ctx(self, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
                let bytes = match ctx {
                    Endian::Little => self.to_le_bytes(),
                    Endian::Big => self.to_be_bytes(),
                };
                put(dst, bytes)
            }
        }

        impl TryIntoCtx<Endian> for &$t {
            type Error = Error;
            #[inline]
            fn try_into_ctx(self, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
                (*self).try_into_ctx(dst, ctx)
            }
        }

        impl FromCtx<Endian> for $t {
            #[inline]
            #[track_caller]
            fn from_ctx(src: &[u8], ctx: Endian) -> Self {
                assert_room("from_ctx", size_of::<$t>(), src.len());
                match <$t as TryFromCtx<Endian>>::try_from_ctx(src, ctx) {
                    Ok((n, _)) => n,
                    Err(_) => unreachable!("the room was checked"),
                }
            }
        }

        impl IntoCtx<Endian> for $t {
            #[inline]
            #[track_caller]
            fn into_ctx(self, dst: &mut [u8], ctx: Endian) {
                assert_room("into_ctx", size_of::<$t>(), dst.len());
                let _ = self.try_into_ctx(dst, ctx);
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

number_impls!(u8 i8 u16 i16 u32 i32 u64 i64 u128 i128 f32 f64);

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
            let too_big = Err(Error::TooBig { size: $size, len: $size - 1 });
            assert_eq!(short.pread_with::<$t>(0, LE), too_big);
            let mut dst = [0xaau8; $size];
            assert_eq!(dst.pwrite_with(le, 1, LE).map(|_| ()), too_big.map(|_: $t| ()));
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
