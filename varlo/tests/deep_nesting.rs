//! Nesting as deep as rustc compiles it: a field type in 129 groups, one in 255 (with the
//! struct's braces, as deep as the derives read; one more stops them with "nesting too deep"),
//! and a `ctx` expression in 129.

#![cfg(feature = "derive")]
#![allow(unused_parens, clippy::double_parens)]

mod common;

use common::{check_pread_pwrite, UNTOUCHED};
use varlo::{Cread, Cwrite, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

#[rustfmt::skip]
#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Deep {
    a: (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((u16))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))),
    b: (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((u8))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))),
    #[varlo(ctx = (((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((BE))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))))]
    c: u16,
}

#[test]
fn deeply_nested_types_and_contexts() {
    let value = Deep {
        a: 0x0102,
        b: 3,
        c: 0x0405,
    };
    let le = [2, 1, 3, 4, 5];
    let be = [1, 2, 3, 4, 5];
    for (ctx, bytes) in [(LE, le), (BE, be)] {
        assert_eq!(Deep::size_with(&ctx), 5);
        check_pread_pwrite(&value, &bytes, ctx);
    }
    let mut out = [UNTOUCHED; 6];
    out.cwrite_with(value, 0, LE);
    assert_eq!(out[..5], le);
    assert_eq!(out.cread_with::<Deep>(0, LE), value);
}
