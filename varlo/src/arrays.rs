//! The context impls of arrays: elements one after another, each with the array's context.
//!
//! Each impl hands the whole array to a provided method of the element's trait, so that numbers
//! check the length once and bytes are copied at once; the defaults of those methods, in `ctx`,
//! go element by element without temporaries of the array's size, so that a large array reads
//! and fails in bounded stack.

use crate::ctx::{FromCtx, IntoCtx, SizeWith, TryFromCtx, TryIntoCtx};
use crate::error::Error;

/// Reads the elements in order; the first element that fails ends the read with its error.
///
/// ```
/// use varlo::{Pread, BE};
///
/// let bytes = [0, 1, 0, 2, 0, 3];
/// assert_eq!(bytes.pread_with::<[u16; 3]>(0, BE), Ok([1, 2, 3]));
/// ```
impl<'a, Ctx, T, const N: usize> TryFromCtx<'a, Ctx> for [T; N]
where
    Ctx: Copy,
    T: TryFromCtx<'a, Ctx, Error = Error>,
{
    type Error = Error;

    // A forwarder; a call here would hide the size read from the caller's later checks.
    #[inline(always)]
    fn try_from_ctx(src: &'a [u8], ctx: Ctx) -> Result<(Self, usize), Error> {
        T::try_from_ctx_array(src, ctx)
    }
}

/// Writes the elements in order; on failure the elements before the failing one stay written,
/// but for numbers, which check the whole array first and write nothing when it does not fit.
///
/// ```
/// use varlo::{Pwrite, LE};
///
/// let mut bytes = [0u8; 4];
/// assert_eq!(bytes.pwrite_with([1u16, 2], 0, LE), Ok(4));
/// assert_eq!(bytes, [1, 0, 2, 0]);
/// ```
impl<Ctx, T, const N: usize> TryIntoCtx<Ctx> for [T; N]
where
    Ctx: Copy,
    T: TryIntoCtx<Ctx, Error = Error>,
{
    type Error = Error;

    #[inline]
    fn try_into_ctx(self, dst: &mut [u8], ctx: Ctx) -> Result<usize, Error> {
        T::try_into_ctx_array(self, dst, ctx)
    }
}

/// Writes the borrowed elements in order, as the by-value impl does.
///
/// ```
/// use varlo::{Pwrite, BE};
///
/// let magic = [0xcafe_u16, 0xbabe];
/// let mut bytes = [0u8; 4];
/// assert_eq!(bytes.pwrite_with(&magic, 0, BE), Ok(4));
/// assert_eq!(bytes, [0xca, 0xfe, 0xba, 0xbe]);
/// ```
impl<'a, Ctx, T, const N: usize> TryIntoCtx<Ctx> for &'a [T; N]
where
    Ctx: Copy,
    &'a T: TryIntoCtx<Ctx, Error = Error>,
{
    type Error = Error;

    #[inline]
    fn try_into_ctx(self, dst: &mut [u8], ctx: Ctx) -> Result<usize, Error> {
        <&'a T>::try_into_ctx_each(self.iter(), dst, ctx)
    }
}

/// Reads the elements in order, each taking `size_of::<T>()` bytes.
///
/// # Panics
///
/// When an element does not fit; an array of numbers checks its whole length first. The message
/// is that of [`Cread::cread_with`](crate::Cread::cread_with) at offset 0.
///
/// ```
/// use varlo::ctx::FromCtx;
///
/// assert_eq!(<[u16; 2]>::from_ctx(&[1, 0, 2, 0], varlo::LE), [1, 2]);
/// ```
impl<Ctx, T, const N: usize> FromCtx<Ctx> for [T; N]
where
    Ctx: Copy,
    T: FromCtx<Ctx>,
{
    #[inline]
    #[track_caller]
    fn from_ctx(src: &[u8], ctx: Ctx) -> Self {
        T::from_ctx_array_at(src, 0, ctx)
    }

    #[inline]
    #[track_caller]
    fn from_ctx_at(src: &[u8], offset: usize, ctx: Ctx) -> Self {
        T::from_ctx_array_at(src, offset, ctx)
    }
}

/// Writes the elements in order, each taking `size_of::<T>()` bytes.
///
/// # Panics
///
/// When an element does not fit; an array of numbers checks its whole length before it writes
/// anything. The message is that of [`Cwrite::cwrite_with`](crate::Cwrite::cwrite_with) at
/// offset 0.
///
/// ```
/// use varlo::ctx::IntoCtx;
///
/// let mut bytes = [0u8; 4];
/// [1u16, 2].into_ctx(&mut bytes, varlo::BE);
/// assert_eq!(bytes, [0, 1, 0, 2]);
/// ```
impl<Ctx, T, const N: usize> IntoCtx<Ctx> for [T; N]
where
    Ctx: Copy,
    T: IntoCtx<Ctx>,
{
    #[inline]
    #[track_caller]
    fn into_ctx(self, dst: &mut [u8], ctx: Ctx) {
        T::into_ctx_array_at(self, dst, 0, ctx)
    }

    #[inline]
    #[track_caller]
    fn into_ctx_at(self, dst: &mut [u8], offset: usize, ctx: Ctx) {
        T::into_ctx_array_at(self, dst, offset, ctx)
    }
}

/// Writes the borrowed elements, as the by-value impl does.
///
/// ```
/// use varlo::{Cwrite, LE};
///
/// let levels = [1u16, 2];
/// let mut bytes = [0u8; 4];
/// bytes.cwrite_with(&levels, 0, LE);
/// assert_eq!(bytes, [1, 0, 2, 0]);
/// ```
impl<Ctx, T, const N: usize> IntoCtx<Ctx> for &[T; N]
where
    Ctx: Copy,
    T: IntoCtx<Ctx> + Copy,
{
    #[inline]
    #[track_caller]
    fn into_ctx(self, dst: &mut [u8], ctx: Ctx) {
        T::into_ctx_each_at(self.iter().copied(), dst, 0, ctx)
    }

    #[inline]
    #[track_caller]
    fn into_ctx_at(self, dst: &mut [u8], offset: usize, ctx: Ctx) {
        T::into_ctx_each_at(self.iter().copied(), dst, offset, ctx)
    }
}

/// The array's size is its length times the element's size.
///
/// ```
/// use varlo::ctx::SizeWith;
///
/// assert_eq!(<[[u32; 2]; 3]>::size_with(&varlo::LE), 24);
/// ```
impl<Ctx, T, const N: usize> SizeWith<Ctx> for [T; N]
where
    T: SizeWith<Ctx>,
{
    #[inline]
    fn size_with(ctx: &Ctx) -> usize {
        N * T::size_with(ctx)
    }
}

#[cfg(test)]
mod tests {
    use crate::ctx::{FromCtx, IntoCtx, SizeWith};
    use crate::{Cread, Cwrite, Error, Pread, Pwrite, BE, LE};

    #[test]
    fn nested_and_empty_arrays() {
        let bytes = [1u8, 2, 3, 4, 5, 6];
        assert_eq!(
            bytes.pread_with::<[[u8; 2]; 3]>(0, LE),
            Ok([[1, 2], [3, 4], [5, 6]])
        );
        assert_eq!(bytes.pread_with::<[u16; 0]>(6, LE), Ok([]));
        let offset = &mut 1;
        assert_eq!(
            bytes.gread_with::<[u16; 2]>(offset, BE),
            Ok([0x0203, 0x0405])
        );
        assert_eq!(*offset, 5);
        assert_eq!(
            bytes.cread_with::<[[u8; 3]; 2]>(0, LE),
            [[1, 2, 3], [4, 5, 6]]
        );
        assert_eq!(<[[u16; 2]; 0]>::size_with(&LE), 0);

        let mut dst = [0u8; 6];
        assert_eq!(dst.pwrite_with(&[[1u8, 2], [3, 4]], 0, LE), Ok(4));
        dst.cwrite_with([[0x0506u16]], 4, BE);
        assert_eq!(dst, bytes);
    }

    #[test]
    fn elements_of_variable_size_borrow_the_input() {
        let bytes = *b"abcdefg";
        let words: [&str; 3] = bytes.pread_with(0, 2).unwrap();
        assert_eq!(words, ["ab", "cd", "ef"]);
        let offset = &mut 0;
        let _: [&[u8]; 2] = bytes.gread_with(offset, 3).unwrap();
        assert_eq!(*offset, 6);
    }

    #[test]
    fn the_first_failing_element_decides_the_error() {
        let bytes = *b"-ok\xffzz";
        assert_eq!(
            bytes.pread_with::<[&str; 3]>(1, 2),
            Err(Error::BadInput {
                size: 2,
                msg: "invalid utf-8",
                offset: 3,
            })
        );
        // Numbers are checked as one array, and so fail as one.
        assert_eq!(
            bytes.pread_with::<[u16; 3]>(1, LE),
            Err(Error::TooBig {
                size: 6,
                len: 5,
                offset: 1
            })
        );
        assert_eq!(
            [0u8; 0].pread_with::<[u8; 65536]>(0, LE),
            Err(Error::TooBig {
                size: 65536,
                len: 0,
                offset: 0
            })
        );
    }

    #[test]
    fn short_writes_stay_inside_the_buffer() {
        // Elements of other types are written one by one: those that fit stay written, and the
        // error is the first that does not fit, at its offset.
        let mut dst = [0u8; 5];
        assert_eq!(
            dst[..4].pwrite_with(["ab", "cd"], 1, BE),
            Err(Error::TooBig {
                size: 2,
                len: 1,
                offset: 3
            })
        );
        assert_eq!(dst, *b"\0ab\0\0");

        // Bytes and numbers, by value and by reference, whose length is checked once: short of
        // it, nothing is written and the error names the whole array.
        let too_big = |size, len| {
            Err(Error::TooBig {
                size,
                len,
                offset: 0,
            })
        };
        type Write<'a> = &'a dyn Fn(&mut [u8]) -> crate::Result<usize>;
        let writes: [(Write, _, [u8; 5]); 4] = [
            (&|d| d.pwrite_with(*b"abc", 0, LE), too_big(3, 2), [0; 5]),
            (&|d| d.pwrite_with(b"abc", 0, LE), too_big(3, 2), [0; 5]),
            (&|d| d.pwrite_with(&[1u16, 2], 0, LE), too_big(4, 2), [0; 5]),
            (&|d| d.pwrite_with([1u32], 0, LE), too_big(4, 2), [0; 5]),
        ];
        for (write, result, bytes) in writes {
            let mut dst = [0u8; 5];
            assert_eq!(write(&mut dst[..2]), result);
            assert_eq!(dst, bytes);
        }
    }

    #[test]
    // Writing through a reference is what is tested.
    #[allow(clippy::needless_borrows_for_generic_args)]
    fn stream_writes_of_arrays_check_all_their_bytes_first() {
        type Write<'a> = &'a dyn Fn(&mut [u8]);
        let writes: [(Write, &str); 3] = [
            (
                &|d| d.cwrite_with(*b"abc", 1, LE),
                "cwrite_with: offset 1 + 3 bytes wanted exceeds length 3",
            ),
            (
                &|d| d.cwrite_with(&[1u16, 2], 0, LE),
                "cwrite_with: offset 0 + 4 bytes wanted exceeds length 3",
            ),
            (
                &|d| [1u8; 4].into_ctx(d, BE),
                "cwrite_with: offset 0 + 4 bytes wanted exceeds length 3",
            ),
        ];
        for (write, message) in writes {
            let mut dst = [0u8; 3];
            let panic = std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| write(&mut dst)));
            assert_eq!(
                panic
                    .unwrap_err()
                    .downcast::<std::string::String>()
                    .unwrap()
                    .as_str(),
                message
            );
            assert_eq!(dst, [0; 3]);
        }
    }

    #[test]
    #[should_panic(expected = "cread_with: offset 0 + 6 bytes wanted exceeds length 5")]
    fn from_ctx_checks_the_whole_array_first() {
        <[u16; 3]>::from_ctx(&[0; 5], LE);
    }

    #[test]
    fn into_ctx_checks_the_whole_array_first() {
        let mut dst = [0u8; 5];
        let result = std::panic::catch_unwind(std::panic::AssertUnwindSafe(|| {
            [1u16, 2, 3].into_ctx(&mut dst, LE)
        }));
        assert!(result.is_err());
        assert_eq!(dst, [0; 5]);
    }
}
