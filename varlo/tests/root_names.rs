//! The one import line of the docs is all a user crate needs to derive, read, write and size a
//! struct: each root name brings a derive and a trait, and none of them goes unused.

#![cfg(feature = "derive")]
#![deny(unused_imports)]

use varlo::{Cread, Cwrite, IOread, IOwrite, Pread, Pwrite, SizeWith};

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Header {
    magic: [u8; 2],
    #[varlo(ctx = varlo::BE)]
    len: u16,
    flags: u32,
}

const HEADER: Header = Header {
    magic: *b"VR",
    len: 0x0102,
    flags: 0x0304_0506,
};
const BYTES: [u8; 8] = [b'V', b'R', 1, 2, 6, 5, 4, 3];

#[test]
fn pread_pwrite_and_size_with() {
    assert_eq!(Header::size_with(&varlo::LE), 8);
    assert_eq!(BYTES.pread_with::<Header>(0, varlo::LE), Ok(HEADER));
    let mut buf = [0u8; 8];
    assert_eq!(buf.pwrite_with(&HEADER, 0, varlo::LE), Ok(8));
    assert_eq!(buf, BYTES);
}

#[test]
fn cread_and_cwrite() {
    assert_eq!(BYTES.cread_with::<Header>(0, varlo::LE), HEADER);
    let mut buf = [0u8; 8];
    buf.cwrite_with(HEADER, 0, varlo::LE);
    assert_eq!(buf, BYTES);
}

#[test]
fn the_derived_traits_by_their_root_names() {
    // `IOread` and `IOwrite` name the traits their derives implement, so these calls resolve.
    assert_eq!(Header::from_ctx(&BYTES, varlo::LE), HEADER);
    let mut buf = [0u8; 8];
    HEADER.into_ctx(&mut buf, varlo::LE);
    assert_eq!(buf, BYTES);
}
