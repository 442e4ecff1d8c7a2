//! The error of every fallible read and write.

use core::fmt;

/// Why a read or a write failed.
///
/// ```
/// use varlo::{Error, Pread, LE};
///
/// let bytes = [1u8, 2];
/// let err = bytes.pread_with::<u32>(0, LE).unwrap_err();
/// assert_eq!(err, Error::TooBig { size: 4, len: 2 });
/// assert_eq!(err.to_string(), "type is too big (4) for the bytes left (2)");
/// ```
#[derive(Debug, Clone, PartialEq, Eq)]
#[non_exhaustive]
pub enum Error {
    /// The value needs `size` bytes but only `len` are left in the buffer.
    TooBig {
        /// Bytes the value needs.
        size: usize,
        /// Bytes left from the offset to the end of the buffer.
        len: usize,
    },
    /// The offset lies past the end of the buffer.
    BadOffset(usize),
    /// The `size` bytes at the offset do not form a valid value.
    BadInput {
        /// Bytes that were looked at.
        size: usize,
        /// What is wrong with them.
        msg: &'static str,
    },
    /// A failure described by a hand-written impl.
    Custom(String),
}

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
            Error::TooBig { size, len } => {
                write!(f, "type is too big ({size}) for the bytes left ({len})")
            }
            Error::BadOffset(offset) => write!(f, "offset {offset} is past the end of the bytes"),
            Error::BadInput { size, msg } => write!(f, "bad input: {msg} (size {size})"),
            Error::Custom(text) => f.write_str(text),
        }
    }
}

impl std::error::Error for Error {}

/// Panics because `len` bytes leave no room for a value of `size` bytes, naming the operation
/// `what`; kept out of line so that the checks which call it stay small.
#[cold]
#[inline(never)]
#[track_caller]
pub(crate) fn too_big(what: &str, size: usize, len: usize) -> ! {
    panic!("{what}: {}", Error::TooBig { size, len })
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

    #[test]
    fn messages() {
        let cases = [
            (
                Error::TooBig { size: 12, len: 4 },
                "type is too big (12) for the bytes left (4)",
            ),
            (Error::BadOffset(9), "offset 9 is past the end of the bytes"),
            (
                Error::BadInput {
                    size: 3,
                    msg: "invalid utf-8",
                },
                "bad input: invalid utf-8 (size 3)",
            ),
            (
                Error::Custom("checksum mismatch".into()),
                "checksum mismatch",
            ),
        ];
        for (err, text) in cases {
            assert_eq!(err.to_string(), text);
        }
    }
}
