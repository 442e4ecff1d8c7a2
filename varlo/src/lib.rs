//! Read and write binary data in byte slices, by hand or through derives.
//!
//! Put `#[derive(Pread, Pwrite, SizeWith)]` on a struct and it is read from a byte slice field by
//! field, written back and sized, in the byte order the caller names at run time; the same traits
//! read and write numbers, arrays, byte slices and strings by hand. This page is the guide: how
//! reads and writes work, then (with the feature `derive`) what the derives do, what they do not
//! do and what to write instead, and every message they give; the page of each derive shows the
//! impl it writes.
//!
//! # The model
//!
//! - **Offsets.** Every read and write happens at an offset into a byte slice. The `p` methods
//!   ([`pread_with`](Pread::pread_with), [`pwrite_with`](Pwrite::pwrite_with)) take the offset by
//!   value; the `g` methods ([`gread_with`](Pread::gread_with),
//!   [`gwrite_with`](Pwrite::gwrite_with)) take `&mut usize` and advance it past what they read or
//!   wrote, so consecutive calls walk through a buffer.
//! - **Contexts.** A read or write takes a context, a small `Copy` value that tells the impl how
//!   to proceed: an [`Endian`] for numbers and derived structs, a length (`usize`) for `&[u8]` and
//!   `&str`, or `()` when nothing needs telling. The traits in [`ctx`] say how a type is read
//!   ([`TryFromCtx`](ctx::TryFromCtx), [`FromCtx`](ctx::FromCtx)), written
//!   ([`TryIntoCtx`](ctx::TryIntoCtx), [`IntoCtx`](ctx::IntoCtx)) and sized
//!   ([`ctx::SizeWith`]) with a context.
//! - **Byte order.** Numbers are read and written in the order the context names: [`LE`], [`BE`],
//!   [`NETWORK`] (big endian) or [`NATIVE`] (the target's own).
//! - **Two ways to fail.** [`Pread`](trait@Pread) and [`Pwrite`](trait@Pwrite) return a
//!   [`Result`]: a value that does not fit is [`Error::TooBig`], an offset past the end is
//!   [`Error::BadOffset`], and neither panics.
//!   [`Cread`] and [`Cwrite`] have no error path and panic instead, naming the offset, the size
//!   wanted and the length; they suit buffers whose size is known up front.
//! - **Streams.** With the default feature `std`, `Fread` and `Fwrite` read a value from any
//!   `std::io::Read` and write one to any `std::io::Write` (a `File`, a socket), as `Pread` and
//!   `Pwrite` do at an offset in a byte slice (the names follow C's `fread` and `fwrite`, as
//!   `Pread` follows `pread`). They are sized by [`ctx::SizeWith`], so a derived struct
//!   needs `SizeWith` besides `Pread` or `Pwrite`, and fail with `std::io::Error`; their pages
//!   say how.
//!
//! ```
//! use varlo::{Pread, Pwrite, BE, LE};
//!
//! let mut buf = [0u8; 8];
//! let offset = &mut 0;
//! buf.gwrite_with(0xcafe_u16, offset, BE)?;
//! buf.gwrite_with(7u32, offset, LE)?;
//! buf.gwrite_with("hi", offset, ())?;
//! assert_eq!(*offset, 8);
//! assert_eq!(buf, [0xca, 0xfe, 7, 0, 0, 0, b'h', b'i']);
//!
//! let offset = &mut 0;
//! assert_eq!(buf.gread_with::<u16>(offset, BE)?, 0xcafe);
//! assert_eq!(buf.gread_with::<u32>(offset, LE)?, 7);
//! assert_eq!(buf.gread_with::<&str>(offset, 2)?, "hi");
//! assert!(buf.pread_with::<u64>(4, LE).is_err());
//! # Ok::<(), varlo::Error>(())
//! ```
//!
//! Writing by hand what a derive would write is the way to go for anything the derives do not
//! cover, such as a length stored before the data; see [`TryFromCtx`](ctx::TryFromCtx).
//!
// The derives' part of the guide: its examples use them, so it is there only with them.
#![cfg_attr(feature = "derive", doc = include_str!("guide.md"))]
//!
//! # Features and `no_std`
//!
//! The crate is `#![no_std]`; its features add what needs more than `core`:
//!
//! | Feature | Default | Adds |
//! |---|---|---|
//! | `derive` | yes | the five derives, from `varlo_derive` |
//! | `std` | yes | `std::error::Error` for [`Error`], and the stream traits `Fread` and `Fwrite`; implies `alloc` |
//! | `alloc` | with `std` | `Error::Custom`, whose message is a `String`; arrays of more than 4 KiB of `Option<T>` read through one heap buffer rather than the stack |
//!
//! In a `#![no_std]` crate, depend on `varlo` with `default-features = false, features =
//! ["derive"]` (add `"alloc"` where there is a heap). Derived structs without type parameters work
//! as they are. The impls of a struct with type parameters name `::std::convert::From` and
//! `::std::marker::Copy` in their bounds, which a `#![no_std]` crate does not have: write `extern
//! crate core as std;` at its root (core holds both under the same paths), or `extern crate std;`
//! where the target has std. Without `alloc`, an array of derived structs, strings or other
//! elements that are not numbers is read through a temporary of `N` `Option<T>` on the stack,
//! whatever its size.
#![no_std]
#![forbid(unsafe_code)]
#![deny(missing_docs)]

#[cfg(feature = "alloc")]
extern crate alloc;
#[cfg(any(feature = "std", test))]
extern crate std;

mod arrays;
mod bytes;
mod cread;
pub mod ctx;
mod cwrite;
mod endian;
mod error;
#[cfg(feature = "std")]
mod fread;
#[cfg(feature = "std")]
mod fwrite;
#[cfg(feature = "std")]
mod io;
mod numbers;
mod pread;
mod pwrite;
mod room;

pub use cread::Cread;
pub use cwrite::Cwrite;
pub use endian::{Endian, BE, LE, NATIVE, NETWORK};
pub use error::{Error, OffsetError, Result};
#[cfg(feature = "std")]
pub use fread::Fread;
#[cfg(feature = "std")]
pub use fwrite::Fwrite;
pub use pread::Pread;
pub use pwrite::Pwrite;

/// The trait that the `SizeWith` derive implements, at the root beside the derive.
pub use ctx::SizeWith;

/// [`FromCtx`](ctx::FromCtx) under the name of the `IOread` derive, which implements it: with
/// `use varlo::IOread;` a derived struct can be made with `S::from_ctx(bytes, ctx)`.
pub use ctx::FromCtx as IOread;

/// [`IntoCtx`](ctx::IntoCtx) under the name of the `IOwrite` derive, which implements it: with
/// `use varlo::IOwrite;` a derived struct can be written with `s.into_ctx(bytes, ctx)`.
pub use ctx::IntoCtx as IOwrite;

/// Derives [`TryFromCtx`](ctx::TryFromCtx) with an [`Endian`] for a struct: its fields are read in
/// declaration order, each with the caller's context or the one its `#[varlo(ctx = ...)]` names.
///
/// For `struct Header { magic: [u8; 4], #[varlo(ctx = Endian::Big)] len: u32 }` it writes, in
/// outline (`varlo-expand` prints the exact code, which names everything through `::varlo`):
///
/// ```text
/// impl<'a> TryFromCtx<'a, Endian> for Header where Header: 'a {
///     type Error = varlo::Error;
///     fn try_from_ctx(src: &'a [u8], ctx: Endian) -> Result<(Self, usize), Self::Error> {
///         let offset = &mut 0;
///         let data = Self {
///             magic: src.gread_with::<[u8; 4]>(offset, ctx)?,
///             len: src.gread_with::<u32>(offset, Endian::Big)?,
///         };
///         Ok((data, *offset))
///     }
/// }
/// ```
///
/// Each field is read where the one before it ended, so a field type `X` needs
/// `X: TryFromCtx<'a, C>` for the type `C` of its context: numbers, arrays of any element and
/// derived structs take an `Endian`, `&'a [u8]` and `&'a str` a `usize` length and borrow from
/// the input, which the lifetime `'a` names. The first field that fails ends the read with its
/// error, its offset counted from the start of the caller's bytes. What the impl needs of type
/// parameters is under [Generic structs](crate#generic-structs), the messages under
/// [Messages](crate#messages).
///
/// ```
/// use varlo::{Pread, BE, LE};
///
/// #[derive(Debug, PartialEq, Pread)]
/// struct Pair(u8, #[varlo(ctx = BE)] u16);
///
/// assert_eq!([1u8, 0, 2].pread_with::<Pair>(0, LE), Ok(Pair(1, 2)));
/// ```
#[cfg(feature = "derive")]
pub use varlo_derive::Pread;

/// Derives [`TryIntoCtx`](ctx::TryIntoCtx) with an [`Endian`] for a reference to a struct and for
/// the struct: its fields are written in declaration order.
///
/// For the `Header` of [`Pread`](derive@Pread) it writes, in outline:
///
/// ```text
/// impl<'a> TryIntoCtx<Endian> for &'a Header {
///     type Error = varlo::Error;
///     fn try_into_ctx(self, dst: &mut [u8], ctx: Endian) -> Result<usize, Self::Error> {
///         let offset = &mut 0;
///         for i in 0..4usize {
///             dst.gwrite_with(&self.magic[i], offset, ctx)?;
///         }
///         dst.gwrite_with(&self.len, offset, Endian::Big)?;
///         Ok(*offset)
///     }
/// }
///
/// impl TryIntoCtx<Endian> for Header {
///     type Error = varlo::Error;
///     fn try_into_ctx(self, dst: &mut [u8], ctx: Endian) -> Result<usize, Self::Error> {
///         <&Self as TryIntoCtx<Endian>>::try_into_ctx(&self, dst, ctx)
///     }
/// }
/// ```
///
/// - **By reference.** A field of type `X` is written as `&X`, which needs
///   `&X: TryIntoCtx<Endian>` (numbers, arrays and derived structs have it). The impl for the
///   struct itself hands a reference to the first impl; for a struct with generic parameters
///   (lifetimes included) it needs the struct to be `Copy`.
/// - **Arrays** are written element by element, so a write that does not fit fails at the first
///   element that does not, with that element's size and offset. Their lengths must be integer
///   literals ("Pwrite derive with bad array constexpr" otherwise, see [Array lengths written as
///   numbers](crate#array-lengths-written-as-numbers)).
/// - **Slices.** A `&[u8]` field is written whole, with the unit context (its `ctx` is not used).
///   A `&str` field is written with its context, the length it was read with, and must be that
///   long ("length differs from the context" otherwise).
/// - **Packed structs.** Each field (an array field whole) is copied out of the struct before it
///   is written, so the fields must be `Copy`.
///
/// ```
/// use varlo::{Pwrite, LE};
///
/// #[derive(Pwrite)]
/// struct Pair(u8, u16);
///
/// let mut bytes = [0u8; 3];
/// assert_eq!(bytes.pwrite_with(&Pair(1, 2), 0, LE), Ok(3));
/// assert_eq!(bytes, [1, 2, 0]);
/// ```
#[cfg(feature = "derive")]
pub use varlo_derive::Pwrite;

/// Derives [`ctx::SizeWith`] with an [`Endian`] for a struct: the sum of its fields'
/// sizes, an array's being its length times its element's.
///
/// For the `Header` of [`Pread`](derive@Pread) it writes, in outline:
///
/// ```text
/// impl SizeWith<Endian> for Header {
///     fn size_with(ctx: &Endian) -> usize {
///         0 + (4usize * <u8>::size_with(ctx)) + <u32>::size_with(&Endian::Big)
///     }
/// }
/// ```
///
/// A field type `X` needs `X: SizeWith<C>` for the type `C` of its context: numbers and arrays of
/// them take an `Endian`, `&[u8]` and `&str` their length. The context comes by reference, as
/// the trait takes it: a field's `ctx` expression is passed as `&EXPR`, and inside it `ctx` is a
/// `&Endian` (see [A field's own context](crate#a-fields-own-context) for the forms that work in
/// all five derives). Array lengths must be integer literals ("SizeWith derive with bad array
/// constexpr" otherwise).
///
/// ```
/// use varlo::{SizeWith, LE};
///
/// #[derive(SizeWith)]
/// struct Record {
///     id: u32,
///     name: [u8; 8],
/// }
///
/// assert_eq!(Record::size_with(&LE), 12);
/// ```
#[cfg(feature = "derive")]
pub use varlo_derive::SizeWith;

/// Derives [`FromCtx`](ctx::FromCtx) with an [`Endian`] for a struct: its fields are read in order,
/// each at the offset their types' in-memory sizes give, without an error path.
///
/// For the `Header` of [`Pread`](derive@Pread) it writes, in outline:
///
/// ```text
/// impl FromCtx<Endian> for Header {
///     fn from_ctx(src: &[u8], ctx: Endian) -> Self {
///         let offset = &mut 0;
///         Self {
///             magic: {
///                 let mut tmp: [u8; 4] = [From::from(0u8); 4usize];
///                 for i in 0..4 {
///                     tmp[i] = src.cread_with(*offset, ctx);
///                     *offset += size_of::<u8>();
///                 }
///                 tmp
///             },
///             len: {
///                 let res = src.cread_with::<u32>(*offset, Endian::Big);
///                 *offset += size_of::<u32>();
///                 res
///             },
///         }
///     }
/// }
/// ```
///
/// A field type `X` needs `X: FromCtx<Endian>`, and an array's element `From<u8>` besides, for
/// the array's first value (arrays of `i8`, of arrays or of structs need [`Pread`](derive@Pread)).
/// A read that does not fit panics (see [At run time](crate#at-run-time)). Each field advancing
/// by `size_of` is why nested structs with padding and borrowed fields do not belong here (see
/// [IOread and IOwrite go by the size in memory](crate#ioread-and-iowrite-go-by-the-size-in-memory)).
/// Array lengths must be integer literals ("IOread derive with bad array constexpr" otherwise).
///
/// ```
/// use varlo::{Cread, IOread, BE};
///
/// #[derive(Debug, PartialEq, IOread)]
/// struct Sample {
///     time: u16,
///     level: [u8; 2],
/// }
///
/// assert_eq!([0u8, 1, 2, 3].cread_with::<Sample>(0, BE), Sample { time: 1, level: [2, 3] });
/// ```
#[cfg(feature = "derive")]
pub use varlo_derive::IOread;

/// Derives [`IntoCtx`](ctx::IntoCtx) with an [`Endian`] for a struct and a reference to it: its
/// fields are written in order, each at the offset their types' in-memory sizes give.
///
/// For the `Header` of [`Pread`](derive@Pread) it writes, in outline:
///
/// ```text
/// impl<'a> IntoCtx<Endian> for &'a Header {
///     fn into_ctx(self, dst: &mut [u8], ctx: Endian) {
///         let offset = &mut 0;
///         let size = size_of::<u8>();
///         for i in 0..4 {
///             dst.cwrite_with(self.magic[i], *offset, ctx);
///             *offset += size;
///         }
///         dst.cwrite_with(self.len, *offset, Endian::Big);
///         *offset += size_of::<u32>();
///     }
/// }
///
/// impl IntoCtx<Endian> for Header {
///     fn into_ctx(self, dst: &mut [u8], ctx: Endian) {
///         (&self).into_ctx(dst, ctx)
///     }
/// }
/// ```
///
/// Each field is written by value, out of the reference, so a field type `X` needs
/// `X: IntoCtx<Endian> + Copy`. A write that does not fit panics, after writing the fields
/// before it (see [At run time](crate#at-run-time)). Any array length will do.
///
/// ```
/// use varlo::{Cwrite, IOwrite, BE};
///
/// #[derive(IOwrite)]
/// struct Sample {
///     time: u16,
///     level: [u8; 2],
/// }
///
/// let mut bytes = [0u8; 4];
/// bytes.cwrite_with(Sample { time: 1, level: [2, 3] }, 0, BE);
/// assert_eq!(bytes, [0, 1, 2, 3]);
/// ```
#[cfg(feature = "derive")]
pub use varlo_derive::IOwrite;

/// Paths of the core library that derived code names through this crate, so that it does not
/// depend on what the user's crate has in scope under names such as `Result`, `Ok`, `From` or
/// `mem`, nor on its prelude.
///
/// ```
/// assert_eq!(varlo::export::mem::size_of::<u32>(), 4);
/// let ok: varlo::export::result::Result<u8, ()> = Ok(1);
/// assert_eq!(ok, Ok(1));
/// ```
#[doc(hidden)]
pub mod export {
    pub use core::convert;
    pub use core::mem;
    pub use core::result;
}

// The README's examples (its quick start) are compiled and run with the doc tests; the README is
// not the crate's documentation, which is this file's and `guide.md`. `README.md` in the package
// is a link to the workspace's README, which cargo copies into the package, so a packaged crate
// tests the same text.
#[cfg(all(doctest, feature = "derive"))]
#[doc = include_str!("../README.md")]
struct ReadmeExamples;
