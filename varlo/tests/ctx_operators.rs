//! A field's `ctx` is the whole expression as written, in SizeWith as in Pread and Pwrite: one
//! whose top level holds a binary operator, a cast or a range sizes a field as it reads it, also
//! when a macro hands it over as `$e:expr`.

#![cfg(feature = "derive")]

mod common;

use std::ops::Range;

use common::check_pread_pwrite;
use varlo::{Pread, Pwrite, SizeWith, BE, LE};

const LEN: usize = 2;
const WIDE: u32 = 6;

/// Payloads whose lengths are computed: a product, and a cast before a shift.
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
struct Frame<'a> {
    tag: u8,
    #[varlo(ctx = LEN * 2)]
    body: &'a [u8],
    #[varlo(ctx = WIDE as usize >> 1)]
    tail: &'a [u8],
}

/// Both the derive and the length come from one macro, the length as an expression fragment.
macro_rules! frame_of {
    ($name:ident, $len:expr) => {
        #[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith)]
        struct $name<'a> {
            #[varlo(ctx = $len)]
            body: &'a [u8],
        }
    };
}

frame_of!(Given, LEN * 2 - 1);

/// Sized by its context alone: a range by its length, a truth by one byte or none.
struct Span;

impl varlo::ctx::SizeWith<Range<usize>> for Span {
    fn size_with(range: &Range<usize>) -> usize {
        range.len()
    }
}

impl varlo::ctx::SizeWith<bool> for Span {
    fn size_with(wide: &bool) -> usize {
        usize::from(*wide)
    }
}

/// Only sized, never built.
#[derive(SizeWith)]
#[allow(dead_code)]
struct Spans {
    #[varlo(ctx = 1..LEN + 3)]
    range: Span,
    #[varlo(ctx = LEN < 3)]
    less: Span,
    #[varlo(ctx = LEN > 3)]
    more: Span,
}

#[test]
fn computed_lengths_size_what_they_read() {
    let bytes = [7, 1, 2, 3, 4, 5, 6, 7];
    let frame = Frame {
        tag: 7,
        body: &bytes[1..5],
        tail: &bytes[5..],
    };
    let given = Given { body: &bytes[..3] };
    for ctx in [LE, BE] {
        assert_eq!(Frame::size_with(&ctx), 8);
        check_pread_pwrite(&frame, &bytes, ctx);
        assert_eq!(Given::size_with(&ctx), 3);
        check_pread_pwrite(&given, &bytes[..3], ctx);
    }
}

#[test]
fn ranges_and_comparisons_are_sized_whole() {
    assert_eq!(Spans::size_with(&LE), 4 + 1);
}
