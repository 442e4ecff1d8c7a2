//! Fallible reads at an offset.

use crate::ctx::{read_error_at, TryFromCtx};
use crate::error::Error;

/// Reads values out of a byte slice at an offset, returning an error instead of panicking.
///
/// The trait is implemented for `[u8]`, so it serves `Vec<u8>`, arrays and `&[u8]` alike. The
/// context type `Ctx` and the error type `E` are parameters of the trait rather than of its
/// methods so that a call names only the type it reads: `bytes.pread_with::<u32>(0, LE)`.
///
/// ```
/// use varlo::{Pread, BE, LE};
///
/// let bytes = vec![0xde, 0xad, 0xbe, 0xef];
/// assert_eq!(bytes.pread_with::<u32>(0, BE).unwrap(), 0xdead_beef);
/// assert_eq!(bytes.pread_with::<u16>(2, LE).unwrap(), 0xefbe);
/// ```
pub trait Pread<Ctx: Copy, E: From<Error>> {
    /// Reads an `N` at `offset` with `ctx`.
    ///
    /// An offset past the end is [`Error::BadOffset`]; an offset equal to the length is allowed
    /// and leaves no bytes to read.
    ///
    /// ```
    /// use varlo::{Error, Pread, LE};
    ///
    /// let bytes = [1u8, 0, 0, 0];
    /// assert_eq!(bytes.pread_with::<u32>(0, LE), Ok(1));
    /// assert_eq!(bytes.pread_with::<u8>(5, LE), Err(Error::BadOffset(5)));
    /// ```
    fn pread_with<'a, N: TryFromCtx<'a, Ctx, Error = E>>(
        &'a self,
        offset: usize,
        ctx: Ctx,
    ) -> Result<N, E>;

    /// Reads an `N` at `*offset` with `ctx` and advances `*offset` by the bytes read.
    ///
    /// On failure `*offset` is left as it was.
    ///
    /// ```
    /// use varlo::{Pread, LE};
    ///
    /// let bytes = [1u8, 2, 0];
    /// let offset = &mut 0;
    /// assert_eq!(bytes.gread_with::<u8>(offset, LE), Ok(1));
    /// assert_eq!(bytes.gread_with::<u16>(offset, LE), Ok(2));
    /// assert_eq!(*offset, 3);
    /// ```
    fn gread_with<'a, N: TryFromCtx<'a, Ctx, Error = E>>(
        &'a self,
        offset: &mut usize,
        ctx: Ctx,
    ) -> Result<N, E>;

    /// Reads an `N` at `offset` with the default context (little endian for numbers).
    ///
    /// ```
    /// use varlo::Pread;
    ///
    /// assert_eq!([0x34u8, 0x12].pread::<u16>(0), Ok(0x1234));
    /// ```
    fn pread<'a, N: TryFromCtx<'a, Ctx, Error = E>>(&'a self, offset: usize) -> Result<N, E>
    where
        Ctx: Default,
    {
        self.pread_with(offset, Ctx::default())
    }

    /// Reads an `N` at `*offset` with the default context and advances `*offset` by the bytes read.
    ///
    /// ```
    /// use varlo::Pread;
    ///
    /// let bytes = [7u8, 1, 0];
    /// let mut offset = 1;
    /// assert_eq!(bytes.gread::<u16>(&mut offset), Ok(1));
    /// assert_eq!(offset, 3);
    /// ```
    fn gread<'a, N: TryFromCtx<'a, Ctx, Error = E>>(&'a self, offset: &mut usize) -> Result<N, E>
    where
        Ctx: Default,
    {
        self.gread_with(offset, Ctx::default())
    }
}

// The bodies match instead of using `?` and `map` so that an unoptimized build holds the value
// read at most twice in these frames, which matters for large arrays.
impl<Ctx: Copy, E: From<Error>> Pread<Ctx, E> for [u8] {
    // Always, so that the value's method is called from the user's function, where it has its caller.
    #[inline(always)]
    fn pread_with<'a, N: TryFromCtx<'a, Ctx, Error = E>>(
        &'a self,
        offset: usize,
        ctx: Ctx,
    ) -> Result<N, E> {
        let src = match self.get(offset..) {
            Some(src) => src,
            None => return Err(Error::BadOffset(offset).into()),
        };
        match read_in_room::<N, Ctx>(src, ctx) {
            Ok((n, _)) => Ok(n),
            Err(err) => Err(read_error_at::<Ctx, N>(err, offset)),
        }
    }

    // As `pread_with`; in a loop the offset then stays in a register.
    #[inline(always)]
    fn gread_with<'a, N: TryFromCtx<'a, Ctx, Error = E>>(
        &'a self,
        offset: &mut usize,
        ctx: Ctx,
    ) -> Result<N, E> {
        let src = match self.get(*offset..) {
            Some(src) => src,
            None => return Err(Error::BadOffset(*offset).into()),
        };
        // The offset moves after the branch: the short copy never sees it, so a loop keeps it
        // in a register.
        match read_in_room::<N, Ctx>(src, ctx) {
            Ok((n, size)) => {
                *offset += size;
                Ok(n)
            }
            Err(err) => Err(read_error_at::<Ctx, N>(err, *offset)),
        }
    }
}

/// Reads an `N` from the start of `src`: in the inline copy on the bytes [`room`](crate::room::room)
/// gives it, again on the whole of `src` when those were too few, and in the short copy when
/// `src` is shorter than the value.
// Always, so that the method's first call, on a constant length, is the caller's own.
#[inline(always)]
fn read_in_room<'a, N: TryFromCtx<'a, Ctx>, Ctx: Copy>(
    src: &'a [u8],
    ctx: Ctx,
) -> Result<(N, usize), N::Error>
where
    N::Error: From<Error>,
{
    if !crate::room::Room::<N>::SPLITS {
        return N::try_from_ctx(src, ctx);
    }
    match crate::room::room::<N>(src.len()) {
        Some(size) => read_head(src, size, ctx),
        None => crate::room::short(
            move || N::try_from_ctx(src, ctx),
            // Never taken: `short` fills its slot.
            || {
                Err(Error::TooBig {
                    size: core::mem::size_of::<N>(),
                    len: src.len(),
                    offset: 0,
                }
                .into())
            },
        ),
    }
}

/// Reads an `N` from the first `size` bytes of `src`, and from all of it when those were too few.
// Always, as `read_in_room`.
#[inline(always)]
fn read_head<'a, N: TryFromCtx<'a, Ctx>, Ctx: Copy>(
    src: &'a [u8],
    size: usize,
    ctx: Ctx,
) -> Result<(N, usize), N::Error> {
    // `get` rather than an index, whose panic a program without unwinding could not link.
    match N::try_from_ctx(src.get(..size).unwrap_or(src), ctx) {
        Err(_) if size < src.len() => N::try_from_ctx(src, ctx),
        head => head,
    }
}

#[cfg(test)]
mod tests {
    use crate::{Error, Pread, LE};

    #[test]
    fn offsets_at_and_past_the_end() {
        let bytes = [1u8, 2, 3];
        assert_eq!(bytes.pread_with::<u8>(2, LE), Ok(3));
        assert_eq!(
            bytes.pread_with::<u8>(3, LE),
            Err(Error::TooBig {
                size: 1,
                len: 0,
                offset: 3
            })
        );
        assert_eq!(bytes.pread_with::<&[u8]>(3, 0), Ok(&[][..]));
        for offset in [4, usize::MAX] {
            assert_eq!(
                bytes.pread_with::<u8>(offset, LE),
                Err(Error::BadOffset(offset))
            );
        }
    }

    #[test]
    fn gread_advances_only_on_success() {
        let bytes = [1u8, 0, 2, 0, 9];
        let mut offset = 0;
        assert_eq!(bytes.gread_with::<u16>(&mut offset, LE), Ok(1));
        assert_eq!(bytes.gread_with::<u16>(&mut offset, LE), Ok(2));
        assert_eq!(offset, 4);
        assert_eq!(
            bytes.gread_with::<u16>(&mut offset, LE),
            Err(Error::TooBig {
                size: 2,
                len: 1,
                offset: 4
            })
        );
        assert_eq!(offset, 4);
        let mut past = 6;
        assert_eq!(
            bytes.gread_with::<u8>(&mut past, LE),
            Err(Error::BadOffset(6))
        );
        assert_eq!(past, 6);
    }

    #[test]
    fn reads_through_vec_array_and_slice() {
        let vec: std::vec::Vec<u8> = [1, 0, 0, 0].to_vec();
        let array = [1u8, 0, 0, 0];
        let slice: &[u8] = &array;
        assert_eq!(vec.pread_with::<u32>(0, LE), Ok(1));
        assert_eq!(array.pread_with::<u32>(0, LE), Ok(1));
        assert_eq!(slice.pread_with::<u32>(0, LE), Ok(1));
    }

    /// A value of 24 bytes in memory that reads 4 + `len` bytes, as a struct with a slice does.
    struct Blob<'a>(u32, &'a [u8]);

    impl<'a> crate::ctx::TryFromCtx<'a, usize> for Blob<'a> {
        type Error = Error;
        fn try_from_ctx(src: &'a [u8], len: usize) -> Result<(Self, usize), Error> {
            let offset = &mut 0;
            let head = src.gread_with::<u32>(offset, LE)?;
            let data = src.gread_with::<&[u8]>(offset, len)?;
            Ok((Blob(head, data), *offset))
        }
    }

    #[test]
    fn values_that_read_past_their_size_in_memory() {
        assert!(core::mem::size_of::<Blob>() > core::mem::size_of::<usize>());
        let bytes: std::vec::Vec<u8> = (0..40).collect();
        // (offset, len): more bytes than its size in memory, fewer, exactly those left, too many.
        for (offset, len) in [(0, 30), (2, 10), (6, 30), (7, 30), (30, 6)] {
            let got = bytes
                .pread_with::<Blob>(offset, len)
                .map(|b| (b.0, b.1.len()));
            let want = if offset + 4 + len <= bytes.len() {
                Ok((
                    u32::from_le_bytes(bytes[offset..offset + 4].try_into().unwrap()),
                    len,
                ))
            } else {
                Err(Error::TooBig {
                    size: len,
                    len: bytes.len() - offset - 4,
                    offset: offset + 4,
                })
            };
            assert_eq!(got, want, "offset {offset}, len {len}");
            let mut at = offset;
            let read = bytes.gread_with::<Blob>(&mut at, len).map(|b| b.1.len());
            assert_eq!(
                (read, at),
                match want {
                    Ok(_) => (Ok(len), offset + 4 + len),
                    Err(err) => (Err(err), offset),
                }
            );
        }
    }

    /// An error type of its own, as a hand-written impl may have, still gets the offset errors.
    #[derive(Debug, PartialEq)]
    enum Own {
        Varlo(Error),
    }

    impl From<Error> for Own {
        fn from(err: Error) -> Self {
            Own::Varlo(err)
        }
    }

    impl crate::OffsetError for Own {
        fn add_offset(self, base: usize) -> Self {
            let Own::Varlo(err) = self;
            Own::Varlo(err.add_offset(base))
        }
    }

    struct Byte(u8);

    impl<'a> crate::ctx::TryFromCtx<'a> for Byte {
        type Error = Own;
        fn try_from_ctx(src: &'a [u8], _: ()) -> Result<(Self, usize), Own> {
            src.first()
                .map(|&b| (Byte(b), 1))
                .ok_or(Own::Varlo(Error::TooBig {
                    size: 1,
                    len: 0,
                    offset: 0,
                }))
        }
    }

    #[test]
    fn own_error_types_convert_offset_errors() {
        let bytes = [5u8];
        assert_eq!(bytes.pread::<Byte>(0).map(|b| b.0), Ok(5));
        assert_eq!(
            bytes.pread::<Byte>(2).map(|b| b.0),
            Err(Own::Varlo(Error::BadOffset(2)))
        );
        // The impl's own error learns where it happened.
        assert_eq!(
            bytes.pread::<Byte>(1).map(|b| b.0),
            Err(Own::Varlo(Error::TooBig {
                size: 1,
                len: 0,
                offset: 1
            }))
        );
    }
}
