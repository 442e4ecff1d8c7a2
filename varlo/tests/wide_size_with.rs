//! SizeWith on a struct far wider than rustc takes in one flat sum: the terms go in groups, so the
//! derived code compiles and counts every field.

#![cfg(feature = "derive")]
#![allow(dead_code)]

use varlo::{SizeWith, BE, LE};

/// `wide!(Name [fields] * * ...)`: a tuple struct of the fields ten times over for each `*`.
macro_rules! wide {
    ($name:ident [$($f:tt)*] * $($rest:tt)*) => {
        wide!($name [$($f)* $($f)* $($f)* $($f)* $($f)* $($f)* $($f)* $($f)* $($f)* $($f)*] $($rest)*);
    };
    ($name:ident [$($f:tt)*]) => {
        #[derive(SizeWith)]
        struct $name($($f)*);
    };
}

// 20,000 fields: a byte, then an array of two words in big endian.
wide!(Wide [u8, #[varlo(ctx = BE)] [u16; 2],] * * * *);

#[test]
fn a_struct_of_twenty_thousand_fields_is_sized() {
    assert_eq!(Wide::size_with(&LE), 10_000 * 5);
}
