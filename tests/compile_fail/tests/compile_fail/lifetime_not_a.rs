// A borrowed field whose lifetime is not named `'a`: the derived read borrows from the input for
// its own `'a`, which rustc cannot tie to the struct's lifetime.
use varlo::Pread;

#[derive(Pread)]
struct Packet<'b> {
    len: u16,
    #[varlo(ctx = 3)]
    payload: &'b [u8],
}

fn main() {}
