//! The five context traits: how a type is read from bytes, written to bytes and sized.
//!
//! A context is a small `Copy` value that tells an impl how to read or write: the byte order for
//! numbers, a length for byte slices and strings, or `()` when nothing needs telling. The extension
//! traits [`Pread`](trait@crate::Pread), [`Pwrite`](trait@crate::Pwrite), [`Cread`](crate::Cread) and
//! [`Cwrite`](crate::Cwrite) call these traits at an offset; the impls themselves always see the
//! bytes from that offset on.

/// Reads a value from the start of a byte slice, or fails.
///
/// The lifetime `'a` is that of the input, so an impl can borrow from it (as `&'a [u8]` and
/// `&'a str` do). On success it returns the value and the number of bytes it consumed.
///
/// ```
/// use varlo::ctx::TryFromCtx;
/// use varlo::{Error, Pread, LE};
///
/// /// A length-prefixed byte string.
/// struct Blob<'a>(&'a [u8]);
///
/// impl<'a> TryFromCtx<'a, varlo::Endian> for Blob<'a> {
///     type Error = Error;
///     fn try_from_ctx(src: &'a [u8], ctx: varlo::Endian) -> Result<(Self, usize), Error> {
///         let offset = &mut 0;
///         let len = src.gread_with::<u16>(offset, ctx)?;
///         let data = src.gread_with::<&[u8]>(offset, usize::from(len))?;
///         Ok((Blob(data), *offset))
///     }
/// }
///
/// let bytes = [3, 0, b'a', b'b', b'c', 0xff];
/// let blob: Blob = bytes.pread_with(0, LE).unwrap();
/// assert_eq!(blob.0, b"abc");
/// ```
pub trait TryFromCtx<'a, Ctx: Copy = ()>: Sized {
    /// The error of a failed read.
    type Error;
    /// Reads a value from the start of `src` and returns it with the number of bytes it used.
    fn try_from_ctx(src: &'a [u8], ctx: Ctx) -> Result<(Self, usize), Self::Error>;
}

/// Writes a value to the start of a byte slice, or fails.
///
/// On success it returns the number of bytes written. An impl that fails because `dst` is too
/// short writes nothing past its end.
///
/// ```
/// use varlo::ctx::TryIntoCtx;
/// use varlo::{Endian, Error, Pwrite, BE};
///
/// struct Version(u8, u8);
///
/// impl TryIntoCtx<Endian> for &Version {
///     type Error = Error;
///     fn try_into_ctx(self, dst: &mut [u8], ctx: Endian) -> Result<usize, Error> {
///         let offset = &mut 0;
///         dst.gwrite_with(self.0, offset, ctx)?;
///         dst.gwrite_with(self.1, offset, ctx)?;
///         Ok(*offset)
///     }
/// }
///
/// let mut bytes = [0u8; 2];
/// assert_eq!(bytes.pwrite_with(&Version(1, 7), 0, BE), Ok(2));
/// assert_eq!(bytes, [1, 7]);
/// ```
pub trait TryIntoCtx<Ctx: Copy = ()>: Sized {
    /// The error of a failed write.
    type Error;
    /// Writes `self` to the start of `dst` and returns the number of bytes written.
    fn try_into_ctx(self, dst: &mut [u8], ctx: Ctx) -> Result<usize, Self::Error>;
}

/// Reads a value from the start of a byte slice that is known to be long enough.
///
/// There is no error path: an impl panics when `src` is too short.
///
/// ```
/// use varlo::ctx::FromCtx;
///
/// assert_eq!(u16::from_ctx(&[1, 2], varlo::BE), 0x0102);
/// ```
pub trait FromCtx<Ctx: Copy = ()> {
    /// Reads a value from the start of `src`, panicking if `src` is too short.
    fn from_ctx(src: &[u8], ctx: Ctx) -> Self;
}

/// Writes a value to the start of a byte slice that is known to be long enough.
///
/// There is no error path: an impl panics when `dst` is too short. [`Cwrite`](crate::Cwrite)
/// checks the whole `size_of::<Self>()` before it calls one, so through it nothing is written then;
/// called directly, a derived impl may have written its leading fields before it panics.
///
/// ```
/// use varlo::ctx::IntoCtx;
///
/// let mut bytes = [0u8; 2];
/// 0x0102u16.into_ctx(&mut bytes, varlo::LE);
/// assert_eq!(bytes, [2, 1]);
/// ```
pub trait IntoCtx<Ctx: Copy = ()>: Sized {
    /// Writes `self` to the start of `dst`, panicking if `dst` is too short.
    fn into_ctx(self, dst: &mut [u8], ctx: Ctx);
}

/// The number of bytes a type takes in the buffer, given a context.
///
/// ```
/// use varlo::ctx::SizeWith;
/// use varlo::LE;
///
/// assert_eq!(u32::size_with(&LE), 4);
/// assert_eq!(<[u16; 3]>::size_with(&LE), 6);
/// ```
pub trait SizeWith<Ctx = ()> {
    /// Returns the size in bytes of a value of this type written with `ctx`.
    fn size_with(ctx: &Ctx) -> usize;
}
