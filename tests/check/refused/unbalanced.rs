// A file that does not lex is reported as a whole.
struct S {
    a: u8,
)
