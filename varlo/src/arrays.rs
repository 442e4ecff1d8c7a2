//! The context impls of arrays: elements one after another, each with the array's context.

use crate::ctx::{FromCtx, IntoCtx, SizeWith, TryFromCtx, TryIntoCtx};
use crate::error::{assert_room, Error};
use crate::{Cread, Cwrite, Pread, Pwrite};
use core::mem::size_of;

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

    fn try_from_ctx(src: &'a [u8], ctx: Ctx) -> Result<(Self, usize), Error> {
        let mut offset = 0;
        let mut failure = None;
        // `map` runs in index order, which the running offset relies on.
        let items = [(); N].map(|()| {
            if failure.is_some() {
                return None;
            }
            match src.gread_with::<T>(&mut offset, ctx) {
                Ok(item) => Some(item),
                Err(err) => {
                    failure = Some(err);
                    None
                }
            }
        });
        match failure {
            Some(err) => Err(err),
            None => Ok((
                items.map(|item| item.expect("every element was read")),
                offset,
            )),
        }
    }
}

/// Writes the elements in order; on failure the elements before the failing one stay written.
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

    fn try_into_ctx(self, dst: &mut [u8], ctx: Ctx) -> Result<usize, Error> {
        let mut offset = 0;
        for item in self {
            dst.gwrite_with(item, &mut offset, ctx)?;
        }
        Ok(offset)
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

    fn try_into_ctx(self, dst: &mut [u8], ctx: Ctx) -> Result<usize, Error> {
        let mut offset = 0;
        for item in self {
            dst.gwrite_with(item, &mut offset, ctx)?;
        }
        Ok(offset)
    }
}

/// Reads the elements in order, each taking `size_of::<T>()` bytes.
///
/// # Panics
///
/// When `src` is shorter than `size_of::<[T; N]>()`.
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
    #[track_caller]
    fn from_ctx(src: &[u8], ctx: Ctx) -> Self {
        assert_room("from_ctx", size_of::<Self>(), src.len());
        let mut offset = 0;
        [(); N].map(|()| {
            let item = src.cread_with::<T>(offset, ctx);
            offset += size_of::<T>();
            item
        })
    }
}

/// Writes the elements in order, each taking `size_of::<T>()` bytes.
///
/// # Panics
///
/// When `dst` is shorter than `size_of::<[T; N]>()`, before anything is written.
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
    #[track_caller]
    fn into_ctx(self, dst: &mut [u8], ctx: Ctx) {
        assert_room("into_ctx", size_of::<Self>(), dst.len());
        let mut offset = 0;
        for item in self {
            dst.cwrite_with(item, offset, ctx);
            offset += size_of::<T>();
        }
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
        let bytes = *b"ok\xffzz";
        assert_eq!(
            bytes.pread_with::<[&str; 3]>(0, 2),
            Err(Error::BadInput {
                size: 2,
                msg: "invalid utf-8"
            })
        );
        assert_eq!(
            bytes.pread_with::<[u16; 3]>(0, LE),
            Err(Error::TooBig { size: 2, len: 1 })
        );
    }

    #[test]
    fn short_writes_stay_inside_the_buffer() {
        let mut dst = [0u8; 5];
        assert_eq!(
            dst[..3].pwrite_with([1u16, 2], 0, BE),
            Err(Error::TooBig { size: 2, len: 1 })
        );
        assert_eq!(dst, [0, 1, 0, 0, 0]);
    }

    #[test]
    #[should_panic(expected = "from_ctx: type is too big (6) for the bytes left (5)")]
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
