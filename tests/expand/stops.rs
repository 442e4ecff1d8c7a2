// A stop is reported and the other items are still expanded; the exit status is then 1.
#[derive(Pread, SizeWith)]
enum Kind {
    A,
}

#[derive(IOwrite)]
union Bits {
    a: u8,
}

#[derive(IOread)]
struct Unit;

#[derive(SizeWith)]
struct Fine(u8);

#[derive(Pwrite)]
struct BadLength {
    a: [u8; N],
}
