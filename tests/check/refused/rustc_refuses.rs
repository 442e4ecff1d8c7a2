// Declarations rustc refuses too, each reported at its line; a macro's own syntax is marked.
struct Untyped { a: }

bitflags! {
    pub struct Flags: u32 {
        const A = 1;
    }
}

struct Fine(u8);
