//! Packed structs: their fields may be unaligned, so the derived code reads each one by value
//! before it takes a reference or indexes an array, and all five derives compile and move the
//! right bytes.

#![cfg(feature = "derive")]

mod common;

use common::{check_pread_pwrite, check_stream, swapped};
use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

/// The first fields of an ELF64 file header, packed as a C header declares it.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
#[repr(C, packed)]
struct ElfHeader {
    ident: [u8; 16],
    kind: u16,
    machine: u16,
    version: u32,
    entry: u64,
    phoff: u64,
    flags: u32,
    phnum: u16,
}

/// A byte, then an array of wider numbers at an odd offset; `repr` without `C`, as the derives
/// must read that form too.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
#[allow(clippy::repr_packed_without_abi)]
#[repr(packed(1))]
struct Samples {
    tag: u8,
    values: [u16; 3],
}

#[test]
fn a_packed_header_reads_and_writes_with_every_derive() {
    let header = ElfHeader {
        ident: *b"\x7fELF\x02\x01\x01\0\0\0\0\0\0\0\0\0",
        kind: 2,
        machine: 0x3e,
        version: 1,
        entry: 0x0040_1000,
        phoff: 64,
        flags: 0,
        phnum: 9,
    };
    let mut le = b"\x7fELF\x02\x01\x01\0\0\0\0\0\0\0\0\0".to_vec();
    le.extend_from_slice(&[2, 0, 0x3e, 0, 1, 0, 0, 0]);
    le.extend_from_slice(&0x0040_1000u64.to_le_bytes());
    le.extend_from_slice(&64u64.to_le_bytes());
    le.extend_from_slice(&[0, 0, 0, 0, 9, 0]);
    let widths = [[1; 16].as_slice(), &[2, 2, 4, 8, 8, 4, 2]].concat();
    let be = swapped(&le, &widths);
    assert_eq!(std::mem::size_of::<ElfHeader>(), 46);
    for (bytes, ctx) in [(&le, LE), (&be, BE)] {
        assert_eq!(ElfHeader::size_with(&ctx), 46);
        check_pread_pwrite(&header, bytes, ctx);
        check_stream(header, bytes, ctx);
    }
}

#[test]
fn a_packed_array_reads_and_writes_with_every_derive() {
    let samples = Samples {
        tag: 7,
        values: [1, 2, 0x0304],
    };
    let le = [7, 1, 0, 2, 0, 4, 3];
    let be = [7, 0, 1, 0, 2, 3, 4];
    assert_eq!(std::mem::size_of::<Samples>(), 7);
    for (bytes, ctx) in [(le, LE), (be, BE)] {
        assert_eq!(Samples::size_with(&ctx), 7);
        check_pread_pwrite(&samples, &bytes, ctx);
        check_stream(samples, &bytes, ctx);
    }
}
