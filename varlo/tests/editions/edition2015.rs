// A 2015-edition crate: `async`, `await`, `dyn` and `try` are identifiers here, and trait objects
// may go without `dyn`. The derives read these declarations as rustc does, and what they write
// compiles and moves the same bytes.

#![allow(
    bare_trait_objects,
    non_camel_case_types,
    non_upper_case_globals,
    dead_code
)]

extern crate varlo;

use varlo::{Cread, Cwrite, IOread, IOwrite, Pread, Pwrite, SizeWith, BE, LE};

type dyn = u16;
const await: usize = 2;

#[derive(Debug, PartialEq, Clone, Copy, Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Words {
    async: u8,
    dyn: dyn,
    await: [u8; 2],
    try: u8,
}

trait Tr {}

// Trait objects without `dyn`, with `+` bounds, in the places a declaration may hold them.
#[derive(Debug, PartialEq, Pread, Pwrite)]
struct Bare<'a>
where
    &'a (Tr + 'a): Copy,
    Box<Tr + Send>: Sized,
    Box<Fn(u8) -> u8 + 'a>: Sized,
    Box<for<'b> Fn(&'b u8)>: Sized,
    Box<'a + Tr>: Sized,
{
    #[varlo(ctx = await)]
    name: &'a [u8],
    tail: u16,
}

// A `path` fragment, which reaches the derives in an invisible group, with "+" bounds after it.
macro_rules! bare_path {
    ($name:ident, $p:path) => {
        #[derive(Debug, PartialEq, Pread, Pwrite)]
        struct $name<'a>
        where
            Box<$p + Send>: Sized,
            &'a ($p + 'a): Copy,
        {
            a: u8,
            b: &'a [u8; 1],
        }
    };
}

bare_path!(BarePath, Tr);

fn main() {
    let words = Words {
        async: 1,
        dyn: 0x0203,
        await: [4, 5],
        try: 6,
    };
    let le = [1, 3, 2, 4, 5, 6];
    assert_eq!(Words::size_with(&LE), 6);
    assert_eq!(le.pread_with::<Words>(0, LE), Ok(words));
    let mut out = [0u8; 6];
    assert_eq!(out.pwrite_with(words, 0, BE), Ok(6));
    assert_eq!(out, [1, 2, 3, 4, 5, 6]);
    let mut stream = [0u8; 8];
    stream.cwrite_with(words, 0, LE);
    assert_eq!(&stream[..6], &le[..]);
    assert_eq!(stream.cread_with::<Words>(0, LE), words);

    let bytes = [b'h', b'i', 7, 8];
    let bare: Bare = bytes.pread_with(0, BE).unwrap();
    assert_eq!(bare.name, b"hi");
    assert_eq!(bare.tail, 0x0708);
    let mut out = [0u8; 4];
    assert_eq!(out.pwrite_with(&bare, 0, BE), Ok(4));
    assert_eq!(out, bytes);

    let path: BarePath = bytes.pread_with(1, LE).unwrap();
    assert_eq!((path.a, path.b), (b'i', &[7]));
    assert_eq!(out.pwrite_with(&path, 2, LE), Ok(2));
    assert_eq!(out, [b'h', b'i', b'i', 7]);
}
