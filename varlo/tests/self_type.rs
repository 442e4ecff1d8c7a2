//! `Self` in a declaration means the struct in every derive, also in the impls that Pwrite and
//! IOwrite write for a reference to it, where the impl's own `Self` is the reference: in a field's
//! type, an array's element type and a `ctx` expression.

#![cfg(feature = "derive")]

mod common;

use common::{check_pread_pwrite, check_stream};
use varlo::{Endian, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

pub trait Wire {
    type Word;
}

/// Six bytes: a word in big endian, then two in the caller's order.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Header {
    #[varlo(ctx = Self::ORDER)]
    len: <Self as Wire>::Word,
    pair: [<Self as Wire>::Word; 2],
}

impl Header {
    const ORDER: Endian = BE;
}

impl Wire for Header {
    type Word = u16;
}

/// The same with a type parameter, so that `Self` stands for the struct with its arguments.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Tagged<T> {
    #[varlo(ctx = Self::ORDER)]
    tag: u16,
    #[varlo(ctx = Self::ORDER)]
    values: [T; 2],
}

impl<T> Tagged<T> {
    const ORDER: Endian = BE;
}

#[test]
fn self_means_the_struct_in_every_derive() {
    let header = Header {
        len: 0x0102,
        pair: [0x0304, 0x0506],
    };
    let tagged = Tagged::<u16> {
        tag: 0x0102,
        values: [0x0304, 0x0506],
    };
    for (bytes, ctx) in [([1, 2, 4, 3, 6, 5], LE), ([1, 2, 3, 4, 5, 6], BE)] {
        assert_eq!(Header::size_with(&ctx), 6);
        check_pread_pwrite(&header, &bytes, ctx);
        check_stream(header, &bytes, ctx);
    }
    let bytes = [1, 2, 3, 4, 5, 6];
    for ctx in [LE, BE] {
        assert_eq!(Tagged::<u16>::size_with(&ctx), 6);
        check_pread_pwrite(&tagged, &bytes, ctx);
        check_stream(tagged, &bytes, ctx);
    }
}
