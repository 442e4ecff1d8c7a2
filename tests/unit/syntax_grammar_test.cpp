// What rustc accepts, located: a type as a field's type, an expression as an array length and as a
// `ctx` value, a pattern in a match arm, statements in a block.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "model/attr.hpp"
#include "support.hpp"
#include "syntax/syntax.hpp"
#include "tokens/printer.hpp"

namespace varlo {
namespace {

// What one parse leaves behind. The declaration names its parts as ranges of the token list, which
// slice turns back into tokens, so `d` has to travel together with the `in` it was read from. Look
// at `ok` before relying on `d`.
struct located {
  bool ok = false;
  std::string message;
  tokens in;
  derive_input d;
};

// A text that does not lex fails the test inside lex_ok, while one that does not parse is left to
// the caller, who can name the row in the message.
located read(const std::string& src) {
  located r;
  r.in = lex_ok(src);
  syntax_error error;
  r.ok = parse_derive_input(r.in, r.d, error);
  r.message = error.message;
  return r;
}

// A type as the first of two fields: the reader locates it up to its comma.
void expect_type(const std::string& t) {
  // The second field guards both ends of the search. A type with commas of its own, such as
  // `HashMap<String, Vec<(u8, u16)>>`, must not stop at an inner one, and a type read too far
  // would swallow `b` and leave one field.
  const located r = read("struct S { a: " + t + ", b: u8 }");
  ASSERT_TRUE(r.ok) << t << "\n  error: " << r.message;
  ASSERT_EQ(r.d.fields.size(), 2u) << t;
  // The range has to cover the whole type and nothing else: in `Tr<X = u8> + Send + 'a +` even the
  // last plus belongs to it.
  EXPECT_TOKENS(slice(r.in, r.d.fields[0].type), t);
}

// An expression as an array length and as a field's `ctx` value before a trailing comma: the
// length is what the brackets hold after ";", the value is what the scanner finds.
void expect_expr(const std::string& e) {
  // The two places end an expression differently: the array length runs up to the closing bracket,
  // the attribute value up to a comma. A row like `|x: u8, y| x * y` has a comma outside any
  // group, so stopping the value at the first comma would cut it to `|x: u8`.
  const located r = read("struct S { #[varlo(ctx = " + e + ",)] a: [u8; " + e + "] }");
  ASSERT_TRUE(r.ok) << e << "\n  error: " << r.message;
  ASSERT_EQ(r.d.fields.size(), 1u) << e;
  // The parse locates the array type as a whole, and classify_type then splits it: for `[u8; a +
  // b]` the length is `a + b`.
  EXPECT_TOKENS(slice(r.in, classify_type(r.in, r.d.fields[0].type).length), e);
  const std::optional<context_expr> ctx = custom_ctx(r.in, r.d.fields[0], test_texts());
  ASSERT_TRUE(ctx) << e;
  // A successful parse of the declaration does not vouch for the attribute's value, so the flag is
  // checked by itself. The tokens in the message show how far the value was read.
  EXPECT_FALSE(ctx->malformed) << e << "\n  gave: " << print_tokens(ctx->toks);
  // The value comes as a token list of its own rather than a range of `r.in`, and it must not
  // include the trailing comma.
  EXPECT_TOKENS(token_span(ctx->toks), e);
}

// The pattern stands in the first arm, and the second arm shows that reading goes on correctly
// behind it. The space before `=>` matters: with `1..` as the pattern, leaving it out would give
// `1..=>`, where `..=` is taken as the operator.
std::string as_pattern(const std::string& p) {
  return "match x { " + p + " => 0, _ => 1 }";
}
// A block is itself an expression, so wrapping statements in braces lets expect_expr test them as
// an array length and as an attribute value.
std::string as_block(const std::string& s) {
  return "{ " + s + " }";
}

TEST(syntax_types, accepted) {
  // The rows are judged by form, not by meaning: `impl Fn() -> u8 + Send` has to be located
  // although Rust allows no such field type. Several rows are there for their angle brackets. In
  // `Box<dyn Fn(u8, u16) -> u32>` the `>` of the arrow must not close the argument list, and in
  // `Vec<Vec<Vec<u8>>>` the run of three closes three lists although `>>` is an operator
  // elsewhere.
  const char* const cases[] = {
      "u8",
      "::std::vec::Vec<u8>",
      "crate::a::B",
      "self::A",
      "super::super::A",
      "Self",
      "Self::Assoc",
      "Vec<u8,>",
      "Vec::<u8>",
      "HashMap<String, Vec<(u8, u16)>>",
      "Vec<Vec<Vec<u8>>>",
      "A<'a, 'static, '_>",
      "A<3>",
      "A<-1>",
      "A<{ N + 1 }>",
      "A<true>",
      "A<'c'>",
      "A<N>",
      "Box<dyn Iterator<Item = u8> + Send + 'static>",
      "impl Iterator<Item: Copy>",
      "A<Assoc<'a> = u8, B<T>: Copy>",
      "Box<dyn Fn(u8, u16) -> u32>",
      "Box<dyn FnMut()>",
      "Box<dyn for<'a> Fn(&'a u8) -> &'a u8 + Send>",
      "<T as Trait>::Assoc",
      "<T>::Assoc",
      "<<T as A>::B as C<u8>>::D",
      "<Vec<u8> as IntoIterator>::Item",
      "&'a mut T",
      "&&T",
      "&&'a &mut T",
      "*const u8",
      "*mut *const u8",
      "[u8]",
      "[u8; 4]",
      "[[u8; 2]; N * 2]",
      "[u8; { let a = 1; a }]",
      "[u8; size_of::<u32>()]",
      "()",
      "(u8,)",
      "(u8, u16)",
      "(u8)",
      "((u8, u16), [u8; 2])",
      "!",
      "_",
      "fn()",
      "fn(u8) -> u8",
      "fn(x: u8, _: u16) -> !",
      "unsafe fn()",
      "extern \"C\" fn(u8)",
      "extern fn()",
      "unsafe extern \"C\" fn(*const u8, ...) -> i32",
      "unsafe extern \"C\" fn(fmt: *const u8, args: ...)",
      "for<'a> fn(&'a u8) -> &'a u8",
      "for<'a, 'b,> unsafe extern \"C\" fn(&'a u8, &'b u8)",
      "fn(#[attr] u8)",
      "impl Trait + 'a",
      "impl Fn() -> u8 + Send",
      "impl use<'a, T> + Tr",
      "dyn Trait + Send",
      "dyn 'a + Trait",
      "&dyn Trait",
      "&(dyn Trait + Send)",
      "&impl Tr",
      "m!()",
      "m![u8]",
      "m! { u8 }",
      "a::m!(x y z)",
      "Vec<m!()>",
      "Fn::()",
      "Fn::(u8) -> u8",
      "unsafe extern \"C\" fn(u8, ...,)",
      "r#type",
      "PhantomData<fn() -> T>",
      // `dyn` as a 2015 path, and the other 2018 words as names.
      "dyn",
      "dyn::X",
      "::dyn::X",
      "Box<dyn>",
      "dyn<u8>",
      "dyn + Send",
      "async",
      "try::X<await>",
      "A<dyn, 'async>",
      "&'dyn (dyn 'static + Tr)",
      "A<(), [u8; 0], fn()>",
      // Trait objects without `dyn` (2015 and 2018 style): a path, a "::" path, a `for<..>`
      // binder or a parenthesized trait, and a generic argument, go on to "+" bounds.
      "&'a (Tr + 'a)",
      "Box<Tr + Send>",
      "Tr + 'a",
      "Tr<X = u8> + Send + 'a +",
      "Box<Fn(u8) -> u8 + 'a>",
      "Box<Fn() -> Box<Fn() + Send> + Send>",
      "Box<for<'b> Fn(&'b u8)>",
      "Box<for<'b> Fn(&'b u8) + Send + 'a>",
      "for<'b> Tr<&'b u8> + Send",
      "&'a (for<'b> Fn(&'b u8) + 'a)",
      "&'a (::std::ops::Fn() + 'a)",
      "Box<::std::ops::Fn() + Send>",
      "Box<'a + Tr>",
      "Box<'a + Fn() + Send>",
      "'a + Tr<X = u8>",
      "Box<(Fn()) + Send>",
      "(Tr) + Send + 'a",
      "Iterator<Item = Fn() + 'a>",
      "[Box<Fn() + 'a>; 2]",
      "(Tr + Send, u8)",
      "u8 + Send",
  };
  // An ASSERT inside expect_type leaves that helper alone, so the rows after a failing one still
  // run. The messages carry the row's text because the failing check is the same for all of them.
  for (const char* t : cases) expect_type(t);
}

TEST(syntax_exprs, accepted) {
  // Many rows pair readings that depend on position. `||` opens a closure in `|| 1` and is an
  // operator in `a || b`; `&&x` borrows twice while `a && b` is one operator; `<` compares in `a <
  // b && c > d` but opens arguments after `::`, as in `x.collect::<Vec<_>>()`. In a condition the
  // brace belongs to the body, which is why `if x == (S {}) {} else {}` needs its parentheses.
  // Rows like `break` or `return 1` could not serve as a real array length; what counts is where
  // they end.
  const char* const cases[] = {
      // Literals, paths, operators.
      "1",
      "1usize",
      "'c'",
      "b'c'",
      "\"s\".len()",
      "-1",
      "!x",
      "*p",
      "&x",
      "&mut x",
      "&&x",
      "& &x",
      "&raw const x",
      "&raw mut x",
      "&raw",
      "raw",
      "N",
      "a::B",
      "::a::B",
      "Self::N",
      "crate::N",
      "<T as Tr>::N",
      "<T>::f()",
      "Vec::<u8>::new().len()",
      "size_of::<[u8; 4]>()",
      "f::<3, { N }>()",
      "x.collect::<Vec<_>>()",
      "1 + 2 * 3 - 4 / 5 % 6",
      "a << 2 >> 1",
      "a & b | c ^ d",
      "a && b || c",
      "a == b && c != d",
      "a < b && c > d",
      "a <= b || c >= d",
      "(a < b) < c",
      "a as u8 as usize",
      "-x as u8 + 1",
      "x as *const u8 as usize",
      "&x as *const T",
      "a = b = c",
      "a += 1",
      "a -= 1",
      "a *= 1",
      "a /= 1",
      "a %= 1",
      "a ^= 1",
      "a &= 1",
      "a |= 1",
      "a <<= 1",
      "a >>= 1",
      "a = b..c",
      "..",
      "a..",
      "..b",
      "a..b",
      "..=b",
      "a..=b",
      "a || b..c && d",
      "a == ..b",
      "a + ..b * c",
      "!..b",
      "'_a: loop {}",
      "if let x = ..5 {} else {}",
      "if return break {} {}",
      // Postfix.
      "f()",
      "f(a, b,)",
      "f(a)(b)",
      "a[0]",
      "a[1..][..2]",
      "a.b.c",
      "a.0",
      "a.0.1",
      "a.b()?.c",
      "a?",
      "a.await",
      "x.f::<u8>(1)",
      "f()?.0[1].g()",
      "(a, b).0",
      "[1, 2][0]",
      // Groups and literals of compound values.
      "()",
      "(1)",
      "(1,)",
      "(1, 2)",
      "[]",
      "[1]",
      "[1, 2,]",
      "[0; 4]",
      "[[0u8; 2]; 3]",
      "{ 1 }",
      "{}",
      "S { a: 1, b, 0: c, ..base }",
      "S { a }",
      "S {}",
      "S::<u8> { a: 1 }",
      "a::S { #[cfg(x)] a: 1 }",
      "Self { a: 1 }",
      "S { ..Default::default() }",
      "S { a, .. }",
      "S { .. }",
      "m!(a b c)",
      "m![1, 2]",
      "m! { x }",
      "a::m!()",
      // Control flow.
      "if a { 1 } else { 2 }",
      "if a { 1 } else if b { 2 } else { 3 }",
      "if let Some(x) = y { x } else { 0 }",
      "if let Some(x) | None = y { 1 } else { 0 }",
      "if let x = a == b { 1 } else { 0 }",
      "if (S { a: 1 }).a == 1 { 0 } else { 1 }",
      "if x == (S {}) {} else {}",
      "match x { 0 => 1, 1 | 2 => 3, _ => 4 }",
      "match x { Some(y) if y > 1 => y, _ => 0, }",
      "match x { _ => {} }",
      "match x { A => {} B => {} }",
      "match x { A => if a {} else {} B => {} }",
      "match x { A => m! {}, B => 1 }",
      "match x { _ => {} - 1 => 2 }",
      "match x { Some(_) if let Some(y) = z => y, _ => 0 }",
      "match x {}",
      "match x { #![attr] #[a] _ => 1 }",
      "loop { break 1 }",
      "'a: loop { break 'a 1 }",
      "'a: { break 'a 2 }",
      "while x < 10 { x += 1; }",
      "while let Some(x) = it.next() {}",
      "for x in 0..n { continue }",
      "'outer: for (a, b) in v.iter() { continue 'outer; }",
      "for x in 0.. {}",
      "for x in xs {}",
      "unsafe { f() }",
      "const { 1 + 2 }",
      "async {}",
      "async move { 1 }",
      "return",
      "return 1",
      "break",
      "if return {} {}",
      "while break {}",
      "x.map(|| return)",
      "{ return; }",
      // Closures.
      "|| 1",
      "|x| x + 1",
      "|x: u8, y| x * y",
      "|(a, b): (u8, u8)| a",
      "|&x| x",
      "|_| 0",
      "move || x",
      "|| -> u8 { 1 }",
      "async || 1",
      "async move |x| x",
      "|x| |y| x + y",
      "f(|a, b| a + b, 2)",
      "|| {}",
      // Invisible ones of the unary and binary operators.
      "- -1",
      "!!x",
      "*&*&x",
      "a - -b",
      "a * -b",
      "a & &b",
      "a && &b",
      // Let chains (2024), in conditions and match guards.
      "if let Some(y) = x && y > 0 && let 1 = y { 1 } else { 0 }",
      "if true && let Some(y) = x { y } else { 0 }",
      "while let 1..=9 = x && x > 0 { x -= 1; }",
      "match x { Some(y) if let 1 = y && y > 0 => 1, _ => 0 }",
      "if let A | B = x && let S { a, .. } = y && z == 1 {}",
      // The words a 2015 crate may use as names: `async`, `await`, `dyn`, `try`.
      "async",
      "async + await * dyn - try",
      "{ let await = 2; await }",
      "try!(x)",
      "async { a: 1 }.a",
      "async { 0: 1, }.0",
      "dyn::X",
      "f(async, try)",
      "a.await()",
      "a.try.dyn",
      "async { a::b }",
  };
  // Both uses of a row are checked in one call, and the attribute's value is not reached when the
  // declaration itself fails to parse.
  for (const char* e : cases) expect_expr(e);
}

TEST(syntax_patterns, accepted) {
  // `..` has two roles here: with a bound beside it, as in `1..` or `..5`, it is a range, and
  // alone in a list, as in `(a, .., b)` or `[a, rest @ ..]`, it stands for the remaining elements.
  // A `|` may also come first, as in `| A | B`, without an alternative before it.
  const char* const cases[] = {
      "_",
      "x",
      "mut x",
      "ref x",
      "ref mut x",
      "x @ Some(_)",
      "x @ 1..=5",
      "r#type",
      "1",
      "-1",
      "'c'",
      "\"s\"",
      "b'x'",
      "true",
      "1..=5",
      "1..5",
      "-5..=-1",
      "'a'..='z'",
      "1..",
      "..=5",
      "..5",
      "A..=B",
      "a::B..=a::C",
      "<T as Tr>::MIN..=0",
      "None",
      "Some(x)",
      "Some(_) | None",
      "| A | B",
      "a::B",
      "::a::B(x, ..)",
      "Self::A",
      "S { a, b: 1, ref c, mut d, .. }",
      "S { 0: x, 1: ref y }",
      "S {}",
      "S { #[cfg(x)] a }",
      "(a, b)",
      "(a,)",
      "()",
      "(..)",
      "(a, .., b)",
      "(1 | 2, x)",
      "[a, b]",
      "[a, .., b]",
      "[a, rest @ ..]",
      "[]",
      "&x",
      "&mut x",
      "&&x",
      "&(a, b)",
      "m!(x)",
      "Vec::<u8>::NEW",
  };
  // The whole match is compared, not the pattern by itself: `Some(_) | None` is tested as `match x
  // { Some(_) | None => 0, _ => 1 }`. A pattern that is misread therefore shows up as a match that
  // fails to parse or is marked malformed.
  for (const char* p : cases) expect_expr(as_pattern(p));
}

TEST(syntax_blocks, accepted) {
  // An expression that ends in a block can end its statement without a semicolon, so `match x {} -
  // 1` is a match followed by the value -1, and `{ 1 } [0]` is a block followed by an array. A dot
  // still continues it, as in `if a { b } else { c }.len()`, and in `-{1}.x + 2` the block is an
  // operand because the statement starts with an operator. Macro calls differ by delimiter: `m! {
  // x } 1` needs no semicolon, `m!(x); 1` does.
  const char* const cases[] = {
      "",
      ";",
      "1",
      "let x = 1; x",
      "let x: u8 = 1; let y; let (a, b) = (1, 2); a",
      "let Some(x) = y else { return 0 }; x",
      "let (A | B) = x;",
      "#![allow(x)] 1",
      "#[allow(x)] let x = 1; #[cfg(y)] { x }",
      "f(); g();",
      "x = 1; x",
      "if a { 1 } else { 2 } - 1" /* a statement, then "-1" */,
      "match x {} - 1",
      "{ 1 } [0]",
      "if a { b } else { c }.len()",
      "-{1}.x + 2",
      "&{x}?;",
      "match x { _ => 1 }.count()",
      "unsafe { f() } 1",
      "loop {} 1",
      "m! { x } 1",
      "m!(x); 1",
      "fn f() -> u8 { 1 } f()",
      "fn f<T: Copy>(x: T, (a, b): (u8, u8)) -> T where T: Clone { x } 1",
      "const fn f() {} unsafe fn g() {} async fn h() {} extern \"C\" fn i() {} pub(crate) fn j() {}",
      "struct T; struct U(u8); struct V { a: u8 } enum W { A } union X { a: u8 } 1",
      "const C: u8 = 1; C",
      "const _: () = (); static S: u8 = 1; static mut M: u8 = 0; 0",
      "type T<U> = Vec<U>; 0",
      "use std::mem::{self, size_of}; size_of::<u8>()",
      "use a::*; 1",
      "impl A for B { fn f(&self) {} } 1",
      "trait T { fn f(&self); } 1",
      "mod m { } mod n; 1",
      "extern crate alloc; 1",
      "extern \"C\" { fn f(); } 1",
      "macro_rules! m { () => {} } m!(); 1",
      "macro_rules! m ( () => {} ); 1",
      "unsafe impl Send for X {} 1",
      "'a: loop { break 'a; } 1",
      "let f = |x| x; f(1)",
      "x.y = 2; async move {}.await",
  };
  // The empty row is deliberate: it becomes a pair of braces with nothing but spaces between them,
  // a block without statements.
  for (const char* b : cases) expect_expr(as_block(b));
}

}  // namespace
}  // namespace varlo
