// Every derive refuses enums, unions and unit structs, each with a message naming itself.
use varlo::{IOread, IOwrite, Pread, Pwrite, SizeWith};

#[derive(Pread, Pwrite, SizeWith, IOread, IOwrite)]
enum Kind {
    A,
    B(u8),
}

#[derive(Pread, Pwrite, SizeWith, IOread, IOwrite)]
enum Never {}

#[derive(Pread, Pwrite, SizeWith, IOread, IOwrite)]
union Bits {
    a: u32,
    b: f32,
}

#[derive(Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct Unit;

fn main() {}
