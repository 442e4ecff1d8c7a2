// A malformed helper attribute is reported at the attribute, and the rest of the expansion goes on.
use varlo::{Pread, Pwrite};

#[derive(Pread)]
struct Unknown {
    #[varlo(size = 4)]
    a: u8,
    #[varlo(ctx = varlo::BE, size)]
    b: u16,
}

#[derive(Pread)]
struct Invalid {
    #[varlo(a::b = 1)]
    a: u8,
    #[varlo(::ctx = varlo::BE)]
    b: u8,
}

#[derive(Pread)]
struct ReaderErrors {
    #[varlo]
    a: u8,
    #[varlo = 1]
    b: u8,
    #[varlo(ctx)]
    c: u8,
    #[varlo(ctx = )]
    d: u8,
    #[varlo(ctx = 1 ctx = 2)]
    e: u8,
    #[varlo("ctx")]
    f: u8,
}

// The slice's write takes no context, and yet the malformed attribute is reported.
#[derive(Pwrite)]
struct Slice<'a> {
    #[varlo(len = 3)]
    payload: &'a [u8],
}

// A struct literal's braces after a `path` fragment, which rustc would not read from the output.
macro_rules! literal_after_path {
    ($s:path) => {
        #[derive(Pread)]
        struct FromFragment {
            #[varlo(ctx = $s { big: true }.endian())]
            a: u16,
        }
    };
}
literal_after_path!(Order);

fn main() {}
