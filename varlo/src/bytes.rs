//! The context impls of byte slices and strings, which borrow from the input when read.

use crate::ctx::{SizeWith, TryFromCtx, TryIntoCtx};
use crate::endian::Endian;
use crate::error::Error;

/// Borrows the next `len` bytes of the input, the context being that length.
///
/// ```
/// use varlo::Pread;
///
/// let bytes = [1u8, 2, 3, 4];
/// let head: &[u8] = bytes.pread_with(1, 2).unwrap();
/// assert_eq!(head, [2, 3]);
/// ```
impl<'a> TryFromCtx<'a, usize> for &'a [u8] {
    type Error = Error;

    #[inline]
    fn try_from_ctx(src: &'a [u8], len: usize) -> Result<(Self, usize), Error> {
        match src.get(..len) {
            Some(bytes) => Ok((bytes, len)),
            None => Err(Error::TooBig {
                size: len,
                len: src.len(),
                offset: 0,
            }),
        }
    }
}

/// Borrows the next `len` bytes of the input as UTF-8 text, the context being that length.
///
/// Bytes that are not UTF-8 are `Error::BadInput { size: len, msg: "invalid utf-8", .. }`.
///
/// ```
/// use varlo::{Error, Pread};
///
/// let bytes = *b"hi\xff";
/// assert_eq!(bytes.pread_with::<&str>(0, 2), Ok("hi"));
/// assert_eq!(
///     bytes.pread_with::<&str>(0, 3),
///     Err(Error::BadInput { size: 3, msg: "invalid utf-8", offset: 0 })
/// );
/// ```
impl<'a> TryFromCtx<'a, usize> for &'a str {
    type Error = Error;

    #[inline]
    fn try_from_ctx(src: &'a [u8], len: usize) -> Result<(Self, usize), Error> {
        let (bytes, size) = <&[u8]>::try_from_ctx(src, len)?;
        match core::str::from_utf8(bytes) {
            Ok(text) => Ok((text, size)),
            Err(_) => Err(Error::BadInput {
                size,
                msg: "invalid utf-8",
                offset: 0,
            }),
        }
    }
}

/// Borrows the next `N` bytes of the input as an array; the byte order does not matter.
///
/// ```
/// use varlo::{Pread, LE};
///
/// let bytes = *b"RIFF....";
/// let tag: &[u8; 4] = bytes.pread_with(0, LE).unwrap();
/// assert_eq!(tag, b"RIFF");
/// ```
impl<'a, const N: usize> TryFromCtx<'a, Endian> for &'a [u8; N] {
    type Error = Error;

    #[inline]
    fn try_from_ctx(src: &'a [u8], _: Endian) -> Result<(Self, usize), Error> {
        match src.get(..N) {
            Some(bytes) => Ok((bytes.try_into().expect("the length is N"), N)),
            None => Err(Error::TooBig {
                size: N,
                len: src.len(),
                offset: 0,
            }),
        }
    }
}

/// Copies `bytes` to the start of `dst` if they fit, and writes nothing if they do not.
#[inline]
fn copy_in(bytes: &[u8], dst: &mut [u8]) -> Result<usize, Error> {
    match dst.get_mut(..bytes.len()) {
        Some(head) => {
            head.copy_from_slice(bytes);
            Ok(bytes.len())
        }
        None => Err(Error::TooBig {
            size: bytes.len(),
            len: dst.len(),
            offset: 0,
        }),
    }
}

macro_rules! copy_impls {
    ($($ctx:ty),*) => {$(
        /// Copies the bytes as they are; the context does not matter.
        ///
        /// ```
        /// use varlo::{Pwrite, LE};
        ///
        /// let mut bytes = [0u8; 3];
        /// assert_eq!(bytes.pwrite_with(&b"ab"[..], 1, ()), Ok(2));
        /// assert_eq!(bytes.pwrite_with(&b"c"[..], 0, LE), Ok(1));
        /// assert_eq!(bytes, *b"cab");
        /// ```
        impl TryIntoCtx<$ctx> for &[u8] {
            type Error = Error;

            #[inline]
            fn try_into_ctx(self, dst: &mut [u8], _: $ctx) -> Result<usize, Error> {
                copy_in(self, dst)
            }
        }

        /// Copies the text's UTF-8 bytes, without a length or a terminator; the context does not
        /// matter.
        ///
        /// ```
        /// use varlo::{Pwrite, BE};
        ///
        /// let mut bytes = [0u8; 4];
        /// assert_eq!(bytes.pwrite_with("hé", 0, BE), Ok(3));
        /// assert_eq!(bytes.pwrite_with("!", 3, ()), Ok(1));
        /// assert_eq!(&bytes, "hé!".as_bytes());
        /// ```
        impl TryIntoCtx<$ctx> for &str {
            type Error = Error;

            #[inline]
            fn try_into_ctx(self, dst: &mut [u8], _: $ctx) -> Result<usize, Error> {
                copy_in(self.as_bytes(), dst)
            }
        }
    )*};
}

copy_impls!((), Endian);

/// Checks that `bytes` are as long as the length context says, then copies them as they are.
#[inline]
fn copy_exact(bytes: &[u8], len: usize, dst: &mut [u8]) -> Result<usize, Error> {
    if bytes.len() != len {
        return Err(Error::BadInput {
            size: len,
            msg: "length differs from the context",
            offset: 0,
        });
    }
    copy_in(bytes, dst)
}

/// Writes the bytes that a read with the same length context gives back: a slice of another
/// length is `Error::BadInput`.
///
/// ```
/// use varlo::{Error, Pwrite};
///
/// let mut bytes = [0u8; 3];
/// assert_eq!(bytes.pwrite_with(&b"ab"[..], 1, 2), Ok(2));
/// assert_eq!(bytes, *b"\0ab");
/// assert_eq!(
///     bytes.pwrite_with(&b"abc"[..], 0, 2),
///     Err(Error::BadInput { size: 2, msg: "length differs from the context", offset: 0 })
/// );
/// ```
impl TryIntoCtx<usize> for &[u8] {
    type Error = Error;

    #[inline]
    fn try_into_ctx(self, dst: &mut [u8], len: usize) -> Result<usize, Error> {
        copy_exact(self, len, dst)
    }
}

/// Writes the text's UTF-8 bytes, which must be as many as the length context says, so that a
/// read with the same context gives the text back.
///
/// ```
/// use varlo::{Error, Pwrite};
///
/// let mut bytes = [0u8; 3];
/// assert_eq!(bytes.pwrite_with("hé", 0, 3), Ok(3));
/// assert_eq!(&bytes, "hé".as_bytes());
/// assert!(matches!(bytes.pwrite_with("hé", 0, 2), Err(Error::BadInput { size: 2, .. })));
/// ```
impl TryIntoCtx<usize> for &str {
    type Error = Error;

    #[inline]
    fn try_into_ctx(self, dst: &mut [u8], len: usize) -> Result<usize, Error> {
        copy_exact(self.as_bytes(), len, dst)
    }
}

/// A byte slice read with a length context takes that length.
///
/// ```
/// use varlo::ctx::SizeWith;
///
/// assert_eq!(<&[u8]>::size_with(&5), 5);
/// ```
impl SizeWith<usize> for &[u8] {
    #[inline]
    fn size_with(len: &usize) -> usize {
        *len
    }
}

/// Text read with a length context takes that many bytes.
///
/// ```
/// use varlo::ctx::SizeWith;
///
/// assert_eq!(<&str>::size_with(&5), 5);
/// ```
impl SizeWith<usize> for &str {
    #[inline]
    fn size_with(len: &usize) -> usize {
        *len
    }
}

#[cfg(test)]
mod tests {
    use crate::{Error, Pread, Pwrite, BE, LE};

    #[test]
    fn reads_borrow_the_input() {
        let bytes = *b"\x02hey";
        let offset = &mut 0;
        let len: u8 = bytes.gread_with(offset, LE).unwrap();
        let text: &str = bytes.gread_with(offset, usize::from(len)).unwrap();
        assert_eq!((text, *offset), ("he", 3));
        assert!(core::ptr::eq(text.as_ptr(), &bytes[1]));
        let tag: &[u8; 2] = bytes.pread_with(2, BE).unwrap();
        assert!(core::ptr::eq(
            tag,
            <&[u8; 2]>::try_from(&bytes[2..]).unwrap()
        ));
    }

    #[test]
    fn short_and_bad_reads() {
        let bytes = *b"ab\xc3";
        let too_big = Error::TooBig {
            size: 4,
            len: 3,
            offset: 0,
        };
        assert_eq!(bytes.pread_with::<&[u8]>(0, 4), Err(too_big.clone()));
        assert_eq!(bytes.pread_with::<&str>(0, 4), Err(too_big.clone()));
        assert_eq!(bytes.pread_with::<&[u8; 4]>(0, LE), Err(too_big));
        // A sequence cut in half is as invalid as a stray byte.
        assert_eq!(
            bytes.pread_with::<&str>(1, 2),
            Err(Error::BadInput {
                size: 2,
                msg: "invalid utf-8",
                offset: 1,
            })
        );
        assert_eq!(bytes.pread_with::<&str>(3, 0), Ok(""));
    }

    #[test]
    fn short_writes_write_nothing() {
        let mut dst = [0u8; 4];
        let too_big = Err(Error::TooBig {
            size: 3,
            len: 2,
            offset: 2,
        });
        assert_eq!(dst.pwrite_with(&b"xyz"[..], 2, ()), too_big);
        assert_eq!(dst.pwrite_with("xyz", 2, LE), too_big);
        assert_eq!(dst.pwrite_with(b"xyz", 2, LE), too_big);
        assert_eq!(dst, [0; 4]);
    }
}
