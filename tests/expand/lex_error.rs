#[derive(Pread)]
struct S {
    a: u8,
}
const X: &str = "no end;
