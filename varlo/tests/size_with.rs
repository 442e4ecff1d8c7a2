//! The SizeWith derive states what Pwrite writes, and array lengths in every literal form mean
//! the same to all the derives that read them.

#![cfg(feature = "derive")]
// Pwrite writes a zero-length array with an empty loop, `0..0usize`, which this lint reports.
#![allow(clippy::reversed_empty_ranges)]

mod common;

use common::{check_pread_pwrite, UNTOUCHED};
use varlo::{Cread, Cwrite, Endian, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

/// One array per way of writing its length.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Lengths {
    four: [u8; 4],
    hex: [u8; 0x10],
    suffixed: [u16; 16usize],
    separated: [u8; 1_0],
    none: [u32; 0],
    binary: [i16; 0b11],
}

/// Arrays of arrays, of derived structs and an empty array of arrays.
#[derive(Debug, PartialEq, Clone, Pread, Pwrite, SizeWith, IOwrite)]
struct Nested {
    grid: [[u8; 2]; 3],
    wide: [[u16; 2]; 0x2],
    empty: [[u32; 4]; 0],
    records: [Small; 2],
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Small(u8, #[varlo(ctx = Endian::Big)] u16);

#[derive(SizeWith)]
struct EmptyNamed {}

#[derive(SizeWith)]
struct EmptyTuple();

/// The counting bytes 1, 2, 3, ... as a `Lengths` read in `ctx`.
fn lengths(ctx: Endian) -> Lengths {
    let bytes: Vec<u8> = (1..=68).collect();
    let word = |i: usize| {
        let pair = [bytes[i], bytes[i + 1]];
        if ctx.is_big() {
            u16::from_be_bytes(pair)
        } else {
            u16::from_le_bytes(pair)
        }
    };
    Lengths {
        four: [1, 2, 3, 4],
        hex: std::array::from_fn(|i| 5 + i as u8),
        suffixed: std::array::from_fn(|i| word(20 + 2 * i)),
        separated: std::array::from_fn(|i| 53 + i as u8),
        none: [],
        binary: std::array::from_fn(|i| word(62 + 2 * i) as i16),
    }
}

#[test]
fn every_length_literal_counts_its_elements() {
    let bytes: Vec<u8> = (1..=68).collect();
    for ctx in [LE, BE] {
        assert_eq!(Lengths::size_with(&ctx), 68);
        check_pread_pwrite(&lengths(ctx), &bytes, ctx);
        assert_eq!(bytes.cread_with::<Lengths>(0, ctx), lengths(ctx));
        let mut out = vec![UNTOUCHED; std::mem::size_of::<Lengths>()];
        out.cwrite_with(lengths(ctx), 0, ctx);
        assert_eq!(out, bytes);
    }
}

#[test]
fn nested_arrays_are_sized_and_written_whole() {
    let small = |a| Small(a, 0x0102);
    let value = Nested {
        grid: [[1, 2], [3, 4], [5, 6]],
        wide: [[7, 8], [9, 10]],
        empty: [],
        records: [small(11), small(12)],
    };
    let le = [
        1, 2, 3, 4, 5, 6, 7, 0, 8, 0, 9, 0, 10, 0, 11, 1, 2, 12, 1, 2,
    ];
    let be = [
        1, 2, 3, 4, 5, 6, 0, 7, 0, 8, 0, 9, 0, 10, 11, 1, 2, 12, 1, 2,
    ];
    for (ctx, bytes) in [(LE, &le), (BE, &be)] {
        assert_eq!(Nested::size_with(&ctx), 20);
        check_pread_pwrite(&value, bytes, ctx);
    }
    // IOwrite places each element at its in-memory size, which for `Small` has padding.
    let mut out = vec![UNTOUCHED; std::mem::size_of::<Nested>()];
    out.cwrite_with(value, 0, LE);
    assert_eq!(&out[..14], &le[..14]);
    assert_eq!(&out[14..21], [11, 1, 2, UNTOUCHED, 12, 1, 2]);
    assert!(out[21..].iter().all(|&b| b == UNTOUCHED));
}

#[test]
fn sizes_add_up_over_fields_and_contexts() {
    #[derive(SizeWith)]
    #[allow(dead_code)]
    struct Mixed {
        a: u8,
        #[varlo(ctx = Endian::Big)]
        b: u64,
        #[varlo(ctx = if ctx.is_big() { varlo::LE } else { varlo::BE })]
        c: [u16; 3],
        d: Small,
        e: [Small; 2],
        f: EmptyTuple,
        g: &'static [u8; 5],
    }
    let cases = [
        (EmptyNamed::size_with(&LE), 0),
        (EmptyTuple::size_with(&BE), 0),
        (Small::size_with(&LE), 3),
        (Mixed::size_with(&LE), [1, 8, 6, 3, 6, 0, 5].iter().sum()),
        (Mixed::size_with(&BE), 29),
    ];
    for (i, (got, want)) in cases.into_iter().enumerate() {
        assert_eq!(got, want, "case {i}");
    }
}
