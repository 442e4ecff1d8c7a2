// A length that does not fit a machine word stops the derives that read it.
use varlo::{IOread, Pwrite, SizeWith};

#[derive(Pwrite, SizeWith, IOread)]
struct Huge {
    a: [u8; 18446744073709551616],
}

fn main() {}
