//! Writes to a `std::io::Write`, sized by `SizeWith` (with the `std` feature).

use std::io;

use crate::ctx::{SizeWith, TryIntoCtx};
use crate::io::value_buffer;

/// Writes values to any [`std::io::Write`] (a `File`, a socket, a `BufWriter`, `Vec<u8>`...), as
/// [`Pwrite`](trait@crate::Pwrite) writes them into a byte slice.
///
/// `fwrite_with` writes the value with its [`TryIntoCtx`] impl into a buffer of
/// `N::size_with(&ctx)` bytes, then the bytes it wrote to the writer with `write_all`, and
/// returns their number. A derived struct needs both `Pwrite` and `SizeWith`; a reference sizes
/// as what it refers to, so `&value` and `value` both write.
///
/// - **Buffer.** Values of up to 256 bytes are written through a buffer on the stack, without
///   allocating; a larger value through one heap buffer of its size.
/// - **Errors.** An error of the writer comes back as it is (`write_all` may have written part of
///   the bytes). A value that cannot be written (its impl's error, such as a `&str` field longer
///   than its context says) writes nothing and is the error converted into an [`io::Error`]: a
///   [`varlo::Error`](crate::Error) becomes one of kind
///   [`InvalidData`](io::ErrorKind::InvalidData) that holds it.
///
/// The trait is implemented for every `io::Write`, also behind `&mut`.
///
/// ```
/// use varlo::{Fwrite, Pwrite, SizeWith, BE};
///
/// #[derive(Pwrite, SizeWith)]
/// struct Header {
///     magic: [u8; 4],
///     version: u16,
///     len: u32,
/// }
///
/// // A `File` writes the same way: `let mut file = BufWriter::new(File::create(path)?);`
/// let mut file = Vec::new();
/// let header = Header { magic: *b"VRLO", version: 1, len: 3 };
/// assert_eq!(file.fwrite_with(&header, BE)?, 10);
/// file.fwrite_with(*b"abc", BE)?;
/// assert_eq!(file, b"VRLO\x00\x01\x00\x00\x00\x03abc");
/// # Ok::<(), std::io::Error>(())
/// ```
pub trait Fwrite<Ctx: Copy, E: Into<io::Error>> {
    /// Writes `n` with `ctx` and returns the number of bytes written.
    ///
    /// ```
    /// use varlo::{Fwrite, BE};
    ///
    /// let mut out = Vec::new();
    /// assert_eq!(out.fwrite_with([1u16, 2], BE)?, 4);
    /// assert_eq!(out, [0, 1, 0, 2]);
    /// # Ok::<(), std::io::Error>(())
    /// ```
    fn fwrite_with<N>(&mut self, n: N, ctx: Ctx) -> io::Result<usize>
    where
        N: TryIntoCtx<Ctx, Error = E> + SizeWith<Ctx>;

    /// Writes `n` with the default context (little endian for numbers).
    ///
    /// ```
    /// use varlo::Fwrite;
    ///
    /// let mut out = Vec::new();
    /// out.fwrite(0x1234u16)?;
    /// assert_eq!(out, [0x34, 0x12]);
    /// # Ok::<(), std::io::Error>(())
    /// ```
    fn fwrite<N>(&mut self, n: N) -> io::Result<usize>
    where
        N: TryIntoCtx<Ctx, Error = E> + SizeWith<Ctx>,
        Ctx: Default,
    {
        self.fwrite_with(n, Ctx::default())
    }
}

impl<W: io::Write + ?Sized, Ctx: Copy, E: Into<io::Error>> Fwrite<Ctx, E> for W {
    fn fwrite_with<N>(&mut self, n: N, ctx: Ctx) -> io::Result<usize>
    where
        N: TryIntoCtx<Ctx, Error = E> + SizeWith<Ctx>,
    {
        // One body for both buffers, as `fread_with` has.
        value_buffer!(bytes, N::size_with(&ctx));
        match n.try_into_ctx(bytes, ctx) {
            Ok(written) => match self.write_all(&bytes[..written]) {
                Ok(()) => Ok(written),
                Err(err) => Err(err),
            },
            Err(err) => Err(err.into()),
        }
    }
}
