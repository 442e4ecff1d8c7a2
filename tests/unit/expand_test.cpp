// Expansions of the five derives, compared token for token with the code they must write.
#include <gtest/gtest.h>

#include <string>

#include "frame.hpp"
#include "printer.hpp"
#include "support.hpp"

namespace varlo {
namespace {

void expect_expansion(derive_id derive, const std::string& source, const std::string& expected) {
  const expansion e = expand(derive, lex_ok(source));
  ASSERT_FALSE(e.stop) << *e.stop << "\n  for: " << source;
  EXPECT_TOKENS(e.items, expected) << "  for: " << source;
}

const std::string pread_open =
    "{ type Error = ::varlo::Error; #[inline] fn try_from_ctx(src: &'a [u8], ctx: ::varlo::Endian) "
    "-> ::varlo::export::result::Result<(Self, usize), Self::Error> { use ::varlo::Pread; let offset = &mut 0; "
    "let data = Self {";
const std::string pread_close = "}; Ok((data, *offset)) } }";
const std::string pread_trait = "::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>";

std::string pread_preds(const std::string& t) {
  return t +
         ": ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian, Error = ::varlo::Error> + ::std::marker::Copy, "
         "::varlo::Error: ::std::convert::From<<" +
         t + " as ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>>::Error>, <" + t +
         " as ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>,";
}

struct expand_case {
  std::string source;
  std::string expected;
};

TEST(pread, items) {
  const expand_case cases[] = {
      {"struct S { a: u32, b: [u8; 4] }",
       "impl<'a, > " + pread_trait + " for S where S: 'a" + pread_open +
           "a: src.gread_with::<u32>(offset, ctx)?, b: src.gread_with::<[u8; 4]>(offset, ctx)?," + pread_close},
      {"pub struct S(pub u32, u16);",
       "impl<'a, > " + pread_trait + " for S where S: 'a" + pread_open +
           "0: src.gread_with::<u32>(offset, ctx)?, 1: src.gread_with::<u16>(offset, ctx)?," + pread_close},
      {"struct S {}", "impl<'a, > " + pread_trait + " for S where S: 'a" + pread_open + pread_close},
      {"struct S();", "impl<'a, > " + pread_trait + " for S where S: 'a" + pread_open + pread_close},
      {"struct S<> { a: u8 }", "impl<'a, > " + pread_trait + " for S<> where S<>: 'a" + pread_open +
                                   "a: src.gread_with::<u8>(offset, ctx)?," + pread_close},
      // Defaults may not stand in an impl's parameter list; the trailing comma stays.
      {"struct S<T: Copy = u8,> { a: T }", "impl<'a, T: Copy,> " + pread_trait + " for S<T> where " + pread_preds("T") +
                                               " S<T>: 'a" + pread_open + "a: src.gread_with::<T>(offset, ctx)?," +
                                               pread_close},
      {"struct S<T, U> { a: T, b: Vec<U> }",
       "impl<'a, T, U> " + pread_trait + " for S<T, U> where " + pread_preds("T") + pread_preds("U") + " S<T, U>: 'a" +
           pread_open + "a: src.gread_with::<T>(offset, ctx)?, b: src.gread_with::<Vec<U> >(offset, ctx)?," +
           pread_close},
      {"struct S<'b> { a: &'b [u8] }", "impl<'a, 'b> " + pread_trait + " for S<'b> where S<'b>: 'a" + pread_open +
                                           "a: src.gread_with::<&'b [u8]>(offset, ctx)?," + pread_close},
      {"struct S<'b, 'c: 'b> { a: &'c u8 }", "impl<'a, 'b, 'c: 'b> " + pread_trait +
                                                 " for S<'b, 'c> where S<'b, 'c>: 'a" + pread_open +
                                                 "a: src.gread_with::<&'c u8>(offset, ctx)?," + pread_close},
      // A declared 'a is the lifetime read from, so the struct can borrow from the input.
      {"struct P<'a> { #[varlo(ctx = 3)] payload: &'a [u8] }",
       "impl<'a> " + pread_trait + " for P<'a> where P<'a>: 'a" + pread_open +
           "payload: src.gread_with::<&'a [u8]>(offset, 3)?," + pread_close},
      // A raw lifetime is the same name: 'r#a is the 'a read from.
      {"struct P<'r#a> { payload: &'r#a [u8] }",
       "impl<'r#a> " + pread_trait + " for P<'r#a> where P<'r#a>: 'a" + pread_open +
           "payload: src.gread_with::<&'r#a [u8]>(offset, ctx)?," + pread_close},
      {"struct S<T> where T: Default { a: T }", "impl<'a, T> " + pread_trait + " for S<T> where " + pread_preds("T") +
                                                    " S<T>: 'a, T: Default" + pread_open +
                                                    "a: src.gread_with::<T>(offset, ctx)?," + pread_close},
      {"struct S<const N: usize> { a: [u8; N] }", "impl<'a, const N: usize> " + pread_trait +
                                                      " for S<N> where S<N>: 'a" + pread_open +
                                                      "a: src.gread_with::<[u8; N]>(offset, ctx)?," + pread_close},
      {"#[derive(Debug)] /// doc\n pub(crate) struct S { #[varlo(ctx = ::varlo::Endian::Big)] pub a: u32 }",
       "impl<'a, > " + pread_trait + " for S where S: 'a" + pread_open +
           "a: src.gread_with::<u32>(offset, ::varlo::Endian::Big)?," + pread_close},
  };
  for (const expand_case& c : cases) expect_expansion(derive_id::pread, c.source, c.expected);
}

// Wraps tokens [first, first + count) of a lexed declaration in an invisible group, the way a
// macro_rules! substitution hands a type over.
tokens with_invisible_group(tokens in, std::size_t first, std::size_t count) {
  token open;
  open.kind = token_kind::open;
  open.jump = static_cast<std::int32_t>(count + 1);
  token close = open;
  close.kind = token_kind::close;
  close.jump = -open.jump;
  in.insert(in.begin() + static_cast<std::ptrdiff_t>(first + count), close);
  in.insert(in.begin() + static_cast<std::ptrdiff_t>(first), open);
  // Groups around the insertion point grew by two tokens.
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i].kind == token_kind::open && i < first && i + in[i].jump > first) {
      in[i].jump += 2;
      in[i + in[i].jump].jump = -in[i].jump;
    }
  }
  for (std::size_t i = 0; i < in.size(); ++i) in[i].source = static_cast<std::uint32_t>(i);
  return in;
}

TEST(pread, invisible_groups_are_looked_through) {
  // struct S { a : [ u8 ; 4 ] } with the array type grouped twice.
  tokens in = with_invisible_group(lex_ok("struct S { a: [u8; 4] }"), 5, 5);
  in = with_invisible_group(in, 5, 7);
  const expansion e = expand(derive_id::pread, in);
  ASSERT_FALSE(e.stop);
  EXPECT_TOKENS(e.items, "impl<'a, > " + pread_trait + " for S where S: 'a" + pread_open +
                             "a: src.gread_with::<[u8; 4]>(offset, ctx)?," + pread_close);
}

// The context a Pread field passes, for the attributes written on it.
TEST(field_attribute, context_expression) {
  const std::string any_error = "<reader error>";
  const expand_case cases[] = {
      {"", "ctx"},
      {"#[varlo()]", "ctx"},
      {"#[varlo(ctx = a, ctx = b)]", "b"},
      {"#[varlo(ctx = a,)]", "a"},
      {"#[varlo[ctx = a]]", "a"},
      {"#[varlo(ctx = a)] #[varlo(ctx = b)]", "a"},
      {"#[varlo(ctx = a)] #[varlo(bogus)]", "a"},
      {"#[doc = \"x\"] #[varlo(ctx = a)] #[allow(dead_code)]", "a"},
      {"#[varlo(ctx = x.f::<u8>(1) + { 2 })]", "x.f::<u8>(1) + { 2 }"},
      {"#[varlo(ctx = if c { A } else { B })]", "if c { A } else { B }"},
      {"#[varlo(ctx = a, size)]", "::core::compile_error! { \"unrecognized attribute: size\" }"},
      {"#[varlo(type = 1)]", "::core::compile_error! { \"unrecognized attribute: type\" }"},
      {"#[varlo(a::b = 1)]", "::core::compile_error! { \"unrecognized and invalid attribute\" }"},
      {"#[varlo(a::fn)]", "::core::compile_error! { \"unrecognized and invalid attribute\" }"},
      {"#[varlo(::ctx = 1)]", "::core::compile_error! { \"unrecognized and invalid attribute\" }"},
      {"#[varlo]", any_error},
      {"#[varlo = 1]", any_error},
      {"#[varlo(ctx)]", any_error},
      {"#[varlo(ctx = )]", any_error},
      {"#[varlo(ctx = a ctx = b)]", any_error},
      {"#[varlo(\"lit\")]", any_error},
  };
  for (const expand_case& c : cases) {
    const std::string source = "struct S { " + c.source + " x: u8 }";
    const expansion e = expand(derive_id::pread, lex_ok(source));
    ASSERT_FALSE(e.stop) << *e.stop;
    const std::string text = print_tokens(e.items);
    const std::size_t begin = text.find("(offset,");
    const std::size_t end = text.rfind(")?");
    ASSERT_NE(begin, std::string::npos);
    const tokens got = lex_ok(text.substr(begin + 8, end - begin - 8));
    if (c.expected == any_error) {
      EXPECT_TRUE(print_tokens(got).starts_with(":: core :: compile_error !") ||
                  print_tokens(got).starts_with("::core::compile_error!"))
          << source << " gave " << print_tokens(got);
    } else {
      EXPECT_TOKENS(got, c.expected) << source;
    }
  }
}

TEST(field_attribute, error_tokens_point_at_the_item) {
  const tokens in = lex_ok("struct S { #[varlo(a::b = 1)] x: u8 }");
  std::uint32_t a = 0;
  while (!is_ident(in[a], "a")) ++a;
  const std::uint32_t b = a + 3;
  ASSERT_TRUE(is_ident(in[b], "b"));
  const expansion e = expand(derive_id::pread, in);
  ASSERT_FALSE(e.stop);
  std::size_t at = 0;
  while (!is_ident(e.items[at], "compile_error")) ++at;
  EXPECT_EQ(e.items[at].source, a);
  EXPECT_EQ(e.items[at - 3].source, a);  // the leading "::"
  EXPECT_EQ(e.items[at + 2].source, b);  // the brace group
  EXPECT_EQ(e.items[at + 3].source, b);  // the message
}

const std::string pwrite_head =
    "type Error = ::varlo::Error; #[inline] fn try_into_ctx(self, dst: &mut [u8], ctx: "
    "::varlo::Endian) -> ::varlo::export::result::Result<usize, Self::Error>";
const std::string pwrite_trait = "::varlo::ctx::TryIntoCtx<::varlo::Endian>";

std::string pwrite_body(const std::string& writes) {
  return "{ " + pwrite_head + " { use ::varlo::Pwrite; let offset = &mut 0; " + writes + " Ok(*offset) } }";
}
const std::string pwrite_by_value_body =
    "{ " + pwrite_head + " { <&Self as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::try_into_ctx(&self, dst, ctx) } }";

std::string pwrite_entry(const std::string& t) {
  return t + ": ::varlo::ctx::TryIntoCtx<::varlo::Endian>, ::varlo::Error: ::std::convert::From<<" + t +
         " as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error>, <" + t +
         " as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>";
}

TEST(pwrite, items) {
  const expand_case cases[] = {
      {"struct S { a: u32, b: [u8; 4] }",
       "impl<'a, > " + pwrite_trait + " for &'a S " +
           pwrite_body("dst.gwrite_with(&self.a, offset, ctx)?; for i in 0..4usize { dst.gwrite_with(&self.b[i], "
                       "offset, ctx)?; };") +
           "impl " + pwrite_trait + " for S " + pwrite_by_value_body},
      {"struct S(u32, [u8; 4]);",
       "impl<'a, > " + pwrite_trait + " for &'a S " +
           pwrite_body("dst.gwrite_with(&self.0, offset, ctx)?; for i in 0..4usize { dst.gwrite_with(&self.1[i], "
                       "offset, ctx)?; };") +
           "impl " + pwrite_trait + " for S " + pwrite_by_value_body},
      {"struct S<> {}", "impl<'a, > " + pwrite_trait + " for &'a S<> " + pwrite_body("") + "impl<> " + pwrite_trait +
                            " for S<> " + pwrite_by_value_body},
      // Every field form: reference, slice reference (unit context), array of arrays, plain.
      {"struct S<'b> { r: &'b str, #[varlo(ctx = 5)] s: &'b [u8], t: &'b [u8; 4], m: &'b mut [u8], p: *const u8, "
       "q: (u8, u16), n: [[u8; 2]; 3] }",
       "impl<'a, 'b> " + pwrite_trait + " for &'a S<'b> " +
           pwrite_body("dst.gwrite_with(self.r, offset, ctx)?; dst.gwrite_with(self.s, offset, ())?; "
                       "dst.gwrite_with(self.t, offset, ctx)?; dst.gwrite_with(self.m, offset, ())?; "
                       "dst.gwrite_with(&self.p, offset, ctx)?; dst.gwrite_with(&self.q, offset, ctx)?; "
                       "for i in 0..3usize { dst.gwrite_with(&self.n[i], offset, ctx)?; };") +
           "impl<'b> " + pwrite_trait + " for S<'b> where Self: ::std::marker::Copy, " + pwrite_by_value_body},
      // A malformed attribute on a slice reference is still reported.
      {"struct S<'b> { #[varlo(size)] s: &'b [u8] }",
       "impl<'a, 'b> " + pwrite_trait + " for &'a S<'b> " +
           pwrite_body(
               "dst.gwrite_with(self.s, offset, ::core::compile_error! { \"unrecognized attribute: size\" })?;") +
           "impl<'b> " + pwrite_trait + " for S<'b> where Self: ::std::marker::Copy, " + pwrite_by_value_body},
      {"struct S<T: Copy> { a: T }",
       "impl<'a, T: Copy> " + pwrite_trait + " for &'a S<T> where " + pwrite_entry("&'a T") +
           pwrite_body("dst.gwrite_with(&self.a, offset, ctx)?;") + "impl<T: Copy> " + pwrite_trait +
           " for S<T> where Self: ::std::marker::Copy, " + pwrite_entry("T") + ", for<'b> &'b S<T>: " +
           "::varlo::ctx::TryIntoCtx<::varlo::Endian, Error = ::varlo::Error> " + pwrite_by_value_body},
      {"struct S<T, U = u8> where T: Default { a: T, b: U }",
       "impl<'a, T, U> " + pwrite_trait + " for &'a S<T, U> where " + pwrite_entry("&'a T") + ", " +
           pwrite_entry("&'a U") + ", T: Default " +
           pwrite_body("dst.gwrite_with(&self.a, offset, ctx)?; dst.gwrite_with(&self.b, offset, ctx)?;") +
           "impl<T, U> " + pwrite_trait + " for S<T, U> where Self: ::std::marker::Copy, " + pwrite_entry("T") + ", " +
           pwrite_entry("U") + ", for<'b> &'b S<T, U>: " +
           "::varlo::ctx::TryIntoCtx<::varlo::Endian, Error = ::varlo::Error>, T: Default " + pwrite_by_value_body},
      // In the borrowed item `Self` is the reference, so the declaration's `Self` becomes the struct.
      {"struct S<T: From<Self>> where Self: Default { a: T }",
       "impl<'a, T: From<S<T> > > " + pwrite_trait + " for &'a S<T> where " + pwrite_entry("&'a T") +
           ", S<T>: Default " + pwrite_body("dst.gwrite_with(&self.a, offset, ctx)?;") + "impl<T: From<Self> > " +
           pwrite_trait + " for S<T> where Self: ::std::marker::Copy, " + pwrite_entry("T") + ", for<'b> &'b S<T>: " +
           "::varlo::ctx::TryIntoCtx<::varlo::Endian, Error = ::varlo::Error>, Self: Default " + pwrite_by_value_body},
      // A declared 'a: the borrowed item takes a lifetime that nothing in the declaration names.
      {"struct Packet<'a> { len: u16, payload: &'a [u8] }",
       "impl<'x, 'a> " + pwrite_trait + " for &'x Packet<'a> " +
           pwrite_body("dst.gwrite_with(&self.len, offset, ctx)?; dst.gwrite_with(self.payload, offset, ())?;") +
           "impl<'a> " + pwrite_trait + " for Packet<'a> where Self: ::std::marker::Copy, " + pwrite_by_value_body},
      {"struct P<'a, 'x, T: for<'x1> Fn(&'x1 u8)> { a: &'x u8, t: T }",
       "impl<'x2, 'a, 'x, T: for<'x1> Fn(&'x1 u8)> " + pwrite_trait + " for &'x2 P<'a, 'x, T> where " +
           pwrite_entry("&'x2 T") +
           pwrite_body("dst.gwrite_with(self.a, offset, ctx)?; dst.gwrite_with(&self.t, offset, ctx)?;") +
           "impl<'a, 'x, T: for<'x1> Fn(&'x1 u8)> " + pwrite_trait +
           " for P<'a, 'x, T> where Self: ::std::marker::Copy, " + pwrite_entry("T") + ", for<'b> &'b P<'a, 'x, T>: " +
           "::varlo::ctx::TryIntoCtx<::varlo::Endian, Error = ::varlo::Error> " + pwrite_by_value_body},
      // Raw lifetimes are the plain names: 'r#a takes 'x for the borrow, and 'r#x takes 'x1.
      {"struct R<'r#a> { a: &'r#a u8 }",
       "impl<'x, 'r#a> " + pwrite_trait + " for &'x R<'r#a> " + pwrite_body("dst.gwrite_with(self.a, offset, ctx)?;") +
           "impl<'r#a> " + pwrite_trait + " for R<'r#a> where Self: ::std::marker::Copy, " + pwrite_by_value_body},
      {"struct R<'a, 'r#x>(&'r#x u8);", "impl<'x1, 'a, 'r#x> " + pwrite_trait + " for &'x1 R<'a, 'r#x> " +
                                            pwrite_body("dst.gwrite_with(self.0, offset, ctx)?;") + "impl<'a, 'r#x> " +
                                            pwrite_trait + " for R<'a, 'r#x> where Self: ::std::marker::Copy, " +
                                            pwrite_by_value_body},
      {"struct S<const N: usize> { a: [u8; 2] }",
       "impl<'a, const N: usize> " + pwrite_trait + " for &'a S<N> " +
           pwrite_body("for i in 0..2usize { dst.gwrite_with(&self.a[i], offset, ctx)?; };") + "impl<const N: usize> " +
           pwrite_trait + " for S<N> where Self: ::std::marker::Copy, " + pwrite_by_value_body},
  };
  for (const expand_case& c : cases) expect_expansion(derive_id::pwrite, c.source, c.expected);
}

TEST(pwrite, array_lengths_are_written_afresh_in_decimal) {
  const expand_case cases[] = {
      {"4", "4usize"},     {"0x10", "16usize"}, {"16usize", "16usize"},
      {"1_0", "10usize"},  {"0", "0usize"},     {"16u8", "16usize"},
      {"0b101", "5usize"}, {"0o17", "15usize"}, {"18446744073709551615", "18446744073709551615usize"},
  };
  for (const expand_case& c : cases) {
    expect_expansion(derive_id::pwrite, "struct S { a: [u8; " + c.source + "] }",
                     "impl<'a, > " + pwrite_trait + " for &'a S " +
                         pwrite_body("for i in 0.." + c.expected + " { dst.gwrite_with(&self.a[i], offset, ctx)?; };") +
                         "impl " + pwrite_trait + " for S " + pwrite_by_value_body);
  }
}

const std::string size_head = "{ #[inline] fn size_with(ctx: &::varlo::Endian) -> usize { 0";
const std::string size_trait = "::varlo::ctx::SizeWith<::varlo::Endian>";

TEST(size_with, items) {
  const std::string plain =
      "impl " + size_trait + " for S " + size_head + " + <u32>::size_with(ctx) + (8usize * <u16>::size_with(ctx)) } }";
  const expand_case cases[] = {
      {"struct S { a: u32, b: [u16; 8] }", plain},
      {"struct S(u32, [u16; 0x8]);", plain},
      {"struct S {}", "impl " + size_trait + " for S " + size_head + " } }"},
      {"struct S();", "impl " + size_trait + " for S " + size_head + " } }"},
      {"struct S<> { a: u8 }", "impl<> " + size_trait + " for S<> " + size_head + " + <u8>::size_with(ctx) } }"},
      {"struct S<'b, T: Copy = u8> { a: T, #[varlo(ctx = ::varlo::Endian::Big)] b: [[u8; 4]; 2], c: &'b u8 }",
       "impl<'b, T: Copy> " + size_trait + " for S<'b, T> where T: " + size_trait + " " + size_head +
           " + <T>::size_with(ctx) + (2usize * <[u8; 4]>::size_with(&::varlo::Endian::Big)) + <&'b u8>::size_with(ctx) "
           "} }"},
      {"struct S<'b> { #[varlo(ctx = E)] a: u8, b: [u8; 0] }",
       "impl<'b> " + size_trait + " for S<'b> where " + size_head +
           " + <u8>::size_with(&E) + (0usize * <u8>::size_with(ctx)) } }"},
      {"struct S<T, U> where T: Copy { a: T, b: U }",
       "impl<T, U> " + size_trait + " for S<T, U> where T: " + size_trait + ", U: " + size_trait + ", T: Copy " +
           size_head + " + <T>::size_with(ctx) + <U>::size_with(ctx) } }"},
      {"struct S<const N: usize> { a: u8 }",
       "impl<const N: usize> " + size_trait + " for S<N> where " + size_head + " + <u8>::size_with(ctx) } }"},
  };
  for (const expand_case& c : cases) expect_expansion(derive_id::size_with, c.source, c.expected);
}

const std::string cread_open =
    "{ #[inline] fn from_ctx(src: &[u8], ctx: ::varlo::Endian) -> Self { use ::varlo::Cread; let offset = &mut 0; "
    "let data = Self {";
const std::string cread_close = "}; data } }";
const std::string cread_trait = "::varlo::ctx::FromCtx<::varlo::Endian>";

TEST(ioread, items) {
  const std::string a_u32 =
      "a: { let res = src.cread_with::<u32>(*offset, ctx); *offset += ::varlo::export::mem::size_of::<u32>(); res },";
  const expand_case cases[] = {
      {"struct S { a: u32, b: [u16; 2] }",
       "impl " + cread_trait + " for S " + cread_open + a_u32 +
           " b: { let mut __tmp: [u16; 2] = [0u8.into(); 2usize]; for i in 0..__tmp.len() { __tmp[i] = "
           "src.cread_with(*offset, ctx); *offset += ::varlo::export::mem::size_of::<u16>(); } __tmp }," +
           cread_close},
      {"struct S(#[varlo(ctx = ::varlo::BE)] u16, [[u8; 4]; 0x2]);",
       "impl " + cread_trait + " for S " + cread_open +
           "0: { let res = src.cread_with::<u16>(*offset, ::varlo::BE); *offset += "
           "::varlo::export::mem::size_of::<u16>(); res }, 1: { let mut __tmp: [[u8; 4]; 0x2] = [0u8.into(); 2usize]; "
           "for i in 0..__tmp.len() { __tmp[i] = src.cread_with(*offset, ctx); *offset += "
           "::varlo::export::mem::size_of::<[u8; 4]>(); } __tmp }," +
           cread_close},
      {"struct S {}", "impl " + cread_trait + " for S " + cread_open + cread_close},
      {"struct S<'b, T: Copy = u8> where T: Default { a: u32 }",
       "impl<'b, T: Copy> " + cread_trait + " for S<'b, T> where T: " + cread_trait +
           " + ::std::convert::From<u8> + ::std::marker::Copy, T: Default, " + cread_open + a_u32 + cread_close},
      {"struct S<'b> { a: u32 }", "impl<'b> " + cread_trait + " for S<'b> where " + cread_open + a_u32 + cread_close},
      {"struct S<const N: usize> { a: u32 }",
       "impl<const N: usize> " + cread_trait + " for S<N> where " + cread_open + a_u32 + cread_close},
  };
  for (const expand_case& c : cases) expect_expansion(derive_id::ioread, c.source, c.expected);
}

const std::string cwrite_trait = "::varlo::ctx::IntoCtx<::varlo::Endian>";
const std::string cwrite_method = "#[inline] fn into_ctx(self, dst: &mut [u8], ctx: ::varlo::Endian)";

std::string cwrite_body(const std::string& writes) {
  return "{ " + cwrite_method + " { use ::varlo::Cwrite; let offset = &mut 0; " + writes + " ; } }";
}
const std::string cwrite_by_value_body = "{ " + cwrite_method + " { (&self).into_ctx(dst, ctx) } }";

TEST(iowrite, items) {
  const std::string pred = cwrite_trait + " + ::std::marker::Copy";
  const expand_case cases[] = {
      {"struct S { a: u32, b: [u16; 2] }",
       "impl<'a, > " + cwrite_trait + " for &'a S " +
           cwrite_body("dst.cwrite_with(self.a, *offset, ctx); *offset += ::varlo::export::mem::size_of::<u32>(); ; "
                       "let size = ::varlo::export::mem::size_of::<u16>(); for i in 0..self.b.len() { "
                       "dst.cwrite_with(self.b[i], *offset, ctx); *offset += size; };") +
           "impl " + cwrite_trait + " for S " + cwrite_by_value_body},
      {"struct S(u32, [u16; N]);",
       "impl<'a, > " + cwrite_trait + " for &'a S " +
           cwrite_body("dst.cwrite_with(self.0, *offset, ctx); *offset += ::varlo::export::mem::size_of::<u32>(); ; "
                       "let size = ::varlo::export::mem::size_of::<u16>(); for i in 0..self.1.len() { "
                       "dst.cwrite_with(self.1[i], *offset, ctx); *offset += size; };") +
           "impl " + cwrite_trait + " for S " + cwrite_by_value_body},
      {"struct S();", "impl<'a, > " + cwrite_trait + " for &'a S " + cwrite_body("") + "impl " + cwrite_trait +
                          " for S " + cwrite_by_value_body},
      {"struct S<T: Copy, U> where U: Default { #[varlo(ctx = e)] a: T }",
       "impl<'a, T: Copy, U> " + cwrite_trait + " for &'a S<T, U> where T: " + pred + ", U: " + pred + ", U: Default " +
           cwrite_body("dst.cwrite_with(self.a, *offset, e); *offset += ::varlo::export::mem::size_of::<T>(); ;") +
           "impl<T: Copy, U> " + cwrite_trait + " for S<T, U> where T: " + pred + ", U: " + pred + ", U: Default " +
           cwrite_by_value_body},
      {"struct S<T> where Self: Default { a: T }",
       "impl<'a, T> " + cwrite_trait + " for &'a S<T> where T: " + pred + ", S<T>: Default " +
           cwrite_body("dst.cwrite_with(self.a, *offset, ctx); *offset += ::varlo::export::mem::size_of::<T>(); ;") +
           "impl<T> " + cwrite_trait + " for S<T> where T: " + pred + ", Self: Default " + cwrite_by_value_body},
      {"struct P<'a> { a: &'a u8 }",
       "impl<'x, 'a> " + cwrite_trait + " for &'x P<'a> where " +
           cwrite_body(
               "dst.cwrite_with(self.a, *offset, ctx); *offset += ::varlo::export::mem::size_of::<&'a u8>(); ;") +
           "impl<'a> " + cwrite_trait + " for P<'a> where " + cwrite_by_value_body},
      {"struct S<const N: usize> { a: [u8; N] }",
       "impl<'a, const N: usize> " + cwrite_trait + " for &'a S<N> where " +
           cwrite_body("let size = ::varlo::export::mem::size_of::<u8>(); for i in 0..self.a.len() { "
                       "dst.cwrite_with(self.a[i], *offset, ctx); *offset += size; };") +
           "impl<const N: usize> " + cwrite_trait + " for S<N> where " + cwrite_by_value_body},
  };
  for (const expand_case& c : cases) expect_expansion(derive_id::iowrite, c.source, c.expected);
}

struct stop_case {
  derive_id derive;
  std::string source;
  std::string message;
};

TEST(frame, stops) {
  const std::string unwrap = "called `Result::unwrap()` on an `Err` value: ";
  const std::string too_big = "struct S { a: [u8; 18446744073709551616] }";
  const stop_case cases[] = {
      {derive_id::pread, "enum E { A, B(u8) }", "Pread can only be derived for structs"},
      {derive_id::pread, "enum E {}", "Pread can only be derived for structs"},
      {derive_id::pread, "union U { a: u8 }", "Pread can only be derived for structs"},
      {derive_id::pread, "struct S;", "Pread can not be derived for unit structs"},
      {derive_id::pwrite, "enum E { A }", "Pwrite can only be derived for structs"},
      {derive_id::pwrite, "pub struct S<T> where T: Copy;", "Pwrite can not be derived for unit structs"},
      {derive_id::size_with, "union U { a: u8 }", "SizeWith can only be derived for structs"},
      {derive_id::size_with, "struct S;", "SizeWith can not be derived for unit structs"},
      {derive_id::ioread, "enum E { A = 1 }", "IOread can only be derived for structs"},
      {derive_id::ioread, "struct S;", "IOread can not be derived for unit structs"},
      {derive_id::iowrite, "union U { a: u8 }", "IOwrite can only be derived for structs"},
      {derive_id::iowrite, "struct S;", "IOwrite can not be derived for unit structs"},
      {derive_id::pwrite, "struct S { a: [u8; N] }", "Pwrite derive with bad array constexpr"},
      {derive_id::pwrite, "struct S { #[varlo(ctx = e)] a: [u8; (4)] }", "Pwrite derive with bad array constexpr"},
      {derive_id::pwrite, "struct S { a: [u8; 2 + 2] }", "Pwrite derive with bad array constexpr"},
      {derive_id::pwrite, "struct S { a: [u8; { 4 }] }", "Pwrite derive with bad array constexpr"},
      {derive_id::pwrite, "struct S { a: [u8; 4.0] }", "Pwrite derive with bad array constexpr"},
      {derive_id::pwrite, "struct S { a: [u8; N], b: [u8; 18446744073709551616] }",
       "Pwrite derive with bad array constexpr"},
      {derive_id::size_with, "struct S { a: [u8; N] }", "SizeWith derive with bad array constexpr"},
      {derive_id::size_with, "struct S { a: u8, b: [u8; -1] }", "SizeWith derive with bad array constexpr"},
      {derive_id::ioread, "struct S { a: [u8; N] }", "IOread derive with bad array constexpr"},
      {derive_id::ioread, "struct S(#[varlo(ctx = e)] [u8; LEN]);", "IOread derive with bad array constexpr"},
  };
  for (const stop_case& c : cases) {
    const expansion e = expand(c.derive, lex_ok(c.source));
    ASSERT_TRUE(e.stop) << c.source;
    EXPECT_EQ(*e.stop, c.message) << c.source;
    EXPECT_TRUE(e.items.empty());
  }
  for (const derive_id d : {derive_id::pwrite, derive_id::size_with, derive_id::ioread}) {
    const expansion e = expand(d, lex_ok(too_big));
    ASSERT_TRUE(e.stop);
    EXPECT_TRUE(e.stop->starts_with(unwrap)) << *e.stop;
  }
  for (const derive_id d : {derive_id::pread, derive_id::iowrite}) {
    EXPECT_FALSE(expand(d, lex_ok(too_big)).stop);
    EXPECT_FALSE(expand(d, lex_ok("struct S { a: [u8; N + 1] }")).stop);
  }
  for (const std::string bad : {"fn f() {}", "struct S { a: }", "struct S { a: u8 } extra", "struct"}) {
    const expansion e = expand(derive_id::pread, lex_ok(bad));
    ASSERT_TRUE(e.stop) << bad;
    EXPECT_TRUE(e.stop->starts_with(unwrap)) << *e.stop;
    EXPECT_GT(e.stop->size(), unwrap.size()) << bad;
  }
}

}  // namespace
}  // namespace varlo
