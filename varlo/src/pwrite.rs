//! Fallible writes at an offset.

use crate::ctx::{write_error_at, TryIntoCtx};
use crate::error::Error;

/// Writes values into a byte slice at an offset, returning an error instead of panicking.
///
/// The trait is implemented for `[u8]`, so it serves `Vec<u8>`, arrays and `&mut [u8]` alike. A
/// value that does not fit is an error and writes nothing past the end of the buffer; a number
/// that does not fit writes nothing at all.
///
/// ```
/// use varlo::{Pwrite, BE};
///
/// let mut bytes = vec![0u8; 6];
/// bytes.pwrite_with(0xdead_beef_u32, 0, BE).unwrap();
/// bytes.pwrite_with(&[1u8, 2], 4, BE).unwrap();
/// assert_eq!(bytes, [0xde, 0xad, 0xbe, 0xef, 1, 2]);
/// ```
pub trait Pwrite<Ctx: Copy, E: From<Error>> {
    /// Writes `n` at `offset` with `ctx` and returns the number of bytes written.
    ///
    /// An offset past the end is [`Error::BadOffset`].
    ///
    /// ```
    /// use varlo::{Error, Pwrite, LE};
    ///
    /// let mut bytes = [0u8; 3];
    /// assert_eq!(bytes.pwrite_with(0x0102u16, 1, LE), Ok(2));
    /// assert_eq!(bytes, [0, 2, 1]);
    /// assert_eq!(bytes.pwrite_with(1u8, 4, LE), Err(Error::BadOffset(4)));
    /// assert_eq!(bytes.pwrite_with(1u16, 2, LE), Err(Error::TooBig { size: 2, len: 1, offset: 2 }));
    /// ```
    fn pwrite_with<N: TryIntoCtx<Ctx, Error = E>>(
        &mut self,
        n: N,
        offset: usize,
        ctx: Ctx,
    ) -> Result<usize, E>;

    /// Writes `n` at `*offset` with `ctx`, advances `*offset` by the bytes written and returns
    /// their number.
    ///
    /// On failure `*offset` is left as it was.
    ///
    /// ```
    /// use varlo::{Pwrite, BE};
    ///
    /// let mut bytes = [0u8; 3];
    /// let offset = &mut 0;
    /// bytes.gwrite_with(1u8, offset, BE).unwrap();
    /// bytes.gwrite_with(2u16, offset, BE).unwrap();
    /// assert_eq!((*offset, bytes), (3, [1, 0, 2]));
    /// ```
    fn gwrite_with<N: TryIntoCtx<Ctx, Error = E>>(
        &mut self,
        n: N,
        offset: &mut usize,
        ctx: Ctx,
    ) -> Result<usize, E>;

    /// Writes `n` at `offset` with the default context (little endian for numbers).
    ///
    /// ```
    /// use varlo::Pwrite;
    ///
    /// let mut bytes = [0u8; 2];
    /// bytes.pwrite(0x1234u16, 0).unwrap();
    /// assert_eq!(bytes, [0x34, 0x12]);
    /// ```
    fn pwrite<N: TryIntoCtx<Ctx, Error = E>>(&mut self, n: N, offset: usize) -> Result<usize, E>
    where
        Ctx: Default,
    {
        self.pwrite_with(n, offset, Ctx::default())
    }

    /// Writes `n` at `*offset` with the default context and advances `*offset` by the bytes
    /// written.
    ///
    /// ```
    /// use varlo::Pwrite;
    ///
    /// let mut bytes = [0u8; 4];
    /// let mut offset = 0;
    /// bytes.gwrite(1u16, &mut offset).unwrap();
    /// bytes.gwrite(2u16, &mut offset).unwrap();
    /// assert_eq!((offset, bytes), (4, [1, 0, 2, 0]));
    /// ```
    fn gwrite<N: TryIntoCtx<Ctx, Error = E>>(
        &mut self,
        n: N,
        offset: &mut usize,
    ) -> Result<usize, E>
    where
        Ctx: Default,
    {
        self.gwrite_with(n, offset, Ctx::default())
    }
}

impl<Ctx: Copy, E: From<Error>> Pwrite<Ctx, E> for [u8] {
    #[inline]
    fn pwrite_with<N: TryIntoCtx<Ctx, Error = E>>(
        &mut self,
        n: N,
        offset: usize,
        ctx: Ctx,
    ) -> Result<usize, E> {
        match self.get_mut(offset..) {
            Some(dst) => {
                let write = move |n: N, dst: &mut [u8]| match n.try_into_ctx(dst, ctx) {
                    Ok(size) => Ok(size),
                    Err(err) => Err(write_error_at::<Ctx, N>(err, offset)),
                };
                // The value goes whole to whichever copy runs, so the inline copy reads its
                // fields where the caller holds it.
                if !crate::room::Room::<N>::SPLITS {
                    return write(n, dst);
                }
                match crate::room::room::<N>(dst.len()) {
                    Some(_) => write(n, dst),
                    None => crate::room::short_with(n, dst, write),
                }
            }
            None => Err(Error::BadOffset(offset).into()),
        }
    }

    #[inline]
    fn gwrite_with<N: TryIntoCtx<Ctx, Error = E>>(
        &mut self,
        n: N,
        offset: &mut usize,
        ctx: Ctx,
    ) -> Result<usize, E> {
        let size = self.pwrite_with(n, *offset, ctx)?;
        *offset += size;
        Ok(size)
    }
}

#[cfg(test)]
mod tests {
    use crate::{Error, Pwrite, BE, LE};
    use std::vec;

    #[test]
    fn offsets_at_and_past_the_end() {
        let mut bytes = [0u8; 2];
        assert_eq!(bytes.pwrite_with(&[][..], 2, ()), Ok(0));
        assert_eq!(
            bytes.pwrite_with(7u8, 2, LE),
            Err(Error::TooBig {
                size: 1,
                len: 0,
                offset: 2
            })
        );
        for offset in [3, usize::MAX] {
            assert_eq!(
                bytes.pwrite_with(7u8, offset, LE),
                Err(Error::BadOffset(offset))
            );
        }
        assert_eq!(bytes, [0, 0]);
    }

    #[test]
    fn gwrite_advances_only_on_success() {
        let mut bytes = [0u8; 5];
        let mut offset = 0;
        assert_eq!(bytes.gwrite_with(0x0102u16, &mut offset, BE), Ok(2));
        assert_eq!(bytes.gwrite_with(&0x0304u16, &mut offset, BE), Ok(2));
        assert_eq!(offset, 4);
        assert_eq!(
            bytes.gwrite_with(0x0506u16, &mut offset, BE),
            Err(Error::TooBig {
                size: 2,
                len: 1,
                offset: 4
            })
        );
        assert_eq!(offset, 4);
        assert_eq!(bytes, [1, 2, 3, 4, 0]);
    }

    #[test]
    fn writes_through_vec_array_and_slice() {
        let mut vec = vec![0u8; 2];
        let mut array = [0u8; 2];
        vec.pwrite_with(1u16, 0, BE).unwrap();
        array.pwrite_with(1u16, 0, BE).unwrap();
        let slice: &mut [u8] = &mut array[..];
        slice.pwrite_with(2u8, 0, BE).unwrap();
        assert_eq!((vec, array), (vec![0, 1], [2, 1]));
    }
}
