//! Read and write binary data in byte slices, by hand or through derives.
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
//!   ([`SizeWith`](ctx::SizeWith)) with a context.
//! - **Byte order.** Numbers are read and written in the order the context names: [`LE`], [`BE`],
//!   [`NETWORK`] (big endian) or [`NATIVE`] (the target's own).
//! - **Two ways to fail.** [`Pread`](trait@Pread) and [`Pwrite`](trait@Pwrite) return a
//!   [`Result`]: a value that does not fit is [`Error::TooBig`], an offset past the end is
//!   [`Error::BadOffset`], and neither panics.
//!   [`Cread`] and [`Cwrite`] have no error path and panic instead, naming the offset, the size
//!   wanted and the length; they suit buffers whose size is known up front.
//! - **Streams.** With the default feature `std`, `Fread` and `Fwrite` read a value from any
//!   `std::io::Read` and write one to any `std::io::Write` (a `File`, a socket), sized by
//!   [`SizeWith`](ctx::SizeWith), with [`std::io::Error`] for their failures.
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
//! # Deriving
//!
//! With the default feature `derive`, the crate's root holds the five derives. Each root name is
//! a trait as well as a derive (they live in different namespaces), so one line brings in all a
//! derived struct needs:
//!
//! ```
//! use varlo::{Cread, Cwrite, IOread, IOwrite, Pread, Pwrite, SizeWith};
//! ```
//!
//! | Root name | The derive implements | The trait of that name | With it in scope |
//! |---|---|---|---|
//! | `Pread` | [`TryFromCtx`](ctx::TryFromCtx) | [`Pread`](trait@Pread), on byte slices | `bytes.pread_with::<S>(offset, ctx)` |
//! | `Pwrite` | [`TryIntoCtx`](ctx::TryIntoCtx), for `&S` and `S` | [`Pwrite`](trait@Pwrite), on byte slices | `bytes.pwrite_with(&s, offset, ctx)` |
//! | `SizeWith` | [`SizeWith`](ctx::SizeWith) | [`ctx::SizeWith`] | `S::size_with(&ctx)` |
//! | `IOread` | [`FromCtx`](ctx::FromCtx) | [`ctx::FromCtx`] | `S::from_ctx(bytes, ctx)` |
//! | `IOwrite` | [`IntoCtx`](ctx::IntoCtx), for `&S` and `S` | [`ctx::IntoCtx`] | `s.into_ctx(bytes, ctx)` |
//!
//! `Pread` and `Pwrite` bring the extension traits that a derived struct is read and written
//! through, not the traits the derives implement, because those are what a caller uses. Structs
//! derived with `IOread` and `IOwrite` are read and written at an offset through [`Cread`] and
//! [`Cwrite`], which keep their own names.
//!
//! Every derived impl takes an [`Endian`] and hands it on to each field; the fields are read and
//! written in declaration order, one after the other: `Pread` with `gread_with`, failing on the
//! first error; `Pwrite` with `gwrite_with`; `SizeWith` as the sum of the fields' sizes; `IOread`
//! and `IOwrite` with `cread_with` and `cwrite_with`, each field advancing the offset by its type's
//! `size_of`.
//!
#![cfg_attr(feature = "derive", doc = "```")]
#![cfg_attr(not(feature = "derive"), doc = "```ignore")]
//! use varlo::{Pread, Pwrite, SizeWith, BE};
//!
//! #[derive(Debug, PartialEq, Pread, Pwrite, SizeWith)]
//! struct Header {
//!     magic: [u8; 4],
//!     version: u16,
//!     flags: u16,
//!     len: u32,
//! }
//!
//! let header = Header { magic: *b"VRLO", version: 1, flags: 0x8000, len: 12 };
//! let mut buf = [0u8; 12];
//! assert_eq!(Header::size_with(&BE), 12);
//! assert_eq!(buf.pwrite_with(&header, 0, BE)?, 12);
//! assert_eq!(&buf[4..8], [0, 1, 0x80, 0]);
//! assert_eq!(buf.pread_with::<Header>(0, BE)?, header);
//! assert!(buf[..10].pread_with::<Header>(0, BE).is_err());
//! # Ok::<(), varlo::Error>(())
//! ```
//!
//! A field can name its own context with `#[varlo(ctx = ...)]`; the expression may use `ctx`,
//! the struct's context. To borrow from the input, name the lifetime `'a`: a struct with a
//! `&'a [u8]` or `&'a str` field is read without copying, the field's context being its length.
//!
#![cfg_attr(feature = "derive", doc = "```")]
#![cfg_attr(not(feature = "derive"), doc = "```ignore")]
//! use varlo::{Pread, Pwrite, LE};
//!
//! #[derive(Debug, PartialEq, Pread, Pwrite)]
//! struct Packet<'a> {
//!     kind: u8,
//!     #[varlo(ctx = 3)]
//!     payload: &'a [u8],
//! }
//!
//! let bytes = [9u8, b'a', b'b', b'c', 0xff];
//! let packet: Packet = bytes.pread_with(0, LE)?;
//! assert_eq!(packet, Packet { kind: 9, payload: b"abc" });
//! assert!(std::ptr::eq(packet.payload.as_ptr(), &bytes[1]));
//!
//! let mut out = [0u8; 4];
//! assert_eq!(out.pwrite_with(&packet, 0, LE)?, 4);
//! assert_eq!(out, bytes[..4]);
//! # Ok::<(), varlo::Error>(())
//! ```
//!
//! `IOread` and `IOwrite` work without an error path: a field of type `T` takes
//! `size_of::<T>()` bytes, and a read or write that does not fit panics.
//!
#![cfg_attr(feature = "derive", doc = "```")]
#![cfg_attr(not(feature = "derive"), doc = "```ignore")]
//! use varlo::{Cread, Cwrite, IOread, IOwrite, LE};
//!
//! #[derive(Debug, PartialEq, Clone, Copy, IOread, IOwrite)]
//! struct Sample {
//!     time: u32,
//!     levels: [u16; 2],
//! }
//!
//! let sample = Sample { time: 1, levels: [2, 3] };
//! let mut buf = [0u8; 8];
//! buf.cwrite_with(sample, 0, LE);
//! assert_eq!(buf, [1, 0, 0, 0, 2, 0, 3, 0]);
//! assert_eq!(buf.cread_with::<Sample>(0, LE), sample);
//! ```
//!
//! Writing by hand what a derive would write is the way to go for anything the derives do not
//! cover, such as a length stored before the data; see [`TryFromCtx`](ctx::TryFromCtx).
//!
//! # Features
//!
//! The crate is `#![no_std]`. `derive` (default) brings the five derives; `std` (default) brings
//! `std::error::Error` for [`Error`] and the stream traits `Fread` and `Fwrite`, and implies
//! `alloc`, which brings `Error::Custom` and the heap buffer that large arrays are read through.
//! A `#![no_std]` crate depends on `varlo` with `default-features = false, features = ["derive"]`.
//!
//! # Limits
//!
//! What the derives refuse or do differently from what one might expect (the README of the
//! repository lists the same, with the messages each one gives):
//!
#![doc = include_str!("limits.md")]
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

/// Derives [`TryIntoCtx`](ctx::TryIntoCtx) with an [`Endian`] for a struct and a reference to it:
/// its fields are written in declaration order.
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
/// depend on what the user's crate has in scope under names such as `Result`, `Ok`, `From`,
/// `usize` or `mem`, nor on its prelude.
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
    pub use core::primitive;
    pub use core::result;
}

#[cfg(test)]
mod tests {
    use std::vec::Vec;

    /// The limits on the crate page are the README's, word for word: after a change to the
    /// README's "Limits worth knowing", copy the section's text into `src/limits.md`.
    #[test]
    fn the_limits_are_the_readmes() {
        let readme = include_str!("../README.md");
        let heading = "### Limits worth knowing\n";
        let start = readme
            .find(heading)
            .expect("the README has the limits section")
            + heading.len();
        let end = readme[start..]
            .find("\n### ")
            .map_or(readme.len(), |end| start + end);
        fn words(text: &str) -> Vec<&str> {
            text.split_whitespace().collect()
        }
        assert_eq!(
            words(&readme[start..end]),
            words(include_str!("limits.md")),
            "src/limits.md must hold the text of the README's \"Limits worth knowing\""
        );
    }
}

// The README's examples are compiled and run with the doc tests. `README.md` in the package is
// a link to the workspace's README, which cargo copies into the package, so a packaged crate
// tests the same text.
#[cfg(all(doctest, feature = "derive"))]
#[doc = include_str!("../README.md")]
struct ReadmeExamples;
