//! Misuse of the derives fails to compile with the right message at the right place.

#[test]
fn misuse_is_reported() {
    let cases = trybuild::TestCases::new();
    cases.compile_fail("tests/compile_fail/*.rs");
}
