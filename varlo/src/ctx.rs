//! The five context traits: how a type is read from bytes, written to bytes and sized.
//!
//! A context is a small `Copy` value that tells an impl how to read or write: the byte order for
//! numbers, a length for byte slices and strings, or `()` when nothing needs telling. The extension
//! traits [`Pread`](trait@crate::Pread), [`Pwrite`](trait@crate::Pwrite), [`Cread`](crate::Cread) and
//! [`Cwrite`](crate::Cwrite) call these traits at an offset; the impls themselves always see the
//! bytes from that offset on.
//!
//! Each trait but [`SizeWith`] also has provided methods for values in a row and, for the stream
//! traits, at an offset. The array impls and the extension traits call them; a type overrides
//! them only to be faster, as the numbers do.

use crate::error::{Error, OffsetError};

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
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be read with `Pread`: it does not implement `TryFromCtx`",
    label = "not readable with `Pread`",
    note = "derive `Pread` on `{Self}`, or implement `TryFromCtx` for it",
    note = "numbers, arrays and derived structs take an `Endian` as context, `&[u8]` and `&str` a `usize` length; a field gets the caller's context or the one its `#[varlo(ctx = ...)]` names"
)]
pub trait TryFromCtx<'a, Ctx: Copy = ()>: Sized {
    /// The error of a failed read, which learns the offset of the bytes the impl was given.
    type Error: OffsetError;
    /// Reads a value from the start of `src` and returns it with the number of bytes it used.
    fn try_from_ctx(src: &'a [u8], ctx: Ctx) -> Result<(Self, usize), Self::Error>;

    /// Reads `N` values one after another from the start of `src`, as the impl for `[Self; N]`
    /// does, and returns them with the number of bytes they used; the first value that fails
    /// ends the read with its error.
    ///
    /// The default reads value by value in bounded stack whatever `N` is; the numbers override it
    /// to check the length once, failing with the size of the whole array, and `u8` copies the
    /// bytes at once.
    #[inline]
    fn try_from_ctx_array<const N: usize>(
        src: &'a [u8],
        ctx: Ctx,
    ) -> Result<([Self; N], usize), Self::Error>
    where
        Self::Error: From<Error>,
    {
        read_each(src, ctx)
    }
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
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be written with `Pwrite`: it does not implement `TryIntoCtx`",
    label = "not writable with `Pwrite`",
    note = "derive `Pwrite` on the struct that `{Self}` is or refers to, or implement `TryIntoCtx` for `{Self}`",
    note = "numbers, arrays and derived structs take an `Endian` as context, `&[u8]` and `&str` a `usize` length; a field gets the caller's context or the one its `#[varlo(ctx = ...)]` names"
)]
pub trait TryIntoCtx<Ctx: Copy = ()>: Sized {
    /// The error of a failed write, which learns the offset of the bytes the impl was given.
    type Error: OffsetError;
    /// Writes `self` to the start of `dst` and returns the number of bytes written.
    fn try_into_ctx(self, dst: &mut [u8], ctx: Ctx) -> Result<usize, Self::Error>;

    /// Writes the values one after another to the start of `dst`, as the array impls do, and
    /// returns the number of bytes written; on failure the values before the failing one stay
    /// written.
    ///
    /// The default writes value by value; the numbers override it to check the length once, so
    /// that numbers which do not all fit write nothing and fail with the size of them all, and
    /// `u8` copies the bytes at once.
    #[inline]
    fn try_into_ctx_each<I>(items: I, dst: &mut [u8], ctx: Ctx) -> Result<usize, Self::Error>
    where
        I: ExactSizeIterator<Item = Self>,
        Self::Error: From<Error>,
    {
        write_each(items, dst, ctx)
    }

    /// Writes an array of values, as the impl for `[Self; N]` does: the default hands its
    /// elements to [`try_into_ctx_each`](TryIntoCtx::try_into_ctx_each), and `u8` copies the
    /// bytes at once.
    #[inline]
    fn try_into_ctx_array<const N: usize>(
        items: [Self; N],
        dst: &mut [u8],
        ctx: Ctx,
    ) -> Result<usize, Self::Error>
    where
        Self::Error: From<Error>,
    {
        Self::try_into_ctx_each(items.into_iter(), dst, ctx)
    }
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
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be read with `IOread`: it does not implement `FromCtx`",
    label = "not readable with `IOread`",
    note = "derive `IOread` on `{Self}`, or implement `FromCtx` for it"
)]
pub trait FromCtx<Ctx: Copy = ()> {
    /// Reads a value from the start of `src`, panicking if `src` is too short.
    fn from_ctx(src: &[u8], ctx: Ctx) -> Self;

    /// Reads a value at `offset` in `src`, as [`Cread::cread_with`](crate::Cread::cread_with)
    /// does, panicking with the offset, the size wanted and the length when it does not fit.
    ///
    /// The default checks the offset alone and leaves the rest to [`from_ctx`](FromCtx::from_ctx)
    /// on the bytes after it, the first `size_of::<Self>()` of them when there are as many (an
    /// impl that reads past its size in memory panics there); the numbers and arrays check the
    /// bytes they read.
    // Always, so that the two copies and the offset's panic are built in the caller's frame.
    #[inline(always)]
    #[track_caller]
    fn from_ctx_at(src: &[u8], offset: usize, ctx: Ctx) -> Self
    where
        Self: Sized,
    {
        match src.get(offset..) {
            // The inline copy gets the value's first `size_of` bytes, which are all it reads when
            // it goes by the size in memory.
            Some(rest) => match crate::room::Room::<Self>::SPLITS {
                false => Self::from_ctx(rest, ctx),
                true => match crate::room::room::<Self>(rest.len()) {
                    Some(size) => Self::from_ctx(rest.get(..size).unwrap_or(rest), ctx),
                    None => crate::room::short_again(move || Self::from_ctx(rest, ctx)),
                },
            },
            None => crate::error::offset_past_the_end("cread_with", offset, src.len()),
        }
    }

    /// Reads `N` values at `offset` in `src`, each taking `size_of::<Self>()` bytes, as the impl
    /// for `[Self; N]` does.
    ///
    /// The default reads value by value with [`from_ctx_at`](FromCtx::from_ctx_at); the numbers
    /// override it to check the whole length once, and `u8` copies the bytes at once.
    #[inline]
    #[track_caller]
    fn from_ctx_array_at<const N: usize>(src: &[u8], offset: usize, ctx: Ctx) -> [Self; N]
    where
        Self: Sized,
    {
        cread_each(src, offset, ctx)
    }
}

/// Writes a value to the start of a byte slice that is known to be long enough.
///
/// There is no error path: an impl panics when `dst` is too short. A number or an array of numbers
/// checks its bytes before it writes any; a derived impl may have written its leading fields
/// before it panics.
///
/// ```
/// use varlo::ctx::IntoCtx;
///
/// let mut bytes = [0u8; 2];
/// 0x0102u16.into_ctx(&mut bytes, varlo::LE);
/// assert_eq!(bytes, [2, 1]);
/// ```
#[diagnostic::on_unimplemented(
    message = "`{Self}` cannot be written with `IOwrite`: it does not implement `IntoCtx`",
    label = "not writable with `IOwrite`",
    note = "derive `IOwrite` on the struct that `{Self}` is or refers to, or implement `IntoCtx` for `{Self}`"
)]
pub trait IntoCtx<Ctx: Copy = ()>: Sized {
    /// Writes `self` to the start of `dst`, panicking if `dst` is too short.
    fn into_ctx(self, dst: &mut [u8], ctx: Ctx);

    /// Writes `self` at `offset` in `dst`, as [`Cwrite::cwrite_with`](crate::Cwrite::cwrite_with)
    /// does, panicking with the offset, the size wanted and the length when it does not fit.
    ///
    /// The default checks the offset alone and leaves the rest to [`into_ctx`](IntoCtx::into_ctx)
    /// on the bytes after it, the first `size_of::<Self>()` of them when there are as many (an
    /// impl that writes past its size in memory panics there); the numbers and arrays check the
    /// bytes they write.
    // Always, so that only the offset's check is in the caller; `into_ctx_room` is optimized alone.
    #[inline(always)]
    #[track_caller]
    fn into_ctx_at(self, dst: &mut [u8], offset: usize, ctx: Ctx) {
        let len = dst.len();
        match dst.get_mut(offset..) {
            Some(rest) => into_ctx_room(self, rest, ctx),
            None => crate::error::offset_past_the_end("cwrite_with", offset, len),
        }
    }

    /// Writes the values at `offset` in `dst`, each taking `size_of::<Self>()` bytes, as the
    /// array impls do.
    ///
    /// The default writes value by value with [`into_ctx_at`](IntoCtx::into_ctx_at); the numbers
    /// override it to check the whole length before writing any, and `u8` copies the bytes at
    /// once.
    #[inline]
    #[track_caller]
    fn into_ctx_each_at<I>(items: I, dst: &mut [u8], offset: usize, ctx: Ctx)
    where
        I: ExactSizeIterator<Item = Self>,
    {
        cwrite_each(items, dst, offset, ctx)
    }

    /// Writes an array of values at `offset` in `dst`, as the impl for `[Self; N]` does: the
    /// default hands its elements to [`into_ctx_each_at`](IntoCtx::into_ctx_each_at), and `u8`
    /// copies the bytes at once.
    #[inline]
    #[track_caller]
    fn into_ctx_array_at<const N: usize>(
        items: [Self; N],
        dst: &mut [u8],
        offset: usize,
        ctx: Ctx,
    ) {
        Self::into_ctx_each_at(items.into_iter(), dst, offset, ctx)
    }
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
#[diagnostic::on_unimplemented(
    message = "`{Self}` has no size with this context: it does not implement `SizeWith`",
    label = "no size with this context",
    note = "derive `SizeWith` on `{Self}`, or implement `SizeWith` for it"
)]
pub trait SizeWith<Ctx = ()> {
    /// Returns the size in bytes of a value of this type written with `ctx`.
    fn size_with(ctx: &Ctx) -> usize;
}

/// A reference takes the bytes of what it refers to, as the writes through a reference do.
///
/// ```
/// use varlo::ctx::SizeWith;
///
/// assert_eq!(<&[u8; 4]>::size_with(&varlo::BE), 4);
/// assert_eq!(<&[u16; 3]>::size_with(&varlo::BE), 6);
/// assert_eq!(<&&u32>::size_with(&varlo::BE), 4);
/// ```
impl<Ctx, T: SizeWith<Ctx> + ?Sized> SizeWith<Ctx> for &T {
    #[inline]
    fn size_with(ctx: &Ctx) -> usize {
        T::size_with(ctx)
    }
}

/// Writes `value` to the start of `dst`, in the inline copy on its first `size_of` bytes when
/// `dst` holds them and in the short one otherwise, the value handed whole to whichever runs.
///
/// `#[inline]` rather than always, so that it is optimized on its own before it is inlined into
/// `into_ctx_at`, and its inline copy reads the fields where the caller holds the value, as
/// `pwrite_with` does; the offset's check and its panic stay in the caller, out of its way.
#[inline]
fn into_ctx_room<T: IntoCtx<Ctx>, Ctx: Copy>(value: T, dst: &mut [u8], ctx: Ctx) {
    if !crate::room::Room::<T>::SPLITS {
        return value.into_ctx(dst, ctx);
    }
    match crate::room::room::<T>(dst.len()) {
        // An index, whose panic the check before it folds away.
        Some(size) => value.into_ctx(&mut dst[..size], ctx),
        None => crate::room::short_with(value, dst, move |value: T, dst: &mut [u8]| {
            value.into_ctx(dst, ctx)
        }),
    }
}

/// The error of a failed read of an `N` whose bytes start at `base`, through the bound that
/// [`TryFromCtx`](crate::ctx::TryFromCtx) puts on its error (a bound the callers' own error
/// parameter does not carry).
#[inline(always)]
pub(crate) fn read_error_at<'a, Ctx, N>(err: N::Error, base: usize) -> N::Error
where
    Ctx: Copy,
    N: TryFromCtx<'a, Ctx>,
{
    err.add_offset(base)
}

/// The error of a failed write of an `N` whose bytes start at `base`.
#[inline(always)]
pub(crate) fn write_error_at<Ctx, N>(err: N::Error, base: usize) -> N::Error
where
    Ctx: Copy,
    N: TryIntoCtx<Ctx>,
{
    err.add_offset(base)
}

/// Arrays up to this many bytes of `Option`s are read on the stack; larger ones through the heap,
/// with the `alloc` feature.
#[cfg(feature = "alloc")]
const STACK_BYTES: usize = 4096;

/// Reads `N` elements in order, the first that fails ending the read with its error: the default
/// of [`TryFromCtx::try_from_ctx_array`]. Small arrays are read on the stack, large ones through
/// the heap, so that no array-sized temporary but the result is on the stack.
#[inline]
fn read_each<'a, Ctx, T, const N: usize>(
    src: &'a [u8],
    ctx: Ctx,
) -> Result<([T; N], usize), T::Error>
where
    Ctx: Copy,
    T: TryFromCtx<'a, Ctx>,
    T::Error: From<Error>,
{
    // Two functions, so that an unoptimized build does not give the frame of one the
    // temporaries of the other. Without the heap, every array is read on the stack.
    #[cfg(feature = "alloc")]
    if core::mem::size_of::<[Option<T>; N]>() > STACK_BYTES {
        return read_through_the_heap(src, ctx);
    }
    read_on_the_stack(src, ctx)
}

/// Reads the next element at `*offset` in `src` and advances `*offset` past it.
#[inline]
fn read_next<'a, Ctx, T>(src: &'a [u8], offset: &mut usize, ctx: Ctx) -> Result<T, T::Error>
where
    Ctx: Copy,
    T: TryFromCtx<'a, Ctx>,
    T::Error: From<Error>,
{
    let rest = match src.get(*offset..) {
        Some(rest) => rest,
        None => return Err(Error::BadOffset(*offset).into()),
    };
    match T::try_from_ctx(rest, ctx) {
        Ok((item, size)) => {
            *offset += size;
            Ok(item)
        }
        Err(err) => Err(read_error_at::<Ctx, T>(err, *offset)),
    }
}

fn read_on_the_stack<'a, Ctx, T, const N: usize>(
    src: &'a [u8],
    ctx: Ctx,
) -> Result<([T; N], usize), T::Error>
where
    Ctx: Copy,
    T: TryFromCtx<'a, Ctx>,
    T::Error: From<Error>,
{
    let mut offset = 0;
    let mut failure = None;
    // `map` runs in index order, which the running offset relies on.
    let items = [(); N].map(|()| match failure {
        Some(_) => None,
        None => read_next(src, &mut offset, ctx)
            .map_err(|err| failure = Some(err))
            .ok(),
    });
    match failure {
        Some(err) => Err(err),
        None => Ok((
            items.map(|item| item.expect("every element was read")),
            offset,
        )),
    }
}

#[cfg(feature = "alloc")]
fn read_through_the_heap<'a, Ctx, T, const N: usize>(
    src: &'a [u8],
    ctx: Ctx,
) -> Result<([T; N], usize), T::Error>
where
    Ctx: Copy,
    T: TryFromCtx<'a, Ctx>,
    T::Error: From<Error>,
{
    use alloc::{boxed::Box, vec::Vec};

    let mut offset = 0;
    let mut items: Vec<T> = Vec::with_capacity(N);
    for _ in 0..N {
        items.push(read_next::<Ctx, T>(src, &mut offset, ctx)?);
    }
    let items: Box<[T; N]> = match items.into_boxed_slice().try_into() {
        Ok(items) => items,
        Err(_) => unreachable!("N elements were read"),
    };
    Ok((*items, offset))
}

/// Writes the elements in order, those before a failing one staying written: the default of
/// [`TryIntoCtx::try_into_ctx_each`].
fn write_each<Ctx, T, I>(items: I, dst: &mut [u8], ctx: Ctx) -> Result<usize, T::Error>
where
    Ctx: Copy,
    T: TryIntoCtx<Ctx>,
    T::Error: From<Error>,
    I: Iterator<Item = T>,
{
    let mut offset = 0;
    for item in items {
        let rest = dst.get_mut(offset..).ok_or(Error::BadOffset(offset))?;
        match item.try_into_ctx(rest, ctx) {
            Ok(size) => offset += size,
            Err(err) => return Err(write_error_at::<Ctx, T>(err, offset)),
        }
    }
    Ok(offset)
}

/// Reads `N` elements at `offset`, each `core::mem::size_of::<T>()` bytes after the one before: the default
/// of [`FromCtx::from_ctx_array_at`].
#[inline]
#[track_caller]
fn cread_each<Ctx, T, const N: usize>(src: &[u8], offset: usize, ctx: Ctx) -> [T; N]
where
    Ctx: Copy,
    T: FromCtx<Ctx>,
{
    if offset > src.len() {
        crate::error::offset_past_the_end("cread_with", offset, src.len());
    }
    // Below the length and inside one array, the element offsets do not overflow.
    core::array::from_fn(|i| T::from_ctx_at(src, offset + i * core::mem::size_of::<T>(), ctx))
}

/// Writes the elements at `offset`, each `core::mem::size_of::<T>()` bytes after the one before: the default
/// of [`IntoCtx::into_ctx_each_at`].
#[inline]
#[track_caller]
fn cwrite_each<Ctx, T, I>(items: I, dst: &mut [u8], offset: usize, ctx: Ctx)
where
    Ctx: Copy,
    T: IntoCtx<Ctx>,
    I: Iterator<Item = T>,
{
    if offset > dst.len() {
        crate::error::offset_past_the_end("cwrite_with", offset, dst.len());
    }
    for (i, item) in items.enumerate() {
        item.into_ctx_at(
            dst,
            offset.saturating_add(i * core::mem::size_of::<T>()),
            ctx,
        );
    }
}
