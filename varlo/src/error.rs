//! The error of every fallible read and write.

use core::fmt;

#[cfg(feature = "alloc")]
use alloc::string::String;

/// Why a read or a write failed, and where.
///
/// Every variant holds the offset at which the failure happened, counted from the start of the
/// bytes given to the outermost call (`pread_with`, `gwrite_with`, ...), also when the value that
/// failed is a field of a nested struct or an element of an array: each call on the way back
/// adds the offset it was given.
///
/// ```
/// use varlo::{Error, Pread, LE};
///
/// let bytes = [1u8, 2, 3, 4, 5, 6, 7, 8];
/// let err = bytes.pread_with::<u32>(6, LE).unwrap_err();
/// assert_eq!(err, Error::TooBig { size: 4, len: 2, offset: 6 });
/// assert_eq!(err.offset(), 6);
/// assert_eq!(err.to_string(), "type is too big (4) for the bytes left (2) at offset 6");
/// ```
// The offset comes first in every variant, and `repr(usize)` lays the variants out in declaration
// order, so that it lies at the same place in all of them: adding to it on the error path is then
// one addition, which keeps the reads and writes that do it small enough to inline. The tag is a
// whole word because the optimizer splits a `Result` into pieces wherever any access to it starts
// or ends: a one-byte tag cut the first field of the value beside it at that byte (bench/README.md
// gives what it cost).
#[derive(Debug, Clone, PartialEq, Eq)]
#[non_exhaustive]
#[repr(usize)]
pub enum Error {
    /// The value needs `size` bytes but only `len` are left in the buffer after `offset`.
    TooBig {
        /// Where the value starts.
        offset: usize,
        /// Bytes the value needs.
        size: usize,
        /// Bytes left from `offset` to the end of the buffer.
        len: usize,
    },
    /// The offset lies past the end of the buffer.
    BadOffset(usize),
    /// The `size` bytes at `offset` do not form a valid value.
    BadInput {
        /// Where the bytes start.
        offset: usize,
        /// Bytes that were looked at.
        size: usize,
        /// What is wrong with them.
        msg: &'static str,
    },
    /// A failure described by a hand-written impl (with the `alloc` feature).
    #[cfg(feature = "alloc")]
    Custom {
        /// Where it went wrong.
        offset: usize,
        /// What went wrong.
        msg: String,
    },
}

impl Error {
    /// The offset at which the read or write failed: where the value that did not fit or did
    /// not parse starts, or the offset past the end for [`Error::BadOffset`].
    ///
    /// ```
    /// use varlo::{Error, Pread, LE};
    ///
    /// assert_eq!([0u8; 4].pread_with::<u8>(9, LE).unwrap_err().offset(), 9);
    /// ```
    #[inline]
    pub fn offset(&self) -> usize {
        match self {
            Error::TooBig { offset, .. } | Error::BadInput { offset, .. } => *offset,
            Error::BadOffset(offset) => *offset,
            #[cfg(feature = "alloc")]
            Error::Custom { offset, .. } => *offset,
        }
    }
}

/// An error type that reads and writes can fail with, which learns where it happened.
///
/// A value's impl reports an error at an offset into the bytes it was given, which start
/// wherever its caller put them; every `pread_with`, `gread_with`, `pwrite_with` and `gwrite_with`
/// that gets the error back adds the offset at which it called the impl, so that the error the
/// outermost call returns is counted from the start of its bytes. Only the error path pays for
/// it.
///
/// [`Error`] adds the offset to its own. An error type of a hand-written impl implements this
/// trait too, as the error of [`TryFromCtx`](crate::ctx::TryFromCtx) and
/// [`TryIntoCtx`](crate::ctx::TryIntoCtx) must: the default method keeps the error as it is, and
/// a type that wraps an [`Error`] hands the offset on to it.
///
/// ```
/// use varlo::{Error, OffsetError};
///
/// #[derive(Debug)]
/// enum MyError {
///     Varlo(Error),
///     Checksum,
/// }
///
/// impl From<Error> for MyError {
///     fn from(err: Error) -> Self {
///         MyError::Varlo(err)
///     }
/// }
///
/// impl OffsetError for MyError {
///     fn add_offset(self, base: usize) -> Self {
///         match self {
///             MyError::Varlo(err) => MyError::Varlo(err.add_offset(base)),
///             other => other,
///         }
///     }
/// }
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be the error of a read or a write: it does not implement `OffsetError`",
    label = "not an error type of reads and writes",
    note = "write `impl varlo::OffsetError for {Self} {{}}`, or hand the offset on to the `varlo::Error` it holds (see the docs of `OffsetError`)"
)]
pub trait OffsetError: Sized {
    /// Returns the error as it reads when the bytes it was found in start at `base` in the
    /// caller's bytes.
    #[inline]
    fn add_offset(self, base: usize) -> Self {
        let _ = base;
        self
    }
}

impl OffsetError for Error {
    #[inline]
    fn add_offset(mut self, base: usize) -> Self {
        match &mut self {
            Error::TooBig { offset, .. } | Error::BadInput { offset, .. } => {
                *offset = offset.saturating_add(base)
            }
            Error::BadOffset(offset) => *offset = offset.saturating_add(base),
            #[cfg(feature = "alloc")]
            Error::Custom { offset, .. } => *offset = offset.saturating_add(base),
        }
        self
    }
}

/// A read or write that cannot fail has no offset to learn.
impl OffsetError for core::convert::Infallible {}

/// An impl that reads from or writes through something else may fail with its `io::Error`,
/// which has no offset to learn.
#[cfg(feature = "std")]
impl OffsetError for std::io::Error {}

/// The result of a read or a write that fails with [`Error`].
///
/// ```
/// fn first(bytes: &[u8]) -> varlo::Result<u8> {
///     use varlo::Pread;
///     bytes.pread_with(0, varlo::LE)
/// }
/// assert_eq!(first(&[9]), Ok(9));
/// ```
pub type Result<T> = core::result::Result<T, Error>;

impl fmt::Display for Error {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        match self {
            Error::TooBig { size, len, offset } => write!(
                f,
                "type is too big ({size}) for the bytes left ({len}) at offset {offset}"
            ),
            Error::BadOffset(offset) => write!(f, "offset {offset} is past the end of the bytes"),
            Error::BadInput { size, msg, offset } => {
                write!(f, "bad input: {msg} (size {size}) at offset {offset}")
            }
            #[cfg(feature = "alloc")]
            Error::Custom { msg, offset } => write!(f, "{msg} at offset {offset}"),
        }
    }
}

#[cfg(feature = "std")]
impl std::error::Error for Error {}

/// An error of a value read or written through [`Fread`](crate::Fread) or
/// [`Fwrite`](crate::Fwrite): of kind [`InvalidData`](std::io::ErrorKind::InvalidData), holding
/// the `Error` (which `get_ref` and `into_inner` give back).
///
/// ```
/// use std::io;
///
/// let err = io::Error::from(varlo::Error::BadOffset(3));
/// assert_eq!(err.kind(), io::ErrorKind::InvalidData);
/// assert_eq!(err.to_string(), "offset 3 is past the end of the bytes");
/// ```
#[cfg(feature = "std")]
impl From<Error> for std::io::Error {
    // Inline, so that it is built only where it is used: built here, it brought the boxing of
    // the error as `dyn std::error::Error` and its vtable into every build of this crate.
    #[inline]
    fn from(err: Error) -> Self {
        std::io::Error::new(std::io::ErrorKind::InvalidData, err)
    }
}

/// Panics because `len` bytes leave no room for a value of `size` bytes, naming the operation
/// `what`; kept out of line so that the checks which call it stay small.
#[cold]
#[inline(never)]
#[track_caller]
pub(crate) fn too_big(what: &str, size: usize, len: usize) -> ! {
    panic!("{what}: type is too big ({size}) for the bytes left ({len})")
}

/// Panics because the `size` bytes wanted at `offset` do not lie inside `len` bytes.
#[cold]
#[inline(never)]
#[track_caller]
pub(crate) fn out_of_bounds(what: &str, offset: usize, size: usize, len: usize) -> ! {
    panic!("{what}: offset {offset} + {size} bytes wanted exceeds length {len}")
}

/// Panics because `offset` lies past the end of `len` bytes.
#[cold]
#[inline(never)]
#[track_caller]
pub(crate) fn offset_past_the_end(what: &str, offset: usize, len: usize) -> ! {
    panic!("{what}: offset {offset} exceeds length {len}")
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::string::ToString;

    #[test]
    fn messages_and_offsets() {
        let cases = [
            (
                Error::TooBig {
                    size: 12,
                    len: 4,
                    offset: 3,
                },
                "type is too big (12) for the bytes left (4) at offset 3",
            ),
            (Error::BadOffset(9), "offset 9 is past the end of the bytes"),
            (
                Error::BadInput {
                    size: 3,
                    msg: "invalid utf-8",
                    offset: 0,
                },
                "bad input: invalid utf-8 (size 3) at offset 0",
            ),
            #[cfg(feature = "alloc")]
            (
                Error::Custom {
                    msg: "checksum mismatch".into(),
                    offset: 7,
                },
                "checksum mismatch at offset 7",
            ),
        ];
        for (err, text) in cases {
            assert_eq!(err.to_string(), text);
            let offset = err.offset();
            let moved = err.add_offset(10);
            assert_eq!(moved.offset(), offset + 10);
            // The offset is all that moves.
            let at = |offset: usize| std::format!("offset {offset}");
            assert_eq!(
                moved.to_string(),
                text.replace(&at(offset), &at(offset + 10))
            );
        }
        assert_eq!(
            Error::BadOffset(usize::MAX - 1).add_offset(5).offset(),
            usize::MAX
        );
    }
}
