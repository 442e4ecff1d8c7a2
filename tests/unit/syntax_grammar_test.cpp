// The reader's type, expression, pattern and statement grammars, each seen through a declaration:
// a type as a field's type, an expression as an array length, a pattern in a match arm, statements
// in a block.
#include <gtest/gtest.h>

#include <string>

#include "support.hpp"
#include "syntax/syntax.hpp"

namespace varlo {
namespace {

struct result {
  bool ok = false;
  std::string message;
};

result read(const std::string& src) {
  const tokens in = lex_ok(src);
  derive_input d;
  syntax_error error;
  result r;
  r.ok = parse_derive_input(in, d, error);
  r.message = error.message;
  return r;
}

std::string as_type(const std::string& t) {
  return "struct S { a: " + t + " }";
}
std::string as_expr(const std::string& e) {
  return "struct S { a: [u8; " + e + "] }";
}
std::string as_pattern(const std::string& p) {
  return as_expr("match x { " + p + " => 0, _ => 1 }");
}
std::string as_block(const std::string& s) {
  return as_expr("{ " + s + " }");
}

struct rejected {
  const char* text;
  const char* message;
};

void expect_accepted(const char* const* begin, const char* const* end, std::string (*wrap)(const std::string&)) {
  for (const char* const* c = begin; c != end; ++c) {
    const result r = read(wrap(*c));
    EXPECT_TRUE(r.ok) << *c << "\n  error: " << r.message;
  }
}

void expect_rejected(const rejected* begin, const rejected* end, std::string (*wrap)(const std::string&)) {
  for (const rejected* c = begin; c != end; ++c) {
    const result r = read(wrap(c->text));
    EXPECT_FALSE(r.ok) << c->text;
    EXPECT_NE(r.message.find(c->message), std::string::npos)
        << c->text << "\n  message: " << r.message << "\n  wanted:  " << c->message;
  }
}

TEST(syntax_types, accepted) {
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
      "A<(), [u8; 0], fn()>",
  };
  expect_accepted(std::begin(cases), std::end(cases), as_type);
}

TEST(syntax_types, rejected) {
  const rejected cases[] = {
      {"", "expected type"},
      {"1", "expected type"},
      {"'a", "expected type"},
      {"fn", "expected `(`"},
      {"*u8", "expected `mut` or `const` keyword in raw pointer type"},
      {"&dyn A + B", "expected `,` or `}`"},
      {"&impl A + B", "expected `,` or `}`"},
      {"u8 + Send", "expected `,` or `}`"},
      {"Box<Trait + Send>", "expected `,` or `>`"},
      {"dyn", "at least one trait must be specified"},
      {"impl", "at least one trait must be specified"},
      {"dyn + Send", "at least one trait must be specified"},
      {"Vec<u8", "expected `,` or `>`"},
      {"Vec<u8 u16>", "expected `,` or `>`"},
      {"Vec<1 + 2>", "expected `,` or `>`"},
      {"A<Item = 3>", "expected type"},
      {"[u8; ]", "expected expression"},
      {"[u8 u8]", "expected `;` or `]`"},
      {"[u8; 1 2]", "unexpected token"},
      {"(u8 u8)", "expected `,` or `)`"},
      {"<T as Tr>", "expected `::`"},
      {"<T Tr>::A", "expected `as` or `>`"},
      {"<T>::", "expected identifier"},
      {"a::", "expected identifier"},
      {"a::<>::", "expected identifier"},
      {"for<'a> Tr<'a>", "expected `fn` after a `for<..>` binder"},
      {"for<'a: 'b> fn()", "lifetime bounds cannot be used in this context"},
      {"fn(...)", "only `extern` function pointer types may be C-variadic"},
      {"extern \"C\" fn(..., u8)", "`...` must be the last parameter"},
      {"extern 1 fn()", "expected an ABI string"},
      {"fn(u8 u8)", "expected `,` or `)`"},
      {"fn(mut x: u8)", "expected type"},
      {"fn() -> dyn A + B", "expected `,` or `}`"},
      {"impl use<1> + Tr", "expected lifetime or type parameter"},
      {"dyn use<'a> + Tr", "at least one trait must be specified"},
      {"a::<u8>!()", "expected `,` or `}`"},
      {"struct", "expected type"},
      {"{ u8 }", "expected type"},
  };
  expect_rejected(std::begin(cases), std::end(cases), as_type);
}

TEST(syntax_exprs, accepted) {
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
  };
  expect_accepted(std::begin(cases), std::end(cases), as_expr);
}

TEST(syntax_exprs, rejected) {
  const rejected cases[] = {
      {"", "expected expression"},
      {"1 +", "expected expression"},
      {"+ 1", "expected expression"},
      {"1 2", "unexpected token"},
      {"a < b < c", "comparison operators cannot be chained"},
      {"a == b == c", "comparison operators cannot be chained"},
      {"a < b > c", "comparison operators cannot be chained"},
      {"a <= b != c", "comparison operators cannot be chained"},
      {"a..b..c", "range operators cannot be chained"},
      {"..a..b", "range operators cannot be chained"},
      {"a..b = c", "unexpected token"},
      {"x.. as u8", "unexpected token"},
      {"'as: loop {}", "expected expression"},
      {"'static: loop {}", "expected expression"},
      {"loop { break 'fn; }", "expected `;` or `}`"},
      {"a...b", "unexpected token: `...`"},
      {"..=", "inclusive range with no end"},
      {"a..=", "inclusive range with no end"},
      {"a as", "expected type"},
      {"a as u8 < b", "expected `,` or `>`"},
      {"let x = 1", "expected expression, found `let` statement"},
      {"a && let x = b", "expected expression, found `let` statement"},
      {"if let Some(x) = y && z { 1 } else { 0 }", "`let` chains are only allowed in Rust 2024 or later"},
      {"if let Some(x) = y || z { 1 } else { 0 }", "`let` chains are only allowed in Rust 2024 or later"},
      {"if (let x = y) {}", "expected expression, found `let` statement"},
      {"if S { a: 1 }.a == 1 { 0 } else { 1 }", "expected `;` or `}`"},
      {"while S { a: 1 }.a {}", "expected `;` or `}`"},
      {"if x { 1 } else 2", "expected `{` or `if`"},
      {"if x 1", "expected `{`"},
      {"f(1 2)", "expected `,` or `)`"},
      {"a[1 2]", "unexpected token"},
      {"[1, 2; 3]", "expected `,` or `]`"},
      {"[1 2]", "expected `,`, `;` or `]`"},
      {"a.", "expected field or method name"},
      {"a.0u8", "expected field or method name"},
      {"a.f::<u8>", "expected `(`"},
      {"a.f::u8()", "expected `<`"},
      {"a.await()", "incorrect use of `await`"},
      {"if let x = return break {} else {}", "expected `{`"},
      {"S { a: 1, ..b, }", "unexpected token"},
      {"S { 0 }", "expected `:`"},
      {"S { a: 1 b: 2 }", "expected `,` or `}`"},
      {"S { fn: 1 }", "expected field name"},
      {"|x| -> u8 x", "expected `{`"},
      {"|x y| x", "expected `,` or `|`"},
      {"|x", "expected `,` or `|`"},
      {"move x", "expected `|`"},
      {"async x", "expected `|`"},
      {"match x { 1 => 2 3 => 4 }", "expected `,` or `}`"},
      {"match x { 1 2 }", "expected `=>`"},
      {"match x { A => m! {} B => 1 }", "expected `,` or `}`"},
      {"match x { A => 1 + {} B => 1 }", "expected `,` or `}`"},
      {"match x { 1 => }", "expected expression"},
      {"match x 1", "expected `{`"},
      {"match S { a: 1 }.a { _ => 0 }", "expected `=>`"},  // the braces after the path are the arms
      {"for x y {}", "expected `in`"},
      {"for x in y", "expected `{`"},
      {"while x", "expected `{`"},
      {"loop", "expected `{`"},
      {"'a: 1", "expected `loop`, `while`, `for` or a block after a label"},
      {"'a loop {}", "expected `:`"},
      {"'a", "expected `:`"},
      {"unsafe 1", "expected `{`"},
      {"yield 1", "expected expression"},
      {"box 1", "expected expression"},
      {"static || 1", "expected expression"},
      {"&raw const", "expected expression"},
      {"<T as Tr>::A { a: 1 }", "unexpected token"},
      {"a::<u8>!()", "unexpected token"},
      {"x = ", "expected expression"},
  };
  expect_rejected(std::begin(cases), std::end(cases), as_expr);
}

TEST(syntax_patterns, accepted) {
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
  expect_accepted(std::begin(cases), std::end(cases), as_pattern);
}

TEST(syntax_patterns, rejected) {
  const rejected cases[] = {
      {"A || B", "unexpected `||` in pattern"},
      {"1...5", "`...` range patterns are deprecated"},
      {"...5", "`...` range patterns are deprecated"},
      {"..=", "expected end of the range pattern"},
      {"1..=", "expected end of the range pattern"},
      {"-x", "expected literal"},
      {"box x", "expected pattern"},
      {"ref 1", "expected identifier"},
      {"x @", "expected pattern"},
      {"S { .., a }", "expected `}` after `..`"},
      {"S { a b }", "expected `,` or `}`"},
      {"S { 0 }", "expected `:`"},
      {"S { fn }", "expected field pattern"},
      {"(a b)", "expected `,`"},
      {"[a b]", "expected `,`"},
      {"fn", "expected pattern"},
      {"a::", "expected identifier"},
  };
  expect_rejected(std::begin(cases), std::end(cases), as_pattern);
}

TEST(syntax_blocks, accepted) {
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
  expect_accepted(std::begin(cases), std::end(cases), as_block);
}

TEST(syntax_blocks, rejected) {
  const rejected cases[] = {
      {"1 2", "expected `;` or `}`"},
      {"let x = 1", "expected `;`"},
      {"let = 1;", "expected pattern"},
      {"let x: = 1;", "expected type"},
      {"let x = 1 else 2;", "expected `{`"},
      {"#[a]", "expected statement after outer attribute"},
      {"1; #![a]", "an inner attribute is not permitted in this context"},
      {"fn f() -> u8;", "expected `{`"},
      {"fn f(x) {}", "expected `:`"},
      {"const C = 1;", "expected `:`"},
      {"const C: u8;", "expected `=`"},
      {"static S: u8 = 1", "expected `;`"},
      {"type T;", "expected `=`"},
      {"struct T", "expected one of: `where`, `{`, `(`, `;`"},
      {"pub 1", "expected item"},
      {"use a::b", "expected `;` or `{`"},
      {"x = 1 2", "expected `;` or `}`"},
      {"!{}[0]", "expected `;` or `}`"},  // the operand keeps the statement's rules
      {"-{1}(2)", "expected `;` or `}`"},
      {"let A | B = x;", "expected `;`"},
      {"let x = S { a: 1 } else { return };", "right curly brace `}` before `else`"},
      {"let x = if a { 1 } else { 2 } else { return };", "right curly brace `}` before `else`"},
      {"let x = a || b else { return };", "cannot be directly assigned in `let...else`"},
      {"let x = a && b else { return };", "cannot be directly assigned in `let...else`"},
  };
  expect_rejected(std::begin(cases), std::end(cases), as_block);
}

}  // namespace
}  // namespace varlo
