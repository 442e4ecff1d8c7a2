//! The stream derives IOread and IOwrite on real bytes, and all five derives on one struct.

#![cfg(feature = "derive")]
// Pwrite writes a zero-length array with an empty loop, `0..0usize`, which this lint reports.
#![allow(clippy::reversed_empty_ranges)]

mod common;

use common::{check_pread_pwrite, check_stream, UNTOUCHED};
use varlo::ctx::FromCtx;
use varlo::{Cread, Cwrite, Endian, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

#[derive(Debug, PartialEq, Clone, Copy, IOread, IOwrite)]
struct Record {
    kind: u16,
    #[varlo(ctx = Endian::Big)]
    len: u32,
    data: [u8; 4],
    #[varlo(ctx = if ctx.is_big() { LE } else { BE })]
    words: [u16; 2],
    level: i8,
    rest: [u8; 1],
}

#[derive(Debug, PartialEq, Clone, Copy, varlo_derive::IOread, varlo_derive::IOwrite)]
struct Tuple(u32, [i16; 2]);

#[derive(Debug, PartialEq, Clone, Copy, IOread, IOwrite)]
struct EmptyNamed {}

#[derive(Debug, PartialEq, Clone, Copy, IOread, IOwrite)]
struct EmptyTuple();

/// Three bytes in the buffer, four in memory.
#[derive(Debug, PartialEq, Clone, Copy, IOread, IOwrite)]
struct Padded {
    a: u8,
    b: u16,
}

#[derive(Debug, PartialEq, Clone, Copy, IOread, IOwrite)]
struct Outer {
    head: Tuple,
    padded: Padded,
    empty: EmptyNamed,
    tail: u16,
}

const RECORD: Record = Record {
    kind: 0x0102,
    len: 0x0304_0506,
    data: *b"data",
    words: [0x0708, 0x090a],
    level: -2,
    rest: [9],
};

#[test]
fn stream_round_trips_in_both_orders() {
    let record_le = *b"\x02\x01\x03\x04\x05\x06data\x07\x08\x09\x0a\xfe\x09";
    let record_be = *b"\x01\x02\x03\x04\x05\x06data\x08\x07\x0a\x09\xfe\x09";
    check_stream(RECORD, &record_le, LE);
    check_stream(RECORD, &record_be, BE);

    let tuple = Tuple(0x0102_0304, [-1, 2]);
    check_stream(tuple, &[4, 3, 2, 1, 0xff, 0xff, 2, 0], LE);
    check_stream(tuple, &[1, 2, 3, 4, 0xff, 0xff, 0, 2], BE);

    check_stream(EmptyNamed {}, &[], LE);
    check_stream(EmptyTuple(), &[], BE);
}

#[test]
fn nested_structs_take_their_in_memory_size() {
    // After `padded` the offset moves on by its in-memory size, past a byte nothing writes.
    assert_eq!(std::mem::size_of::<Padded>(), 4);
    let value = Outer {
        head: Tuple(0x0102_0304, [-1, 2]),
        padded: Padded { a: 5, b: 0x0607 },
        empty: EmptyNamed {},
        tail: 0x0809,
    };
    let mut bytes = vec![4, 3, 2, 1, 0xff, 0xff, 2, 0, 5, 7, 6, UNTOUCHED, 9, 8];
    bytes.resize(std::mem::size_of::<Outer>(), UNTOUCHED);
    check_stream(value, &bytes, LE);
}

/// Eight bytes in memory, seven in the buffer: `size_of` 24 with fields of 21 bytes.
#[derive(Debug, PartialEq, Clone, Copy, IOread, IOwrite)]
struct Loose {
    a: u64,
    b: [u16; 4],
    c: u32,
    d: u8,
}

const LOOSE: Loose = Loose {
    a: 0x0102_0304_0506_0708,
    b: [0x090a, 0x0b0c, 0x0d0e, 0x0f10],
    c: 0x1112_1314,
    d: 0x15,
};

#[test]
// Writing through a reference is what is tested.
#[allow(clippy::needless_borrows_for_generic_args)]
fn streams_check_only_the_bytes_they_touch() {
    assert_eq!(std::mem::size_of::<Loose>(), 24);
    let bytes: Vec<u8> = (1..=0x15).collect();
    assert_eq!(bytes.len(), 21);
    // A struct with padding reads from and writes to a buffer as long as its fields, by value and
    // through a reference alike, at the end of a longer buffer too.
    check_stream(LOOSE, &bytes, BE);
    let mut longer = vec![UNTOUCHED; 3];
    longer.extend_from_slice(&bytes);
    assert_eq!(longer.cread_with::<Loose>(3, BE), LOOSE);
    let mut out = vec![UNTOUCHED; 24];
    out.cwrite_with(&LOOSE, 3, BE);
    assert_eq!(out, longer);

    // A small struct through a reference: the check is the struct's bytes, not a pointer's.
    let mut two = [0u8; 2];
    two.cwrite_with(&Small(1, 2), 0, LE);
    assert_eq!(two, [1, 2]);
    assert_eq!(two.cread_with::<Small>(0, LE), Small(1, 2));
}

/// The panic message of `f`, which must panic.
fn panic_message(f: impl FnOnce()) -> String {
    let payload = std::panic::catch_unwind(std::panic::AssertUnwindSafe(f)).unwrap_err();
    match payload.downcast::<String>() {
        Ok(text) => *text,
        Err(payload) => payload.downcast_ref::<&str>().unwrap().to_string(),
    }
}

/// A case of a stream panic: what is done, the call, and the message it panics with.
type PanicCase<'a> = (&'a str, &'a dyn Fn(&mut [u8]), &'a str);

#[test]
#[allow(clippy::needless_borrows_for_generic_args)]
fn stream_panics_name_what_does_not_fit() {
    let bytes = [0u8; 25];
    let mut out = [UNTOUCHED; 25];
    let cases: [PanicCase; 9] = [
        // The field that does not fit, at its offset within the struct's bytes.
        (
            "read one byte short",
            &|_| {
                let _: Loose = bytes[..20].cread_with(0, LE);
            },
            "cread_with: offset 20 + 1 bytes wanted exceeds length 20",
        ),
        (
            "read at an offset",
            &|_| {
                let _: Loose = bytes.cread_with(5, LE);
            },
            "cread_with: offset 20 + 1 bytes wanted exceeds length 20",
        ),
        (
            "read an array element",
            &|_| {
                let _: Loose = bytes[..13].cread_with(0, LE);
            },
            "cread_with: offset 12 + 2 bytes wanted exceeds length 13",
        ),
        (
            "read directly",
            &|_| {
                let _: Tuple = Tuple::from_ctx(&bytes[..5], LE);
            },
            "cread_with: offset 4 + 2 bytes wanted exceeds length 5",
        ),
        (
            "read past the end",
            &|_| {
                let _: Loose = bytes.cread_with(26, LE);
            },
            "cread_with: offset 26 exceeds length 25",
        ),
        (
            "write one byte short",
            &|out| out[..20].cwrite_with(LOOSE, 0, LE),
            "cwrite_with: offset 20 + 1 bytes wanted exceeds length 20",
        ),
        (
            "write through a reference",
            &|out| out.cwrite_with(&LOOSE, 5, LE),
            "cwrite_with: offset 20 + 1 bytes wanted exceeds length 20",
        ),
        (
            "write past the end",
            &|out| out.cwrite_with(Tuple(1, [2, 3]), 26, LE),
            "cwrite_with: offset 26 exceeds length 25",
        ),
        (
            "write a number",
            &|out| out.cwrite_with(1u64, 20, LE),
            "cwrite_with: offset 20 + 8 bytes wanted exceeds length 25",
        ),
    ];
    for (what, f, message) in cases {
        out.fill(UNTOUCHED);
        assert_eq!(panic_message(|| f(&mut out)), message, "{what}");
    }
    // A struct writes its leading fields before the one that does not fit; a number writes nothing.
    out.fill(UNTOUCHED);
    let _ = panic_message(|| out[..20].cwrite_with(LOOSE, 0, LE));
    assert_eq!(
        out[..20],
        [8, 7, 6, 5, 4, 3, 2, 1, 10, 9, 12, 11, 14, 13, 16, 15, 20, 19, 18, 17]
    );
    assert!(out[20..].iter().all(|&b| b == UNTOUCHED));
}

/// Numbers and arrays behind references, written as the values are.
#[derive(Debug, PartialEq, Clone, Copy, Pwrite, SizeWith, IOwrite)]
struct Rec<'a> {
    tag: u16,
    r: &'a u32,
    levels: &'a [u16; 2],
}

#[test]
#[allow(clippy::needless_borrows_for_generic_args)]
fn references_to_numbers_and_arrays_write_as_the_values() {
    let (r, levels) = (0x0102_0304, [0x0506, 0x0708]);
    let rec = Rec {
        tag: 0x090a,
        r: &r,
        levels: &levels,
    };
    let be = [9, 10, 1, 2, 3, 4, 5, 6, 7, 8];
    assert_eq!(Rec::size_with(&BE), be.len());
    common::check_write(rec, &be, BE);

    // The stream derive advances past a reference by the reference's own size: 2 + 8 bytes to
    // `levels`, which the writes of the values leave untouched, and no more than its 4 bytes after.
    let mut out = [UNTOUCHED; 14];
    out.cwrite_with(rec, 0, BE);
    let mut want = [UNTOUCHED; 14];
    want[..6].copy_from_slice(&be[..6]);
    want[10..].copy_from_slice(&be[6..]);
    assert_eq!(out, want);
    out.fill(UNTOUCHED);
    out.cwrite_with(&rec, 0, BE);
    assert_eq!(out, want);
    assert_eq!(
        panic_message(|| [0u8; 13].cwrite_with(rec, 0, BE)),
        "cwrite_with: offset 10 + 4 bytes wanted exceeds length 13"
    );
}

/// Every derive on one struct, whose own helper attributes are no field's context, even a
/// malformed one.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
#[varlo(ctx = 1)]
#[varlo(size)]
struct Every {
    a: u8,
    #[varlo(ctx = Endian::Big)]
    b: u16,
    c: [u16; 2],
    d: u32,
    e: [u8; 0],
    f: Small,
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Small(u8, u8);

#[test]
fn every_pair_of_derives_round_trips() {
    let value = Every {
        a: 1,
        b: 0x0203,
        c: [0x0405, 0x0607],
        d: 0x0809_0a0b,
        e: [],
        f: Small(12, 13),
    };
    let le = [1, 2, 3, 5, 4, 7, 6, 0x0b, 0x0a, 9, 8, 12, 13];
    let be = [1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0a, 0x0b, 12, 13];
    for (ctx, bytes) in [(LE, &le), (BE, &be)] {
        assert_eq!(Every::size_with(&ctx), bytes.len());
        check_pread_pwrite(&value, bytes, ctx);
        // The stream derives advance by each field's in-memory size, the same here.
        let mut padded = bytes.to_vec();
        padded.resize(std::mem::size_of::<Every>(), UNTOUCHED);
        check_stream(value, &padded, ctx);
    }
}

/// Fields named like the locals of the generated methods.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Locals {
    offset: u8,
    src: u8,
    dst: u8,
    data: u8,
    #[varlo(ctx = ctx)]
    ctx: [u8; 2],
    size: [u16; 2],
    i: u16,
    res: u16,
}

#[test]
fn field_names_do_not_clash_with_generated_locals() {
    let value = Locals {
        offset: 1,
        src: 2,
        dst: 3,
        data: 4,
        ctx: [5, 6],
        size: [0x0708, 0x090a],
        i: 0x0b0c,
        res: 0x0d0e,
    };
    let bytes = [1, 2, 3, 4, 5, 6, 8, 7, 0x0a, 9, 0x0c, 0x0b, 0x0e, 0x0d];
    assert_eq!(Locals::size_with(&LE), bytes.len());
    check_pread_pwrite(&value, &bytes, LE);
    check_stream(value, &bytes, LE);
}
