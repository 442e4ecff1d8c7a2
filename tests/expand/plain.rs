//! The plainest struct with an array, through each derive.
#[derive(Pread, Pwrite, SizeWith, IOread, IOwrite)]
struct S {
    a: u32,
    b: [u8; 4],
}
