//! Raw identifiers name what the plain ones do, to rustc and so to the derives: `#[r#varlo(..)]` is
//! the helper attribute, `r#ctx` its item, and `#[r#repr(r#packed)]` packs the struct.

#![cfg(feature = "derive")]

mod common;

use common::{check_pread_pwrite, check_stream};
use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

/// The first two fields in big endian whatever the caller's order, the third in the caller's.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Raw {
    #[r#varlo(ctx = BE)]
    a: u16,
    #[varlo(r#ctx = BE)]
    b: u16,
    c: u16,
}

/// Unaligned fields, which the derived code must copy out before it takes a reference.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
#[r#repr(C, r#packed)]
struct RawPacked {
    tag: u8,
    #[r#varlo(ctx = BE)]
    values: [u16; 2],
    last: u32,
}

#[test]
fn raw_helper_attributes_give_their_contexts() {
    let value = Raw {
        a: 0x0102,
        b: 0x0304,
        c: 0x0506,
    };
    for (bytes, ctx) in [([1, 2, 3, 4, 6, 5], LE), ([1, 2, 3, 4, 5, 6], BE)] {
        assert_eq!(Raw::size_with(&ctx), 6);
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream(value, &bytes, ctx);
    }
}

#[test]
fn a_raw_repr_packs_the_struct_for_every_derive() {
    let value = RawPacked {
        tag: 9,
        values: [0x0102, 0x0304],
        last: 0x0506_0708,
    };
    assert_eq!(std::mem::size_of::<RawPacked>(), 9);
    for (bytes, ctx) in [
        ([9, 1, 2, 3, 4, 8, 7, 6, 5], LE),
        ([9, 1, 2, 3, 4, 5, 6, 7, 8], BE),
    ] {
        assert_eq!(RawPacked::size_with(&ctx), 9);
        check_pread_pwrite(&value, &bytes, ctx);
        check_stream(value, &bytes, ctx);
    }
}
