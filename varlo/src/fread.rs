//! Reads from a `std::io::Read`, sized by `SizeWith` (with the `std` feature).

use std::io;

use crate::ctx::{SizeWith, TryFromCtx};
use crate::io::value_buffer;

/// Reads values from any [`std::io::Read`] (a `File`, a socket, a `BufReader`, `&[u8]`...), as
/// [`Pread`](trait@crate::Pread) reads them from a byte slice.
///
/// A value's bytes must be known before they are read, so the type says how many with
/// [`SizeWith`]: `fread_with` reads exactly `N::size_with(&ctx)` bytes, then the value from them
/// with its [`TryFromCtx`] impl. A derived struct needs both `Pread` and `SizeWith`, and cannot
/// borrow from the input (the bytes are gone once it is read), so `&[u8]` and `&str` fields are
/// out.
///
/// - **Buffer.** Values of up to 256 bytes are read into a buffer on the stack, without
///   allocating; a larger value reads its bytes into one heap buffer of its size.
/// - **Errors.** Input that ends before the value does is [`io::ErrorKind::UnexpectedEof`] (the
///   bytes read until then are consumed); any other error of the reader comes back as it is. A
///   value whose bytes do not form one (its impl's error) is the error converted into an
///   [`io::Error`]: a [`varlo::Error`](crate::Error) becomes one of kind
///   [`InvalidData`](io::ErrorKind::InvalidData) that holds it, its offset counted from the
///   value's first byte.
///
/// The trait is implemented for every `io::Read`, also behind `&mut`.
///
/// ```
/// use std::io::{self, Cursor};
/// use varlo::{Fread, Pread, SizeWith, BE};
///
/// #[derive(Debug, PartialEq, Pread, SizeWith)]
/// struct Header {
///     magic: [u8; 4],
///     version: u16,
///     len: u32,
/// }
///
/// // A `File` reads the same way: `let mut file = BufReader::new(File::open(path)?);`
/// let mut file = Cursor::new(b"VRLO\x00\x01\x00\x00\x00\x03abc".to_vec());
/// let header: Header = file.fread_with(BE)?;
/// assert_eq!(header, Header { magic: *b"VRLO", version: 1, len: 3 });
/// let payload: [u8; 3] = file.fread_with(BE)?;
/// assert_eq!(&payload, b"abc");
///
/// // The input ends: nothing more to read.
/// let err = file.fread_with::<u16>(BE).unwrap_err();
/// assert_eq!(err.kind(), io::ErrorKind::UnexpectedEof);
/// # Ok::<(), io::Error>(())
/// ```
pub trait Fread<Ctx: Copy, E: Into<io::Error>> {
    /// Reads an `N` with `ctx` from the next `N::size_with(&ctx)` bytes of the reader.
    ///
    /// ```
    /// use varlo::{Error, Fread, LE};
    ///
    /// let mut input: &[u8] = &[1, 0, 2, 0];
    /// assert_eq!(input.fread_with::<[u16; 2]>(LE)?, [1, 2]);
    /// assert!(input.is_empty());
    /// # Ok::<(), std::io::Error>(())
    /// ```
    fn fread_with<N>(&mut self, ctx: Ctx) -> io::Result<N>
    where
        N: for<'a> TryFromCtx<'a, Ctx, Error = E> + SizeWith<Ctx>;

    /// Reads an `N` with the default context (little endian for numbers).
    ///
    /// ```
    /// use varlo::Fread;
    ///
    /// let mut input: &[u8] = &[0x34, 0x12];
    /// assert_eq!(input.fread::<u16>()?, 0x1234);
    /// # Ok::<(), std::io::Error>(())
    /// ```
    fn fread<N>(&mut self) -> io::Result<N>
    where
        N: for<'a> TryFromCtx<'a, Ctx, Error = E> + SizeWith<Ctx>,
        Ctx: Default,
    {
        self.fread_with(Ctx::default())
    }
}

impl<R: io::Read + ?Sized, Ctx: Copy, E: Into<io::Error>> Fread<Ctx, E> for R {
    fn fread_with<N>(&mut self, ctx: Ctx) -> io::Result<N>
    where
        N: for<'a> TryFromCtx<'a, Ctx, Error = E> + SizeWith<Ctx>,
    {
        // One body for both buffers: each generic function is checked and its MIR kept for
        // the users of the crate, whether or not anyone reads through it.
        value_buffer!(bytes, N::size_with(&ctx));
        self.read_exact(bytes)?;
        match N::try_from_ctx(bytes, ctx) {
            Ok((n, _)) => Ok(n),
            Err(err) => Err(err.into()),
        }
    }
}
