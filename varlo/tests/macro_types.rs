//! Structs written by `macro_rules!`, whose field types reach the derives inside invisible
//! groups, read and written like the same structs written out.

#![cfg(feature = "derive")]
// Writing through a reference is one of the two write paths under test.
#![allow(clippy::needless_borrows_for_generic_args)]

mod common;

use common::{check_pread_pwrite, check_read, check_write, UNTOUCHED};
use varlo::{Cread, Cwrite, Endian, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

/// Declares a struct from its attributes and its fields, every field type a `ty` fragment.
macro_rules! record {
    ($(#[$meta:meta])* struct $name:ident { $($(#[$field_meta:meta])* $field:ident: $t:ty),* $(,)? }) => {
        $(#[$meta])*
        struct $name { $($(#[$field_meta])* $field: $t),* }
    };
}

/// Hands a type on through a second macro, which keeps it in the one invisible group it came in.
macro_rules! forwarded {
    ($name:ident, $t:ty) => {
        record! {
            #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
            struct $name { head: u8, body: $t }
        }
    };
}

record! {
    #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
    struct FromMacro {
        magic: [u8; 4],
        #[varlo(ctx = Endian::Big)]
        version: u16,
        words: [u16; 2],
        grid: [[u8; 2]; 2],
    }
}

forwarded!(Forwarded, [u16; 0x2]);

const VALUE: FromMacro = FromMacro {
    magic: *b"MAC!",
    version: 0x0102,
    words: [0x0304, 0x0506],
    grid: [[7, 8], [9, 10]],
};

#[test]
fn grouped_field_types_for_all_five_derives() {
    let le = *b"MAC!\x01\x02\x04\x03\x06\x05\x07\x08\x09\x0a";
    let be = *b"MAC!\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a";
    for (ctx, bytes) in [(LE, le), (BE, be)] {
        assert_eq!(FromMacro::size_with(&ctx), 14);
        check_pread_pwrite(&VALUE, &bytes, ctx);
        assert_eq!(bytes.cread_with::<FromMacro>(0, ctx), VALUE);
        let mut out = [UNTOUCHED; 14];
        out.cwrite_with(VALUE, 0, ctx);
        assert_eq!(out, bytes);
    }

    let value = Forwarded {
        head: 1,
        body: [0x0203, 0x0405],
    };
    let bytes = [1, 2, 3, 4, 5];
    assert_eq!(Forwarded::size_with(&BE), 5);
    check_pread_pwrite(&value, &bytes, BE);
    // The stream derives advance by one byte after `head` too, whatever the struct's padding.
    let padded = [1, 2, 3, 4, 5, UNTOUCHED];
    assert_eq!(std::mem::size_of::<Forwarded>(), padded.len());
    assert_eq!(padded.cread_with::<Forwarded>(0, BE), value);
    let mut out = [UNTOUCHED; 6];
    out.cwrite_with(value, 0, BE);
    assert_eq!(out, padded);
}

/// A borrowed slice of a grouped element type and a context given as an `expr` fragment.
macro_rules! borrowing {
    ($name:ident, $t:ty, $len:expr) => {
        #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite)]
        struct $name<'a> {
            #[varlo(ctx = $len)]
            payload: &'a [$t],
            tail: u8,
        }
    };
}

borrowing!(Borrowing, u8, 1 + 2);

#[test]
fn grouped_borrowed_field_and_context() {
    let input = *b"abc\x09";
    let value: Borrowing = input.pread_with(0, LE).unwrap();
    assert_eq!(
        value,
        Borrowing {
            payload: b"abc",
            tail: 9
        }
    );
    assert!(std::ptr::eq(value.payload.as_ptr(), &input[0]));
    check_read(&value, &input, LE);
    check_write(&value, &input, BE);
    check_write(value, &input, LE);
}
