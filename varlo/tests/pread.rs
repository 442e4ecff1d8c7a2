//! The Pread derive on real bytes: the ways to name it, the shapes of struct it takes, field
//! contexts, and fields that borrow from the input.

#![cfg(feature = "derive")]

mod common;

use common::check_read;
use varlo::{Endian, Error, Pread, BE, LE};

/// Named through the runtime crate's path.
#[derive(Debug, PartialEq, varlo::Pread)]
struct ByRuntimePath {
    a: u16,
}

/// Named through the derive crate's own path.
#[derive(Debug, PartialEq, varlo_derive::Pread)]
struct ByDerivePath {
    a: u16,
}

/// Named by the `use varlo::Pread` above, which brings the trait and the derive at once.
#[derive(Debug, PartialEq, Pread)]
pub struct Named {
    pub a: u8,
    pub(crate) b: u16,
    /// Documented.
    c: u32,
    d: i64,
}

#[derive(Debug, PartialEq, Pread)]
struct Tuple(u16, i8, [u8; 2]);

#[derive(Debug, PartialEq, Pread)]
struct EmptyNamed {}

#[derive(Debug, PartialEq, Pread)]
struct EmptyTuple();

#[test]
fn every_path_to_the_derive_reads_the_same() {
    let bytes = [0x12, 0x34];
    assert_eq!(
        bytes.pread_with::<ByRuntimePath>(0, BE),
        Ok(ByRuntimePath { a: 0x1234 })
    );
    assert_eq!(
        bytes.pread_with::<ByDerivePath>(0, LE),
        Ok(ByDerivePath { a: 0x3412 })
    );
}

#[test]
fn named_and_tuple_structs_in_both_orders() {
    let named = [
        1, 2, 3, 4, 5, 6, 7, 0xf8, 0xf9, 0xfa, 0xfb, 0xfc, 0xfd, 0xfe, 0xff,
    ];
    let cases = [
        (
            LE,
            Named {
                a: 1,
                b: 0x0302,
                c: 0x0706_0504,
                d: 0xfffe_fdfc_fbfa_f9f8_u64 as i64,
            },
        ),
        (
            BE,
            Named {
                a: 1,
                b: 0x0203,
                c: 0x0405_0607,
                d: 0xf8f9_fafb_fcfd_feff_u64 as i64,
            },
        ),
    ];
    for (ctx, value) in &cases {
        check_read(value, &named, *ctx);
    }

    let tuple = [0xab, 0xcd, 0xff, 7, 8];
    check_read(&Tuple(0xcdab, -1, [7, 8]), &tuple, LE);
    check_read(&Tuple(0xabcd, -1, [7, 8]), &tuple, BE);
}

#[test]
fn empty_structs_read_nothing() {
    for bytes in [&[][..], &[1, 2, 3][..]] {
        let offset = &mut 0;
        assert_eq!(
            bytes.gread_with::<EmptyNamed>(offset, LE),
            Ok(EmptyNamed {})
        );
        assert_eq!(bytes.gread_with::<EmptyTuple>(offset, BE), Ok(EmptyTuple()));
        assert_eq!(*offset, 0);
    }
    // Even with nothing to read, the offset must lie inside the input.
    assert_eq!(
        [0u8; 2].pread_with::<EmptyNamed>(3, LE),
        Err(Error::BadOffset(3))
    );
}

/// Every short input fails at the first field that does not fit, with that field's size, the bytes
/// left for it and its offset in the input. `Named` takes 15 bytes and 16 in memory, so its exact
/// input is shorter than the struct, and the longer inputs are at least as long.
#[test]
fn short_inputs_fail_at_the_field_that_does_not_fit() {
    let bytes: Vec<u8> = (1..=20).collect();
    let fields = [(0, 1), (1, 2), (3, 4), (7, 8)];
    for len in 0..15 {
        let (at, size) = fields
            .into_iter()
            .find(|(at, size)| at + size > len)
            .unwrap();
        let want = |base| {
            Err(Error::TooBig {
                size,
                len: len - at,
                offset: base + at,
            })
        };
        assert_eq!(
            bytes[..len].pread_with::<Named>(0, LE),
            want(0),
            "{len} bytes"
        );
        let offset = &mut 3;
        assert_eq!(bytes[..len + 3].gread_with::<Named>(offset, LE), want(3));
        assert_eq!(*offset, 3, "offset after {len} bytes");
    }
    for len in [15, 16, 20] {
        let offset = &mut 0;
        let named = bytes[..len].gread_with::<Named>(offset, BE).unwrap();
        assert_eq!((named.a, named.d, *offset), (1, 0x0809_0a0b_0c0d_0e0f, 15));
    }
}

#[derive(Debug, PartialEq, Pread)]
struct Contexts {
    plain: u16,
    // Only the first helper attribute of a field is read, so the malformed second one is not.
    #[varlo(ctx = Endian::Big)]
    #[varlo(size)]
    big: u16,
    #[varlo(ctx = if ctx.is_big() { LE } else { BE })]
    flipped: u16,
    #[varlo()]
    empty: u16,
    #[varlo(ctx = BE, ctx = ctx)]
    last_wins: u16,
    #[doc = "attributes of other names around the helper play no part"]
    #[varlo(ctx = LE,)]
    #[allow(unused)]
    little: [u16; 2],
}

#[test]
fn field_contexts_override_the_callers() {
    let bytes = [1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 1, 2, 3, 4];
    let (forward, backward) = (0x0201, 0x0102);
    let cases = [
        (
            LE,
            Contexts {
                plain: forward,
                big: backward,
                flipped: backward,
                empty: forward,
                last_wins: forward,
                little: [0x0201, 0x0403],
            },
        ),
        (
            BE,
            Contexts {
                plain: backward,
                big: backward,
                flipped: forward,
                empty: backward,
                last_wins: backward,
                little: [0x0201, 0x0403],
            },
        ),
    ];
    for (ctx, value) in &cases {
        check_read(value, &bytes, *ctx);
    }
}

#[derive(Debug, PartialEq, Pread)]
struct Nested {
    head: u8,
    inner: Tuple,
    pair: [Named; 2],
}

#[test]
fn derived_structs_nest() {
    let mut bytes = vec![9, 0, 1, 0x80, 5, 6];
    for i in 0..2 {
        bytes.extend([i, 1, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0]);
    }
    let named = |a| Named {
        a,
        b: 1,
        c: 2,
        d: 3,
    };
    let value = Nested {
        head: 9,
        inner: Tuple(0x0100, -128, [5, 6]),
        pair: [named(0), named(1)],
    };
    check_read(&value, &bytes, LE);
}

/// A short input fails at the innermost field that does not fit, and the error says where that
/// field starts in the input, through the nested struct and the array of structs.
#[test]
fn errors_say_where_in_the_outer_input() {
    // Each field of `Nested` as the bytes read it: offset and size.
    let fields = [
        (0, 1),  // head
        (1, 2),  // inner.0
        (3, 1),  // inner.1
        (4, 2),  // inner.2, an array of bytes read at once
        (6, 1),  // pair[0].a
        (7, 2),  // pair[0].b
        (9, 4),  // pair[0].c
        (13, 8), // pair[0].d
        (21, 1), // pair[1].a
        (22, 2), // pair[1].b
        (24, 4), // pair[1].c
        (28, 8), // pair[1].d
    ];
    let input = [0u8; 5 + 36];
    for len in 0..36 {
        let (at, size) = fields
            .into_iter()
            .find(|(at, size)| at + size > len)
            .unwrap();
        let offset = &mut 5;
        let err = input[..5 + len]
            .gread_with::<Nested>(offset, BE)
            .unwrap_err();
        let want = Error::TooBig {
            size,
            len: len - at,
            offset: 5 + at,
        };
        assert_eq!((err.offset(), &err), (5 + at, &want), "{len} bytes");
        assert_eq!(*offset, 5);
    }
    let err = input[..16].pread_with::<Nested>(0, LE).unwrap_err();
    assert_eq!(
        err.to_string(),
        "type is too big (8) for the bytes left (3) at offset 13"
    );
    assert!(input[5..].pread_with::<Nested>(0, LE).is_ok());
}

#[derive(Debug, PartialEq, Pread)]
struct Borrowed<'a> {
    kind: u8,
    #[varlo(ctx = 3)]
    bytes: &'a [u8],
    #[varlo(ctx = 2)]
    text: &'a str,
    tag: &'a [u8; 4],
    tail: u16,
}

#[test]
fn borrowed_fields_point_into_the_input() {
    let input = *b"\x07abchiRIFF\x01\x02";
    let value: Borrowed = input.pread_with(0, BE).unwrap();
    assert_eq!(
        value,
        Borrowed {
            kind: 7,
            bytes: b"abc",
            text: "hi",
            tag: b"RIFF",
            tail: 0x0102
        }
    );
    assert!(std::ptr::eq(value.bytes.as_ptr(), &input[1]));
    assert!(std::ptr::eq(value.text.as_ptr(), &input[4]));
    assert!(std::ptr::eq(value.tag.as_ptr(), &input[6]));
    check_read(&value, &input, BE);

    let mut bad = input;
    bad[5] = 0xff;
    assert_eq!(
        bad.pread_with::<Borrowed>(0, BE),
        Err(Error::BadInput {
            size: 2,
            msg: "invalid utf-8",
            offset: 4
        })
    );
}
