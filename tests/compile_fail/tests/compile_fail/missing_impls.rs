// A field whose type the runtime cannot read, write or size: each derive's error says which
// derive the field's type lacks.
use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith};

struct Inner {
    a: u32,
}

#[derive(Pread)]
struct ReadsInner {
    inner: Inner,
}

#[derive(Pwrite)]
struct WritesInner {
    inner: Inner,
}

#[derive(SizeWith)]
struct SizesInner {
    inner: Inner,
}

#[derive(IOread)]
struct StreamsInInner {
    inner: Inner,
}

#[derive(IOwrite)]
struct StreamsOutInner {
    inner: Inner,
}

// An error type of a hand-written impl that says nothing of where it happened.
#[derive(Debug)]
struct Bad;

impl From<varlo::Error> for Bad {
    fn from(_: varlo::Error) -> Self {
        Bad
    }
}

struct Byte(u8);

impl<'a> varlo::ctx::TryFromCtx<'a> for Byte {
    type Error = Bad;
    fn try_from_ctx(src: &'a [u8], _: ()) -> Result<(Self, usize), Bad> {
        src.first().map(|&b| (Byte(b), 1)).ok_or(Bad)
    }
}

fn main() {}
