// Pwrite, SizeWith and IOread need array lengths written as integer literals; Pread and IOwrite
// take any length and report nothing here.
#![allow(unused_parens, unused_braces)]

use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith};

const N: usize = 4;

#[derive(Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Named {
    a: [u8; N],
}

#[derive(Pwrite)]
struct Parenthesised {
    a: u8,
    #[varlo(ctx = varlo::BE)]
    b: [u16; (2)],
}

#[derive(SizeWith)]
struct Arithmetic([u8; 2 + 2]);

#[derive(IOread)]
struct Block {
    a: [u8; { 4 }],
}

// The first field that stops decides the message.
#[derive(SizeWith)]
struct FirstDecides {
    a: [u8; N],
    b: [u8; 18446744073709551616],
}

macro_rules! sized {
    ($name:ident, $len:expr) => {
        #[derive(Pwrite)]
        struct $name {
            a: [u8; $len],
        }
    };
}

// A literal that arrives as an `expr` fragment is grouped, and no bare literal.
sized!(Grouped, 4);

macro_rules! sized_by_literal {
    ($name:ident, $len:literal) => {
        #[derive(SizeWith)]
        struct $name {
            a: [u8; $len],
        }
    };
}

// So is a `literal` fragment.
sized_by_literal!(GroupedLiteral, 4);

fn main() {}
