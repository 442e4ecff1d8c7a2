//! The Pwrite derive on real bytes: what Pread reads, Pwrite writes back, by reference and by
//! value, and a buffer that is too short is an error that writes nothing past its end.

#![cfg(feature = "derive")]
// Writing through a reference is one of the two write paths under test.
#![allow(clippy::needless_borrows_for_generic_args)]

mod common;

use common::{check_pread_pwrite, check_read, check_write, UNTOUCHED};
use varlo::{Endian, Error, Pread, Pwrite, SizeWith, BE, LE};

#[derive(Debug, PartialEq, Clone, varlo::Pread, varlo::Pwrite)]
struct Header {
    magic: [u8; 4],
    version: u16,
    #[varlo(ctx = Endian::Big)]
    len: u32,
    #[varlo(ctx = if ctx.is_big() { LE } else { BE })]
    flags: u16,
    words: [u16; 2],
}

#[derive(Debug, PartialEq, Clone, varlo_derive::Pread, varlo_derive::Pwrite)]
struct Tuple(i32, #[varlo(ctx = LE)] u16, [i8; 3]);

#[derive(Debug, PartialEq, Clone, Pread, Pwrite)]
struct EmptyNamed {}

#[derive(Debug, PartialEq, Clone, Pread, Pwrite)]
struct EmptyTuple();

#[derive(Debug, PartialEq, Clone, Pread, Pwrite)]
struct Nested {
    head: Tuple,
    pair: [Header; 2],
    empty: EmptyTuple,
}

fn header(version: u16) -> Header {
    Header {
        magic: *b"VRLO",
        version,
        len: 0x0102_0304,
        flags: 0x0a0b,
        words: [0x1122, 0x3344],
    }
}

#[test]
fn what_is_read_is_written_back_in_both_orders() {
    let header_le = *b"VRLO\x01\x00\x01\x02\x03\x04\x0a\x0b\x22\x11\x44\x33";
    let header_be = *b"VRLO\x00\x01\x01\x02\x03\x04\x0b\x0a\x11\x22\x33\x44";
    check_pread_pwrite(&header(1), &header_le, LE);
    check_pread_pwrite(&header(1), &header_be, BE);

    let tuple = Tuple(-2, 0x0102, [-1, 0, 1]);
    check_pread_pwrite(&tuple, &[0xfe, 0xff, 0xff, 0xff, 2, 1, 0xff, 0, 1], LE);
    check_pread_pwrite(&tuple, &[0xff, 0xff, 0xff, 0xfe, 2, 1, 0xff, 0, 1], BE);

    let mut nested = vec![0xfe, 0xff, 0xff, 0xff, 2, 1, 0xff, 0, 1];
    nested.extend(header_le);
    nested.extend(header_le);
    let second_version = nested.len() - 12;
    nested[second_version] = 2;
    let value = Nested {
        head: tuple,
        pair: [header(1), header(2)],
        empty: EmptyTuple(),
    };
    check_pread_pwrite(&value, &nested, LE);
}

/// Into every short buffer a write fails at the first field that does not fit, with that field's
/// size, the bytes left for it and its offset, having written the fields before it. `Header` takes 16 bytes,
/// as much as in memory; its array fields are written element by element.
#[test]
fn short_buffers_fail_at_the_field_that_does_not_fit() {
    let bytes = *b"VRLO\x00\x01\x01\x02\x03\x04\x0b\x0a\x11\x22\x33\x44";
    let fields = [0, 1, 2, 3, 4, 6, 10, 12, 14, 16];
    for len in 0..16 {
        let i = fields.iter().rposition(|&at| at <= len).unwrap();
        let (at, size) = (fields[i], fields[i + 1] - fields[i]);
        let want = Err(Error::TooBig {
            size,
            len: len - at,
            offset: at,
        });
        let mut by_ref = [UNTOUCHED; 16];
        assert_eq!(by_ref[..len].pwrite_with(&header(1), 0, BE), want, "{len}");
        let mut by_value = [UNTOUCHED; 16];
        let offset = &mut 0;
        assert_eq!(by_value[..len].gwrite_with(header(1), offset, BE), want);
        assert_eq!(*offset, 0, "offset after {len} bytes");
        for out in [by_ref, by_value] {
            assert_eq!(out[..at], bytes[..at], "written before {len}");
            assert!(out[at..].iter().all(|&b| b == UNTOUCHED), "{out:?}");
        }
    }
    let mut out = [0u8; 16];
    assert_eq!(out.pwrite_with(&header(1), 0, BE), Ok(16));
    assert_eq!(out, bytes);
}

/// A write into a short buffer says where in the buffer the field that does not fit starts,
/// through the nested struct and the array of structs; array fields are written element by
/// element, so their elements fail one by one.
#[test]
fn errors_say_where_in_the_outer_buffer() {
    let mut starts = vec![0, 4, 6, 7, 8]; // head: i32, u16, then [i8; 3]
    for base in [9, 25] {
        // pair[i]: magic [u8; 4], version, len, flags, words [u16; 2]
        starts.extend([0, 1, 2, 3, 4, 6, 10, 12, 14].map(|at| base + at));
    }
    starts.push(41);
    let value = Nested {
        head: Tuple(1, 2, [3, 4, 5]),
        pair: [header(1), header(2)],
        empty: EmptyTuple(),
    };
    for len in 0..41 {
        let i = starts.iter().rposition(|&at| at <= len).unwrap();
        let (at, size) = (starts[i], starts[i + 1] - starts[i]);
        let mut out = [UNTOUCHED; 2 + 41];
        let offset = &mut 2;
        let err = out[..2 + len].gwrite_with(&value, offset, LE).unwrap_err();
        let want = Error::TooBig {
            size,
            len: len - at,
            offset: 2 + at,
        };
        assert_eq!((err.offset(), &err), (2 + at, &want), "{len} bytes");
        assert_eq!(*offset, 2);
    }
    let mut out = [0u8; 20];
    assert_eq!(
        out.pwrite_with(value, 0, LE).unwrap_err().to_string(),
        "type is too big (2) for the bytes left (1) at offset 19"
    );
}

#[test]
fn empty_structs_write_nothing() {
    for ctx in [LE, BE] {
        check_pread_pwrite(&EmptyNamed {}, &[], ctx);
        check_pread_pwrite(&EmptyTuple(), &[], ctx);
    }
    let mut out = [UNTOUCHED; 2];
    assert_eq!(out.pwrite_with(&EmptyNamed {}, 2, LE), Ok(0));
    assert_eq!(
        out.pwrite_with(EmptyTuple(), 3, LE),
        Err(Error::BadOffset(3))
    );
    assert_eq!(out, [UNTOUCHED; 2]);
}

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
struct Packet<'a> {
    len: u16,
    #[varlo(ctx = 3)]
    payload: &'a [u8],
}

#[test]
fn a_packet_reads_zero_copy_and_writes_back_by_reference_and_by_value() {
    let input = [3, 0, b'a', b'b', b'c', 0xff];
    let packet: Packet = input.pread_with(0, LE).unwrap();
    assert_eq!(
        packet,
        Packet {
            len: 3,
            payload: b"abc"
        }
    );
    assert!(std::ptr::eq(packet.payload.as_ptr(), &input[2]));
    assert_eq!(Packet::size_with(&LE), 5);
    check_read(&packet, &input[..5], LE);
    // The slice is written whole with the unit context, whatever its read context says.
    check_write(&packet, &input[..5], LE);
    check_write(packet, &input[..5], LE);
    check_write(
        Packet {
            len: 0x0102,
            payload: b"hello",
        },
        b"\x01\x02hello",
        BE,
    );
}

/// Text read with a length context is written back with it, and must be that long.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
struct Label<'a> {
    id: u8,
    #[varlo(ctx = 3)]
    name: &'a str,
}

#[test]
fn text_round_trips_at_its_context_length() {
    let input = *b"\x07h\xc3\xa9";
    let label = Label { id: 7, name: "hé" };
    assert_eq!(Label::size_with(&BE), 4);
    check_pread_pwrite(&label, &input, LE);
    let mut out = [0u8; 8];
    let long = Label {
        id: 7,
        name: "hello",
    };
    assert_eq!(
        out.pwrite_with(long, 0, LE),
        Err(Error::BadInput {
            size: 3,
            msg: "length differs from the context",
            offset: 1
        })
    );
}

/// Fields only written: references, written through without a copy of the referenced value.
#[derive(Clone, Copy, Pwrite)]
struct Refs<'a> {
    tag: &'a [u8; 4],
    #[varlo(ctx = Endian::Big)]
    number: &'a u32,
    text: &'a str,
    small: &'a u16,
}

#[test]
fn references_are_written_through() {
    let value = Refs {
        tag: b"RIFF",
        number: &0x0102_0304,
        text: "hé",
        small: &0x0506,
    };
    check_write(&value, b"RIFF\x01\x02\x03\x04h\xc3\xa9\x06\x05", LE);
    check_write(value, b"RIFF\x01\x02\x03\x04h\xc3\xa9\x05\x06", BE);
}

#[test]
fn a_struct_without_type_parameters_is_written_by_value_without_being_copy() {
    #[derive(Pwrite)]
    struct Owned {
        a: u16,
        b: [u8; 2],
    }
    let mut out = [0u8; 4];
    assert_eq!(
        out.pwrite_with(
            Owned {
                a: 0x0102,
                b: [3, 4]
            },
            0,
            BE
        ),
        Ok(4)
    );
    assert_eq!(out, [1, 2, 3, 4]);
}
