// What the five derives write, piece by piece: each row names the derive, a declaration and the piece
// of the output it is about, written as Rust text with `...` for any tokens (see contains_tokens).
// The whole outputs, method shells included, are stated once, in the golden files of tests/expand.
#include "expand/expand.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>

#include "support.hpp"
#include "tokens/printer.hpp"

namespace varlo {
namespace {

// Lexes small Rust declarations, runs `expand` on them and compares the tokens that come out with
// expected Rust text. Where a piece of output is enough, a table of rows goes through
// `expect_pieces`; the later tests keep their own loops because they change the tokens before the
// expansion, pick out one argument or look at token positions. Groups without a delimiter cannot
// be written in source text, so a helper inserts them into the lexed tokens and mends the jumps
// and source indexes. An expansion that stops has a message and no tokens, so the loops test
// `stop` before they look at the items.
struct piece_case {
  derive_id derive;
  std::string source;
  std::string piece;
};

void expect_pieces(std::span<const piece_case> cases) {
  for (const piece_case& c : cases) {
    const expansion e = expand(c.derive, lex_ok(c.source));
    // The message is built only when the assertion fails, which is when `stop` has a value to
    // read. ASSERT leaves this helper at once, so later rows go unchecked, while the EXPECTs below
    // let the table go on.
    ASSERT_FALSE(e.stop) << *e.stop << "\n  for: " << c.source;
    // Nothing of the declaration (attributes, visibility) comes before the impls.
    ASSERT_FALSE(e.items.empty()) << c.source;
    EXPECT_TRUE(is_ident(e.items.front(), "impl")) << c.source;
    EXPECT_CONTAINS_TOKENS(e.items, c.piece) << "  for: " << c.source;
  }
}

// The traits with their context type filled in, for Pread, Pwrite, SizeWith, IOread and IOwrite in
// that order. Only Pread's has a lifetime: 'a is that of the source slice, which lets fields
// borrow from the input.
const std::string pread_trait = "::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>";
const std::string pwrite_trait = "::varlo::ctx::TryIntoCtx<::varlo::Endian>";
const std::string size_trait = "::varlo::ctx::SizeWith<::varlo::Endian>";
const std::string cread_trait = "::varlo::ctx::FromCtx<::varlo::Endian>";
const std::string cwrite_trait = "::varlo::ctx::IntoCtx<::varlo::Endian>";

// Pread's predicates for a type parameter `t`, comma included.
std::string pread_preds(const std::string& t) {
  // Three predicates: `t` can be read with `::varlo::Error` as its error and is Copy, and the two
  // error types convert into each other in both directions. The last one ends in `varlo::Error`
  // without the leading `::`, as the output does. The closing comma lets the next parameter's
  // predicates, or `S<T>: 'a`, follow directly.
  return t +
         ": ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian, Error = ::varlo::Error> + ::std::marker::Copy, "
         "::varlo::Error: ::std::convert::From<<" +
         t + " as ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>>::Error>, <" + t +
         " as ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>,";
}

// Pwrite's predicates for a type `t` (a parameter, or a reference to one), no comma after.
std::string pwrite_entry(const std::string& t) {
  // Unlike Pread's, this asks for neither Copy nor a fixed error type. The borrowed item passes
  // "&'a T" and the by-value item "T", since the first writes references to the fields. Callers
  // put the commas between entries themselves.
  return t + ": ::varlo::ctx::TryIntoCtx<::varlo::Endian>, ::varlo::Error: ::std::convert::From<<" + t +
         " as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error>, <" + t +
         " as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>";
}

// The by-value Pwrite item's predicate that the borrowed item exists for `self` at every lifetime.
std::string pwrite_defers(const std::string& self) {
  // For `S<T>` this gives `for<'b> &'b S<T>: ...` with the error fixed to `::varlo::Error`. The
  // rows below expect it only where the struct has a type parameter; with lifetimes or const
  // parameters alone the by-value item asks just for `Self: Copy`.
  return "for<'b> &'b " + self + ": ::varlo::ctx::TryIntoCtx<::varlo::Endian, Error = ::varlo::Error>";
}

// Each impl header up to its body: generics (defaults dropped), trait, self type and where clause.
// Pwrite and IOwrite write two items, for the reference and by value.
TEST(expand, impl_headers) {
  // Both IOwrite items put this bound on a type parameter even if no field uses it: in the row
  // with `S<T, U>` and the single field `a: T`, U has it too.
  const std::string cwrite_pred = cwrite_trait + " + ::std::marker::Copy";
  // Added predicates come before the declaration's own, and in Pread `S<T>: 'a` stands between the
  // two. An added lifetime goes first in the parameter list with a comma, which stays when nothing
  // follows: `impl<'a, >`. For the borrowed items that lifetime must be new: 'a if free, then 'x,
  // then 'x1 and so on. In `P<'a, 'x, T: for<'x1> Fn(&'x1 u8)>` the names 'a, 'x and the nested
  // 'x1 are taken, so the result is 'x2.
  const piece_case cases[] = {
      {derive_id::pread, "struct S { a: u32, b: [u8; 4] }", "impl<'a, > " + pread_trait + " for S where S: 'a { ... }"},
      {derive_id::pread, "#[derive(Debug)] /// doc\n pub(crate) struct S { #[varlo(ctx = E)] pub a: u32 }",
       "impl<'a, > " + pread_trait + " for S where S: 'a { ... }"},
      {derive_id::pread, "struct S<> { a: u8 }", "impl<'a, > " + pread_trait + " for S<> where S<>: 'a { ... }"},
      // Defaults may not stand in an impl's parameter list; the trailing comma stays.
      {derive_id::pread, "struct S<T: Copy = u8,> { a: T }",
       "impl<'a, T: Copy,> " + pread_trait + " for S<T> where " + pread_preds("T") + " S<T>: 'a { ... }"},
      {derive_id::pread, "struct S<T, U> { a: T, b: Vec<U> }",
       "impl<'a, T, U> " + pread_trait + " for S<T, U> where " + pread_preds("T") + pread_preds("U") +
           " S<T, U>: 'a { ... }"},
      {derive_id::pread, "struct S<'b> { a: &'b [u8] }",
       "impl<'a, 'b> " + pread_trait + " for S<'b> where S<'b>: 'a { ... }"},
      {derive_id::pread, "struct S<'b, 'c: 'b> { a: &'c u8 }",
       "impl<'a, 'b, 'c: 'b> " + pread_trait + " for S<'b, 'c> where S<'b, 'c>: 'a { ... }"},
      // A declared 'a is the lifetime read from, so the struct can borrow from the input.
      {derive_id::pread, "struct P<'a> { #[varlo(ctx = 3)] payload: &'a [u8] }",
       "impl<'a> " + pread_trait + " for P<'a> where P<'a>: 'a { ... }"},
      // A raw lifetime is the same name: 'r#a is the 'a read from.
      {derive_id::pread, "struct P<'r#a> { payload: &'r#a [u8] }",
       "impl<'r#a> " + pread_trait + " for P<'r#a> where P<'r#a>: 'a { ... }"},
      {derive_id::pread, "struct S<T> where T: Default { a: T }",
       "impl<'a, T> " + pread_trait + " for S<T> where " + pread_preds("T") + " S<T>: 'a, T: Default { ... }"},
      {derive_id::pread, "struct S<const N: usize> { a: [u8; N] }",
       "impl<'a, const N: usize> " + pread_trait + " for S<N> where S<N>: 'a { ... }"},

      {derive_id::pwrite, "struct S { a: u32, b: [u8; 4] }",
       "impl<'a, > " + pwrite_trait + " for &'a S { ... } impl " + pwrite_trait + " for S { ... }"},
      // Raw lifetimes are the plain names: 'r#a takes 'x for the borrow, and 'r#x takes 'x1.
      {derive_id::pwrite, "struct R<'r#a> { a: &'r#a u8 }",
       "impl<'x, 'r#a> " + pwrite_trait + " for &'x R<'r#a> { ... }"},
      {derive_id::pwrite, "struct R<'a, 'r#x>(&'r#x u8);",
       "impl<'x1, 'a, 'r#x> " + pwrite_trait + " for &'x1 R<'a, 'r#x> { ... }"},
      {derive_id::pwrite, "struct S<> {}",
       "impl<'a, > " + pwrite_trait + " for &'a S<> { ... } impl<> " + pwrite_trait + " for S<> { ... }"},
      {derive_id::pwrite, "struct S<'b> { r: &'b str }",
       "impl<'a, 'b> " + pwrite_trait + " for &'a S<'b> { ... } impl<'b> " + pwrite_trait +
           " for S<'b> where Self: ::std::marker::Copy, { ... }"},
      {derive_id::pwrite, "struct S<T: Copy> { a: T }",
       "impl<'a, T: Copy> " + pwrite_trait + " for &'a S<T> where " + pwrite_entry("&'a T") +
           " { ... } impl<T: Copy> " + pwrite_trait + " for S<T> where Self: ::std::marker::Copy, " +
           pwrite_entry("T") + ", " + pwrite_defers("S<T>") + " { ... }"},
      {derive_id::pwrite, "struct S<T, U = u8> where T: Default { a: T, b: U }",
       "impl<'a, T, U> " + pwrite_trait + " for &'a S<T, U> where " + pwrite_entry("&'a T") + ", " +
           pwrite_entry("&'a U") + ", T: Default { ... } impl<T, U> " + pwrite_trait +
           " for S<T, U> where Self: ::std::marker::Copy, " + pwrite_entry("T") + ", " + pwrite_entry("U") + ", " +
           pwrite_defers("S<T, U>") + ", T: Default { ... }"},
      // In the borrowed item `Self` is the reference, so the declaration's `Self` becomes the struct.
      {derive_id::pwrite, "struct S<T: From<Self>> where Self: Default { a: T }",
       "impl<'a, T: From<S<T> > > " + pwrite_trait + " for &'a S<T> where " + pwrite_entry("&'a T") +
           ", S<T>: Default { ... } impl<T: From<Self> > " + pwrite_trait +
           " for S<T> where Self: ::std::marker::Copy, " + pwrite_entry("T") + ", " + pwrite_defers("S<T>") +
           ", Self: Default { ... }"},
      // A declared 'a: the borrowed item takes a lifetime that nothing in the declaration names.
      {derive_id::pwrite, "struct Packet<'a> { len: u16, payload: &'a [u8] }",
       "impl<'x, 'a> " + pwrite_trait + " for &'x Packet<'a> { ... } impl<'a> " + pwrite_trait +
           " for Packet<'a> where Self: ::std::marker::Copy, { ... }"},
      {derive_id::pwrite, "struct P<'a, 'x, T: for<'x1> Fn(&'x1 u8)> { a: &'x u8, t: T }",
       "impl<'x2, 'a, 'x, T: for<'x1> Fn(&'x1 u8)> " + pwrite_trait + " for &'x2 P<'a, 'x, T> where " +
           pwrite_entry("&'x2 T") + " { ... } impl<'a, 'x, T: for<'x1> Fn(&'x1 u8)> " + pwrite_trait +
           " for P<'a, 'x, T> where Self: ::std::marker::Copy, " + pwrite_entry("T") + ", " +
           pwrite_defers("P<'a, 'x, T>") + " { ... }"},
      {derive_id::pwrite, "struct S<const N: usize> { a: [u8; 2] }",
       "impl<'a, const N: usize> " + pwrite_trait + " for &'a S<N> { ... } impl<const N: usize> " + pwrite_trait +
           " for S<N> where Self: ::std::marker::Copy, { ... }"},

      {derive_id::size_with, "struct S { a: u32, b: [u16; 8] }", "impl " + size_trait + " for S { ... }"},
      {derive_id::size_with, "struct S<> { a: u8 }", "impl<> " + size_trait + " for S<> { ... }"},
      {derive_id::size_with, "struct S<'b, T: Copy = u8> { a: T, c: &'b u8 }",
       "impl<'b, T: Copy> " + size_trait + " for S<'b, T> where T: " + size_trait + " { ... }"},
      {derive_id::size_with, "struct S<'b> { a: u8 }", "impl<'b> " + size_trait + " for S<'b> where { ... }"},
      {derive_id::size_with, "struct S<T, U> where T: Copy { a: T, b: U }",
       "impl<T, U> " + size_trait + " for S<T, U> where T: " + size_trait + ", U: " + size_trait + ", T: Copy { ... }"},
      {derive_id::size_with, "struct S<const N: usize> { a: u8 }",
       "impl<const N: usize> " + size_trait + " for S<N> where { ... }"},

      {derive_id::ioread, "struct S { a: u32, b: [u16; 2] }", "impl " + cread_trait + " for S { ... }"},
      {derive_id::ioread, "struct S<'b, T: Copy = u8> where T: Default { a: u32 }",
       "impl<'b, T: Copy> " + cread_trait + " for S<'b, T> where T: " + cread_trait +
           " + ::std::convert::From<u8> + ::std::marker::Copy, T: Default, { ... }"},
      {derive_id::ioread, "struct S<'b> { a: u32 }", "impl<'b> " + cread_trait + " for S<'b> where { ... }"},
      {derive_id::ioread, "struct S<const N: usize> { a: u32 }",
       "impl<const N: usize> " + cread_trait + " for S<N> where { ... }"},

      {derive_id::iowrite, "struct S { a: u32, b: [u16; 2] }",
       "impl<'a, > " + cwrite_trait + " for &'a S { ... } impl " + cwrite_trait + " for S { ... }"},
      {derive_id::iowrite, "struct S();",
       "impl<'a, > " + cwrite_trait + " for &'a S { ... } impl " + cwrite_trait + " for S { ... }"},
      {derive_id::iowrite, "struct S<T: Copy, U> where U: Default { #[varlo(ctx = e)] a: T }",
       "impl<'a, T: Copy, U> " + cwrite_trait + " for &'a S<T, U> where T: " + cwrite_pred + ", U: " + cwrite_pred +
           ", U: Default { ... } impl<T: Copy, U> " + cwrite_trait + " for S<T, U> where T: " + cwrite_pred +
           ", U: " + cwrite_pred + ", U: Default { ... }"},
      {derive_id::iowrite, "struct S<T> where Self: Default { a: T }",
       "impl<'a, T> " + cwrite_trait + " for &'a S<T> where T: " + cwrite_pred + ", S<T>: Default { ... } impl<T> " +
           cwrite_trait + " for S<T> where T: " + cwrite_pred + ", Self: Default { ... }"},
      {derive_id::iowrite, "struct P<'a> { a: &'a u8 }",
       "impl<'x, 'a> " + cwrite_trait + " for &'x P<'a> where { ... } impl<'a> " + cwrite_trait +
           " for P<'a> where { ... }"},
      {derive_id::iowrite, "struct S<const N: usize> { a: [u8; N] }",
       "impl<'a, const N: usize> " + cwrite_trait + " for &'a S<N> where { ... } impl<const N: usize> " + cwrite_trait +
           " for S<N> where { ... }"},
  };
  expect_pieces(cases);
}

// Each method's signature, the numbers and slices written as the language names them.
TEST(expand, method_signatures) {
  // The full path keeps the signature's meaning when the user's module has a `Result` of its own.
  const std::string result = "::varlo::export::result::Result";
  // Pwrite and IOwrite state their signature twice, with `...` between, because each writes two
  // items. Both take `self`, which is the reference in the borrowed item and the struct in the
  // other. SizeWith takes its context by reference where the rest take it by value.
  const piece_case cases[] = {
      {derive_id::pread, "struct S { a: u8 }",
       "fn try_from_ctx(__varlo_src: &'a [u8], ctx: ::varlo::Endian) -> " + result +
           "<(Self, usize), Self::Error> { ... }"},
      {derive_id::pwrite, "struct S { a: u8 }",
       "fn try_into_ctx(self, __varlo_dst: &mut [u8], ctx: ::varlo::Endian) -> " + result +
           "<usize, Self::Error> { ... } ... fn try_into_ctx(self, __varlo_dst: &mut [u8], ctx: ::varlo::Endian) -> " +
           result + "<usize, Self::Error> { ... }"},
      {derive_id::size_with, "struct S { a: u8 }", "fn size_with(ctx: &::varlo::Endian) -> usize { ... }"},
      {derive_id::ioread, "struct S<T> { a: T }",
       "where T: " + cread_trait +
           " + ::std::convert::From<u8> + ::std::marker::Copy, { #[inline] fn from_ctx(__varlo_src: &[u8], ctx: "
           "::varlo::Endian) -> Self { ... } }"},
      {derive_id::iowrite, "struct S { a: u8 }",
       "fn into_ctx(self, __varlo_dst: &mut [u8], ctx: ::varlo::Endian) { ... } ... "
       "fn into_ctx(self, __varlo_dst: &mut [u8], ctx: ::varlo::Endian) { ... }"},
  };
  expect_pieces(cases);
}

// The statements or terms each field becomes, in field order, with what surrounds them where that
// shows there are no others.
TEST(expand, field_statements) {
  // What IOread writes for a plain field. `cread_with` gets the offset by value, so the block must
  // advance it afterwards: a u32 read at 0 leaves the offset at 4 for the next field. It is a
  // block because it stands as a value inside the struct literal.
  const std::string cread_u32 =
      "{ let __varlo_res = __varlo_src.cread_with::<u32>(*__varlo_offset, ctx); "
      "*__varlo_offset += ::varlo::export::mem::size_of::<u32>(); "
      "__varlo_res }";
  // Tuple fields go by their number, as in `0:` and `self.0`. Pread and Pwrite hand over the
  // offset itself and add nothing to it; IOread and IOwrite pass its value and advance it in a
  // statement of their own. Pwrite sends arrays element by element, puts `&` before other fields
  // but not before references, and gives slice references `()` even if the field says `ctx = 5`.
  // SizeWith starts from 0, so a struct without fields still has a value. The lone `;` in
  // IOwrite's pieces are empty statements that belong to the output.
  const piece_case cases[] = {
      {derive_id::pread, "struct S { a: u32, b: [u8; 4] }",
       "let __varlo_data = Self { "
       "a: __varlo_src.gread_with::<u32>(__varlo_offset, ctx)?, "
       "b: __varlo_src.gread_with::<[u8; 4]>(__varlo_offset, ctx)?, };"},
      {derive_id::pread, "pub struct S(pub u32, u16);",
       "let __varlo_data = Self { "
       "0: __varlo_src.gread_with::<u32>(__varlo_offset, ctx)?, "
       "1: __varlo_src.gread_with::<u16>(__varlo_offset, ctx)?, };"},
      {derive_id::pread, "struct S {}",
       "let __varlo_data = Self {}; ::varlo::export::result::Result::Ok((__varlo_data, *__varlo_offset))"},
      {derive_id::pread, "struct S();",
       "let __varlo_data = Self {}; ::varlo::export::result::Result::Ok((__varlo_data, *__varlo_offset))"},
      {derive_id::pread, "struct S<T: Copy = u8,> { a: T }",
       "Self { a: __varlo_src.gread_with::<T>(__varlo_offset, ctx)?, }"},
      {derive_id::pread, "struct S<T, U> { a: T, b: Vec<U> }",
       "b: __varlo_src.gread_with::<Vec<U> >(__varlo_offset, ctx)?,"},
      {derive_id::pread, "struct S<'b, 'c: 'b> { a: &'b [u8], b: &'c u8 }",
       "a: __varlo_src.gread_with::<&'b [u8]>(__varlo_offset, ctx)?, "
       "b: __varlo_src.gread_with::<&'c u8>(__varlo_offset, ctx)?,"},
      {derive_id::pread, "struct P<'a> { #[varlo(ctx = 3)] payload: &'a [u8] }",
       "payload: __varlo_src.gread_with::<&'a [u8]>(__varlo_offset, 3)?,"},
      {derive_id::pread, "struct S<const N: usize> { a: [u8; N] }",
       "a: __varlo_src.gread_with::<[u8; N]>(__varlo_offset, ctx)?,"},
      {derive_id::pread,
       "#[derive(Debug)] /// doc\n pub(crate) struct S { #[varlo(ctx = ::varlo::Endian::Big)] pub a: u32 }",
       "Self { a: __varlo_src.gread_with::<u32>(__varlo_offset, ::varlo::Endian::Big)?, }"},

      {derive_id::pwrite, "struct S { a: u32, b: [u8; 4] }",
       "let __varlo_offset = &mut 0; "
       "__varlo_dst.gwrite_with(&self.a, __varlo_offset, ctx)?; "
       "for __varlo_i in 0..4usize { __varlo_dst.gwrite_with(&self.b[__varlo_i], __varlo_offset, ctx)?; }; "
       "::varlo::export::result::Result::Ok(*__varlo_offset)"},
      {derive_id::pwrite, "struct S(u32, [u8; 4]);",
       "__varlo_dst.gwrite_with(&self.0, __varlo_offset, ctx)?; "
       "for __varlo_i in 0..4usize { __varlo_dst.gwrite_with(&self.1[__varlo_i], __varlo_offset, ctx)?; };"},
      {derive_id::pwrite, "struct S<> {}",
       "let __varlo_offset = &mut 0; ::varlo::export::result::Result::Ok(*__varlo_offset)"},
      // Every field form: reference, slice reference (unit context), array of arrays, plain.
      {derive_id::pwrite,
       "struct S<'b> { r: &'b str, #[varlo(ctx = 5)] s: &'b [u8], t: &'b [u8; 4], m: &'b mut [u8], p: *const u8, "
       "q: (u8, u16), n: [[u8; 2]; 3] }",
       "let __varlo_offset = &mut 0; "
       "__varlo_dst.gwrite_with(self.r, __varlo_offset, ctx)?; "
       "__varlo_dst.gwrite_with(self.s, __varlo_offset, ())?; "
       "__varlo_dst.gwrite_with(self.t, __varlo_offset, ctx)?; "
       "__varlo_dst.gwrite_with(self.m, __varlo_offset, ())?; "
       "__varlo_dst.gwrite_with(&self.p, __varlo_offset, ctx)?; "
       "__varlo_dst.gwrite_with(&self.q, __varlo_offset, ctx)?; "
       "for __varlo_i in 0..3usize { __varlo_dst.gwrite_with(&self.n[__varlo_i], __varlo_offset, ctx)?; }; "
       "::varlo::export::result::Result::Ok(*__varlo_offset)"},
      // A malformed attribute on a slice reference is still reported.
      {derive_id::pwrite, "struct S<'b> { #[varlo(size)] s: &'b [u8] }",
       "__varlo_dst.gwrite_with(self.s, __varlo_offset, "
       "::core::compile_error! { \"unrecognized attribute: size\" })?;"},
      {derive_id::pwrite, "struct S<T, U = u8> where T: Default { a: T, b: U }",
       "__varlo_dst.gwrite_with(&self.a, __varlo_offset, ctx)?; "
       "__varlo_dst.gwrite_with(&self.b, __varlo_offset, ctx)?;"},

      {derive_id::size_with, "struct S { a: u32, b: [u16; 8] }",
       "{ 0 + <u32>::size_with(ctx) + (8usize * <u16>::size_with(ctx)) }"},
      {derive_id::size_with, "struct S(u32, [u16; 0x8]);",
       "{ 0 + <u32>::size_with(ctx) + (8usize * <u16>::size_with(ctx)) }"},
      {derive_id::size_with, "struct S {}", "-> usize { 0 }"},
      {derive_id::size_with, "struct S();", "-> usize { 0 }"},
      // A field's own context is passed by reference, an array's counts its elements.
      {derive_id::size_with,
       "struct S<'b, T: Copy = u8> { a: T, #[varlo(ctx = ::varlo::Endian::Big)] b: [[u8; 4]; 2], c: &'b u8 }",
       "{ 0 + <T>::size_with(ctx) + (2usize * <[u8; 4]>::size_with(&::varlo::Endian::Big)) + "
       "<&'b u8>::size_with(ctx) }"},
      {derive_id::size_with, "struct S<'b> { #[varlo(ctx = E)] a: u8, b: [u8; 0] }",
       "{ 0 + <u8>::size_with(&E) + (0usize * <u8>::size_with(ctx)) }"},
      {derive_id::size_with, "struct S<T, U> where T: Copy { a: T, b: U }",
       "{ 0 + <T>::size_with(ctx) + <U>::size_with(ctx) }"},

      {derive_id::ioread, "struct S { a: u32, b: [u16; 2] }",
       "let __varlo_data = Self { a: " + cread_u32 +
           ", b: { let mut __varlo_tmp: [u16; 2] = [::varlo::export::convert::From::from(0u8); 2usize]; "
           "for __varlo_i in 0..2usize { "
           "__varlo_tmp[__varlo_i] = __varlo_src.cread_with(*__varlo_offset, ctx); "
           "*__varlo_offset += ::varlo::export::mem::size_of::<u16>(); } "
           "__varlo_tmp }, }; __varlo_data"},
      {derive_id::ioread, "struct S(#[varlo(ctx = ::varlo::BE)] u16, [[u8; 4]; 0x2]);",
       "0: { let __varlo_res = __varlo_src.cread_with::<u16>(*__varlo_offset, ::varlo::BE); "
       "*__varlo_offset += ::varlo::export::mem::size_of::<u16>(); "
       "__varlo_res }, "
       "1: { let mut __varlo_tmp: [[u8; 4]; 0x2] = "
       "[::varlo::export::convert::From::from(0u8); 2usize]; "
       "for __varlo_i in 0..2usize { "
       "__varlo_tmp[__varlo_i] = __varlo_src.cread_with(*__varlo_offset, ctx); "
       "*__varlo_offset += ::varlo::export::mem::size_of::<[u8; 4]>(); } "
       "__varlo_tmp },"},
      {derive_id::ioread, "struct S {}", "let __varlo_data = Self {}; __varlo_data"},
      {derive_id::ioread, "struct S<'b, T: Copy = u8> where T: Default { a: u32 }", "Self { a: " + cread_u32 + ", }"},

      {derive_id::iowrite, "struct S { a: u32, b: [u16; 2] }",
       "{ use ::varlo::Cwrite; let __varlo_offset = &mut 0; "
       "__varlo_dst.cwrite_with(self.a, *__varlo_offset, ctx); "
       "*__varlo_offset += ::varlo::export::mem::size_of::<u32>(); ; "
       "let __varlo_size = ::varlo::export::mem::size_of::<u16>(); "
       "for __varlo_i in 0..<[_]>::len(&self.b) { "
       "__varlo_dst.cwrite_with(self.b[__varlo_i], *__varlo_offset, ctx); *__varlo_offset += __varlo_size; }; ; }"},
      // The length goes unread, so a named constant is no stop.
      {derive_id::iowrite, "struct S(u32, [u16; N]);",
       "__varlo_dst.cwrite_with(self.0, *__varlo_offset, ctx); "
       "*__varlo_offset += ::varlo::export::mem::size_of::<u32>(); ; "
       "let __varlo_size = ::varlo::export::mem::size_of::<u16>(); "
       "for __varlo_i in 0..<[_]>::len(&self.1) { "
       "__varlo_dst.cwrite_with(self.1[__varlo_i], *__varlo_offset, ctx); *__varlo_offset += __varlo_size; };"},
      {derive_id::iowrite, "struct S();", "{ use ::varlo::Cwrite; let __varlo_offset = &mut 0; ; }"},
      {derive_id::iowrite, "struct S<T: Copy, U> where U: Default { #[varlo(ctx = e)] a: T }",
       "{ use ::varlo::Cwrite; let __varlo_offset = &mut 0; "
       "__varlo_dst.cwrite_with(self.a, *__varlo_offset, e); "
       "*__varlo_offset += ::varlo::export::mem::size_of::<T>(); ; ; }"},
      {derive_id::iowrite, "struct P<'a> { a: &'a u8 }",
       "__varlo_dst.cwrite_with(self.a, *__varlo_offset, ctx); "
       "*__varlo_offset += ::varlo::export::mem::size_of::<&'a u8>();"},
      {derive_id::iowrite, "struct S<const N: usize> { a: [u8; N] }",
       "let __varlo_size = ::varlo::export::mem::size_of::<u8>(); "
       "for __varlo_i in 0..<[_]>::len(&self.a) { "
       "__varlo_dst.cwrite_with(self.a[__varlo_i], *__varlo_offset, ctx); *__varlo_offset += __varlo_size; }"},
  };
  expect_pieces(cases);
}

// In the items for a reference, which Pwrite and IOwrite write, `Self` is the reference: there the
// declaration's `Self` becomes the struct, as a path for types and expressions alike. The other
// items are for the struct and keep `Self` as written.
TEST(expand, self_in_the_items_for_a_reference) {
  // `Self` stands here in a context expression, in a qualified path and nested inside an array's
  // element type, so one declaration covers the places where it has to be replaced.
  const std::string declaration =
      "struct S<'b, T> { #[varlo(ctx = Self::E)] a: <Self as Tr>::W, b: [Option<Box<Self>>; 2], c: &'b T }";
  // The struct is written as `S::<'b, T>`, a form Rust accepts in types and in expressions; `S<'b,
  // T>::E` would not parse as an expression. With no parameters, or an empty `<>`, it is plain
  // `S`. Pwrite's statements do not name the field types, so only the context changes there, while
  // IOwrite also names them in `size_of` and needs the replacement in both. The last three rows
  // show `Self` left alone.
  const piece_case cases[] = {
      {derive_id::pwrite, declaration,
       "__varlo_dst.gwrite_with(&self.a, __varlo_offset, S::<'b, T>::E)?; "
       "for __varlo_i in 0..2usize { __varlo_dst.gwrite_with(&self.b[__varlo_i], __varlo_offset, ctx)?; };"},
      {derive_id::iowrite, declaration,
       "__varlo_dst.cwrite_with(self.a, *__varlo_offset, S::<'b, T>::E); "
       "*__varlo_offset += ::varlo::export::mem::size_of::< <S::<'b, T> as Tr>::W>(); ; "
       "let __varlo_size = ::varlo::export::mem::size_of::<Option<Box<S::<'b, T> >> >();"},
      {derive_id::iowrite, "struct S { #[varlo(ctx = Self::E)] a: [u8; 2] }",
       "__varlo_dst.cwrite_with(self.a[__varlo_i], *__varlo_offset, S::E);"},
      {derive_id::pwrite, "struct S<> { #[varlo(ctx = Self::E)] a: u8 }",
       "__varlo_dst.gwrite_with(&self.a, __varlo_offset, S::E)?;"},
      {derive_id::pread, declaration, "a: __varlo_src.gread_with::< <Self as Tr>::W>(__varlo_offset, Self::E)?,"},
      {derive_id::size_with, declaration, "0 + < <Self as Tr>::W>::size_with(&Self::E)"},
      {derive_id::ioread, declaration,
       "a: { let __varlo_res = __varlo_src.cread_with::< <Self as Tr>::W>(*__varlo_offset, Self::E); "
       "*__varlo_offset += ::varlo::export::mem::size_of::< <Self as Tr>::W>(); __varlo_res },"},
  };
  expect_pieces(cases);
}

// Wraps tokens [first, first + count) of a lexed declaration in an invisible group, the way a
// macro_rules! substitution hands a type over.
tokens with_invisible_group(tokens in, std::size_t first, std::size_t count) {
  // The wrapped range must be balanced, or the new group would cross an old one. The delimiter
  // keeps its default, and the group is invisible only because that default is `delimiter::none`.
  token open;
  open.kind = token_kind::open;
  // From the open over `count` tokens to the close: wrapping five tokens gives 6, and the close
  // holds -6 to lead back.
  open.jump = static_cast<std::int32_t>(count + 1);
  token close = open;
  close.kind = token_kind::close;
  close.jump = -open.jump;
  // The close goes in first. Inserting the open first would shift the range, and `first + count`
  // would then be one short.
  in.insert(in.begin() + static_cast<std::ptrdiff_t>(first + count), close);
  in.insert(in.begin() + static_cast<std::ptrdiff_t>(first), open);
  // Groups around the insertion point grew by two tokens.
  for (std::size_t i = 0; i < in.size(); ++i) {
    // Only groups that open before `first` and close after it grew. In `struct S { a: [u8; 4] }`
    // the brace at 2 closes at 10; wrapping the five tokens at 5 moves that close to 12, so its
    // jump goes from 8 to 10. The bracket, now at 6, moved together with its close and keeps its
    // jump of 4.
    if (in[i].kind == token_kind::open && i < first && i + in[i].jump > first) {
      in[i].jump += 2;
      // Uses the jump just enlarged, so it reaches the close at its new place; before the line
      // above it would hit a wrong token.
      in[i + in[i].jump].jump = -in[i].jump;
    }
  }
  // The insertion moved the later tokens, so their old indexes no longer name their own places.
  for (std::size_t i = 0; i < in.size(); ++i) in[i].source = static_cast<std::uint32_t>(i);
  return in;
}

TEST(pread, invisible_groups_are_looked_through) {
  // struct S { a : [ u8 ; 4 ] } with the array type grouped twice.
  tokens in = with_invisible_group(lex_ok("struct S { a: [u8; 4] }"), 5, 5);
  in = with_invisible_group(in, 5, 7);
  // The second wrap covers seven tokens, the type's five and the first group's two, so one
  // invisible group lies inside another. The piece is then looked for in the output as it is, with
  // no filter for groups.
  const expansion e = expand(derive_id::pread, in);
  ASSERT_FALSE(e.stop);
  EXPECT_CONTAINS_TOKENS(e.items, "Self { a: __varlo_src.gread_with::<[u8; 4]>(__varlo_offset, ctx)?, }");
}

// Each derive's rule for an array type that a macro hands over in an invisible group: Pread and
// Pwrite look through the group, SizeWith, IOread and IOwrite take the grouped type whole as one
// value, so a length they would have to read is never read.
TEST(expand, array_types_in_invisible_groups) {
  // Only Pwrite has true in the last column. It looks through the group and needs the number for
  // its loop, as in `0..4usize`. Pread looks through it as well but copies the type with its
  // length, so the name `N` does no harm there.
  const struct {
    derive_id derive;
    std::string piece;  // for `[u8; 4]` in a group
    bool stops_on_named_length;
  } cases[] = {
      {derive_id::pread, "Self { a: __varlo_src.gread_with::<[u8; 4]>(__varlo_offset, ctx)?, }", false},
      {derive_id::pwrite,
       "for __varlo_i in 0..4usize { __varlo_dst.gwrite_with(&self.a[__varlo_i], __varlo_offset, ctx)?; };", true},
      {derive_id::size_with, "{ 0 + <[u8; 4]>::size_with(ctx) }", false},
      {derive_id::ioread,
       "a: { let __varlo_res = __varlo_src.cread_with::<[u8; 4]>(*__varlo_offset, ctx); "
       "*__varlo_offset += ::varlo::export::mem::size_of::<[u8; 4]>(); __varlo_res },",
       false},
      {derive_id::iowrite,
       "__varlo_dst.cwrite_with(self.a, *__varlo_offset, ctx); "
       "*__varlo_offset += ::varlo::export::mem::size_of::<[u8; 4]>();",
       false},
  };
  for (const auto& c : cases) {
    // struct S { a : [ u8 ; 4 ] } with the array type in a group.
    const expansion e = expand(c.derive, with_invisible_group(lex_ok("struct S { a: [u8; 4] }"), 5, 5));
    ASSERT_FALSE(e.stop) << *e.stop;
    // The piece as printed, and whether the group came along (the output has no other).
    tokens printed;
    bool grouped = false;
    for (const token& t : e.items) {
      // The kind has to be tested too: other tokens also have a `delim`, and its default would
      // make them count as invisible and drop out of the comparison.
      const bool invisible = (t.kind == token_kind::open || t.kind == token_kind::close) && t.delim == delimiter::none;
      grouped = grouped || invisible;
      // The kept tokens' jumps still count the dropped ones, so `printed` is fit for comparing in
      // order but not for stepping from an open to its close.
      if (!invisible) printed.push_back(t);
    }
    EXPECT_CONTAINS_TOKENS(printed, c.piece);
    EXPECT_EQ(grouped,
              c.derive == derive_id::size_with || c.derive == derive_id::ioread || c.derive == derive_id::iowrite);
    // `N` is one token just as `4` is, so the type still starts at 5 and is five tokens long.
    const expansion named = expand(c.derive, with_invisible_group(lex_ok("struct S { a: [u8; N] }"), 5, 5));
    EXPECT_EQ(named.stop.has_value(), c.stops_on_named_length) << (named.stop ? *named.stop : "");
  }
}

// A field's own context goes to SizeWith behind a "&", in parentheses where, and only where, the
// "&" would take the first operand alone: a binary operator, a range between two operands or a
// cast at the expression's top level. Elsewhere the expression is as written.
TEST(size_with, contexts_in_parentheses_where_a_reference_would_split_them) {
  // `&LEN * 2` would mean `(&LEN) * 2`, and `&a..` would mean `(&a)..`, so these need parentheses.
  // A leading unary operator does not help: `-a * b` is still a product at the top level. An
  // operator inside brackets, call arguments or a block is already enclosed, and in `|x| x + 1`,
  // `return a + b` and `..=b + 1` it belongs to the operand of what comes first. A closure with a
  // return type ends at its block, so the `+ 1` in `|| -> u8 { 1 } + 1` lies outside it.
  const struct {
    std::string expr;
    bool parenthesised;
  } cases[] = {
      {"LEN * 2", true},
      {"X as u32 >> 1", true},
      {"x as T<A, B>", true},
      {"A < B", true},
      {"a == b", true},
      {"a..b", true},
      {"a..", true},
      {"a..=b", true},
      {"-a * b", true},
      {"*a as u8", true},
      {"&a + b", true},
      {"a = b", true},
      {"a += 1", true},
      {"if c { a } else { b } + 1", true},
      {"{ a } - b", true},
      {"|| -> u8 { 1 } + 1", true},
      {"a.f(b + c).g::<A, B>()", false},
      {"E", false},
      {"::varlo::Endian::Big", false},
      {"f::<A, B>(a < b, c)", false},
      {"<T as Tr>::f(x)", false},
      {"-a", false},
      {"!a", false},
      {"*a", false},
      {"&a", false},
      {"a?", false},
      {"(a + b)", false},
      {"[a + b; 2]", false},
      {"{ a + b }", false},
      {"S { a: 1 + 2 }", false},
      {"if a < b { c } else { d }", false},
      {"match a + b { _ => c }", false},
      {"while a < b {}", false},
      {"for i in 0..n {}", false},
      {"..b", false},
      {"..=b + 1", false},
      {"..", false},
      {"|x| x + 1", false},
      {"move |x| x as u8", false},
      {"return a + b", false},
      {"'l: loop { break 'l a + b; }", false},
      {"unsafe { a + b }", false},
      {"m!(a + b)", false},
  };
  for (const auto& c : cases) {
    const std::string source = "struct S { #[varlo(ctx = " + c.expr + ")] x: u8 }";
    const expansion e = expand(derive_id::size_with, lex_ok(source));
    ASSERT_FALSE(e.stop) << *e.stop;
    // The piece below spells the call up to its closing parenthesis and the end of the sum, so
    // needless parentheses fail the row just as missing ones do.
    const std::string context = c.parenthesised ? "& (" + c.expr + ")" : "& " + c.expr;
    EXPECT_CONTAINS_TOKENS(e.items, "{ 0 + <u8>::size_with(" + context + ") }") << source;
    // The other derives pass the expression as it is.
    EXPECT_CONTAINS_TOKENS(expand(derive_id::pread, lex_ok(source)).items,
                           "__varlo_src.gread_with::<u8>(__varlo_offset, " + c.expr + ")?")
        << source;
  }
  // An expression that a macro hands over in an invisible group is read through it, as rustc does.
  const struct {
    // The invisible group does not count as parentheses: `LEN * 2` still gets them, and `a.b(c)`
    // still goes without.
    std::string source;
    std::string sized;
  } grouped[] = {
      {"struct S { #[varlo(ctx = LEN * 2)] x: u8 }", "<u8>::size_with(&(LEN * 2))"},
      {"struct S { #[varlo(ctx = a.b(c))] x: u8 }", "<u8>::size_with(&a.b(c))"},
  };
  for (const auto& c : grouped) {
    // struct S { # [ varlo ( ctx = ... ) ] x : u8 } with the expression in a group.
    const tokens in = lex_ok(c.source);
    // Nine tokens come before the expression, `struct` to `=`, and six after it: `) ] x : u8 }`.
    // With `LEN * 2` the input has 18 tokens, which leaves 18 - 9 - 6 = 3 to wrap.
    const expansion e = expand(derive_id::size_with, with_invisible_group(in, 9, in.size() - 9 - 6));
    ASSERT_FALSE(e.stop) << *e.stop;
    tokens printed;
    for (const token& t : e.items) {
      // Drops the invisible opens and closes and keeps the rest. Whether the group reached the
      // output is not checked here.
      if ((t.kind != token_kind::open && t.kind != token_kind::close) || t.delim != delimiter::none)
        printed.push_back(t);
    }
    EXPECT_CONTAINS_TOKENS(printed, c.sized) << c.source;
  }
}

// A struct of up to a thousand fields is sized by one flat sum; past that, the terms go in groups
// of a thousand, which rustc walks without running out of stack.
TEST(size_with, wide_structs_are_summed_in_groups) {
  const std::string term = " + <u8>::size_with(ctx)";
  // Gives `n` copies of the term, each with its leading `+`, so the result can follow a "0"
  // directly.
  const auto terms = [&](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += term;
    return out;
  };
  // The rows sit on both sides of the limit: 1000 fields still make one flat sum, and 1001 make a
  // group of 1000 and a group of 1. Each group starts from its own 0. Additions nest once per term
  // from the left, so a flat sum of 2500 would be 2500 levels deep, while three groups keep it
  // near a thousand.
  const struct {
    std::size_t fields;
    std::string sum;
  } cases[] = {
      {1, "0" + terms(1)},
      {999, "0" + terms(999)},
      {1000, "0" + terms(1000)},
      {1001, "0 + (0" + terms(1000) + ") + (0" + terms(1) + ")"},
      {2500, "0 + (0" + terms(1000) + ") + (0" + terms(1000) + ") + (0" + terms(500) + ")"},
  };
  for (const auto& c : cases) {
    std::string source = "struct S {";
    for (std::size_t i = 0; i < c.fields; ++i) source += " f" + std::to_string(i) + ": u8,";
    const expansion e = expand(derive_id::size_with, lex_ok(source + " }"));
    ASSERT_FALSE(e.stop) << *e.stop;
    // The piece runs from the signature to the closing brace, so an extra term or a different
    // split fails the row.
    EXPECT_CONTAINS_TOKENS(e.items, "fn size_with(ctx: &::varlo::Endian) -> usize { " + c.sum + " }")
        << c.fields << " fields";
  }
}

// A packed declaration's fields may be unaligned: Pwrite and IOwrite read each one by value before
// taking a reference or indexing an array; any other repr keeps the ordinary statements.
TEST(expand, packed_fields_are_read_by_value) {
  // Rust refuses a reference to an unaligned field. `&{ self.a }` borrows a temporary copy
  // instead, and the array is copied to a local once, before the loop. Field `c` is a reference
  // already and is passed by value, so its statement is the same in both texts.
  const std::string packed_writes =
      "let __varlo_offset = &mut 0; "
      "__varlo_dst.gwrite_with(&{ self.a }, __varlo_offset, ctx)?; "
      "{ let __varlo_arr = self.b; for __varlo_i in 0..2usize { "
      "__varlo_dst.gwrite_with(&__varlo_arr[__varlo_i], __varlo_offset, ctx)?; } }; "
      "__varlo_dst.gwrite_with(self.c, __varlo_offset, ctx)?;";
  const std::string plain_writes =
      "let __varlo_offset = &mut 0; "
      "__varlo_dst.gwrite_with(&self.a, __varlo_offset, ctx)?; "
      "for __varlo_i in 0..2usize { __varlo_dst.gwrite_with(&self.b[__varlo_i], __varlo_offset, ctx)?; }; "
      "__varlo_dst.gwrite_with(self.c, __varlo_offset, ctx)?;";
  // `packed` counts only as a direct item of a `repr` list, with or without a number, in any
  // position and also in raw spelling. Inside `align(...)`, in another attribute such as `derive`,
  // or in a doc string it has no effect. The third row has two `repr` attributes, so looking at
  // the first one alone would not be enough.
  const struct {
    std::string attrs;
    bool packed;
  } cases[] = {
      {"#[repr(packed)]", true},
      {"#[repr(C, packed(2))]", true},
      {"#[derive(Debug)] #[repr(C)] #[repr(packed)]", true},
      {"#[repr(packed, C)]", true},
      {"#[r#repr(r#packed)]", true},
      {"", false},
      {"#[repr(C)]", false},
      {"#[repr(align(8))]", false},
      {"#[repr(C, align(packed))]", false},
      {"#[derive(packed)]", false},
      {"#[doc = \"repr(packed)\"]", false},
  };
  for (const auto& c : cases) {
    const std::string source = c.attrs + " struct S<'r> { a: u32, b: [u16; 2], c: &'r u8 }";
    const expansion w = expand(derive_id::pwrite, lex_ok(source));
    ASSERT_FALSE(w.stop) << *w.stop;
    EXPECT_CONTAINS_TOKENS(w.items, c.packed ? packed_writes : plain_writes) << source;
    const expansion io = expand(derive_id::iowrite, lex_ok(source));
    ASSERT_FALSE(io.stop) << *io.stop;
    // For IOwrite only the array loop is compared. Its bound must come from the copy as well,
    // since `<[_]>::len(&self.b)` would itself borrow the unaligned field.
    EXPECT_CONTAINS_TOKENS(io.items, c.packed
                                         ? "let __varlo_arr = self.b; for __varlo_i in 0..<[_]>::len(&__varlo_arr) { "
                                           "__varlo_dst.cwrite_with(__varlo_arr[__varlo_i], *__varlo_offset, ctx); "
                                           "*__varlo_offset += __varlo_size; }"
                                         : "for __varlo_i in 0..<[_]>::len(&self.b) { "
                                           "__varlo_dst.cwrite_with(self.b[__varlo_i], *__varlo_offset, ctx); "
                                           "*__varlo_offset += __varlo_size; }")
        << source;
  }
}

// The context a Pread field passes, for the attributes written on it: the arguments of the field's
// `gread_with` call after the offset.
TEST(field_attribute, context_expression) {
  // A marker for rows that check only that an error stands in place of the context, without its
  // text. It is compared as a string and is not used as Rust tokens.
  const std::string any_error = "<reader error>";
  // Inside one attribute the last `ctx` wins, so `ctx = a, ctx = b` gives b. Between attributes
  // the first `varlo` one wins and the next has no effect, not even with an error, as the `bogus`
  // row shows. A bad item after a good one replaces the value: `ctx = a, size` gives the error and
  // not a.
  const struct {
    std::string source;
    std::string expected;
  } cases[] = {
      {"", "ctx"},
      {"#[varlo()]", "ctx"},
      {"#[varlo(ctx = a, ctx = b)]", "b"},
      {"#[varlo(ctx = a,)]", "a"},
      {"#[r#varlo(ctx = a)]", "a"},
      {"#[varlo(r#ctx = a)]", "a"},
      {"#[r#varlo(size)]", "::core::compile_error! { \"unrecognized attribute: size\" }"},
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
  for (const auto& c : cases) {
    const std::string source = "struct S { " + c.source + " x: u8 }";
    const expansion e = expand(derive_id::pread, lex_ok(source));
    ASSERT_FALSE(e.stop) << *e.stop;
    // First the method's name, then the next open parenthesis, which steps over `::<u8>`. If
    // either is missing, `call` ends at the size and the assertion below reports it.
    std::size_t call = 0;
    while (call < e.items.size() && !is_ident(e.items[call], "gread_with")) ++call;
    while (call < e.items.size() && !is_open(e.items[call], delimiter::paren)) ++call;
    ASSERT_LT(call, e.items.size()) << source;
    // "( __varlo_offset , CONTEXT )": the context starts after the offset and its comma.
    const std::size_t close = call + static_cast<std::size_t>(e.items[call].jump);
    ASSERT_TRUE(is_punct(e.items[call + 2], ',')) << source;
    // Skips the open parenthesis, the offset and the comma, and leaves out the close. For a plain
    // `ctx` the close is at call + 4, so the length is 4 - 3 = 1.
    const token_span got = token_span(e.items).subspan(call + 3, close - call - 3);
    if (c.expected == any_error) {
      EXPECT_CONTAINS_TOKENS(got, "::core::compile_error! { ... }") << source;
      // The check above would allow tokens before the error; this one makes sure that the argument
      // begins with the `::` of its path.
      EXPECT_TRUE(is_punct(got.front(), ':')) << source << " gave " << print_tokens(got);
    } else {
      EXPECT_TOKENS(got, c.expected) << source;
    }
  }
}

TEST(field_attribute, error_tokens_point_at_the_item) {
  // Named, not passed as a temporary, because the positions found in it are compared with the
  // `source` of the output tokens.
  const tokens in = lex_ok("struct S { #[varlo(a::b = 1)] x: u8 }");
  std::uint32_t a = 0;
  while (!is_ident(in[a], "a")) ++a;
  // `::` is two punctuation tokens, so `b` comes three after `a`.
  const std::uint32_t b = a + 3;
  ASSERT_TRUE(is_ident(in[b], "b"));
  const expansion e = expand(derive_id::pread, in);
  ASSERT_FALSE(e.stop);
  std::size_t at = 0;
  while (!is_ident(e.items[at], "compile_error")) ++at;
  EXPECT_EQ(e.items[at].source, a);
  EXPECT_EQ(e.items[at - 3].source, a);  // the leading "::"
  // After `compile_error` come `!`, the open brace at + 2 and the message at + 3. The front part
  // of the error points at `a` and this part at `b`, so together they mark the whole path `a::b`.
  EXPECT_EQ(e.items[at + 2].source, b);  // the brace group
  EXPECT_EQ(e.items[at + 3].source, b);  // the message
}

TEST(pwrite, array_lengths_are_written_afresh_in_decimal) {
  // The length is read as a number and printed again, so base, underscores and suffix are lost:
  // `0b101` is 4 + 1 = 5, `0o17` is 8 + 7 = 15, and `16u8` becomes `16usize`, the type an index
  // needs. The last row is the largest value 64 bits hold; one more is a stop, tested under
  // `frame`.
  const struct {
    std::string source;
    std::string expected;
  } cases[] = {
      {"4", "4usize"},     {"0x10", "16usize"}, {"16usize", "16usize"},
      {"1_0", "10usize"},  {"0", "0usize"},     {"16u8", "16usize"},
      {"0b101", "5usize"}, {"0o17", "15usize"}, {"18446744073709551615", "18446744073709551615usize"},
  };
  for (const auto& c : cases) {
    const std::string source = "struct S { a: [u8; " + c.source + "] }";
    const expansion e = expand(derive_id::pwrite, lex_ok(source));
    ASSERT_FALSE(e.stop) << *e.stop;
    EXPECT_CONTAINS_TOKENS(e.items, "for __varlo_i in 0.." + c.expected +
                                        " { __varlo_dst.gwrite_with(&self.a[__varlo_i], __varlo_offset, ctx)?; }")
        << source;
  }
}

// A declaration that cannot be expanded, with the whole message expected, not just its beginning.
struct stop_case {
  derive_id derive;
  std::string source;
  std::string message;
};

TEST(frame, stops) {
  // The beginning shared by failures whose details come from parsing. Only this prefix is compared
  // for them, while the rows in the table have fixed texts.
  const std::string unwrap = "called `Result::unwrap()` on an `Err` value: ";
  // 2 to the power of 64, one more than a 64-bit length can hold.
  const std::string too_big = "struct S { a: [u8; 18446744073709551616] }";
  // The length must be a bare integer literal: a name, a sum, `(4)`, `{ 4 }`, `4.0` and `-1`, a
  // minus before a literal, are refused alike. Fields are taken in order, so in the row with `N`
  // first and the oversized number second the stop is about `N`. A unit struct stops even with
  // generics and a where clause, whereas `struct S();` and `struct S {}` expand in the tests
  // above.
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
    // With a stop there are no tokens, not even those of fields before the bad one.
    EXPECT_TRUE(e.items.empty());
  }
  // These three need the length as a number, so one that does not fit stops them, with the parse
  // failure's text and not the one for a bad array expression.
  for (const derive_id d : {derive_id::pwrite, derive_id::size_with, derive_id::ioread}) {
    const expansion e = expand(d, lex_ok(too_big));
    ASSERT_TRUE(e.stop);
    EXPECT_TRUE(e.stop->starts_with(unwrap)) << *e.stop;
  }
  // Pread copies the type as written and IOwrite asks the array for its length at run time, so
  // neither an oversized number nor `N + 1` stops them.
  for (const derive_id d : {derive_id::pread, derive_id::iowrite}) {
    EXPECT_FALSE(expand(d, lex_ok(too_big)).stop);
    EXPECT_FALSE(expand(d, lex_ok("struct S { a: [u8; N + 1] }")).stop);
  }
  // Input that is no complete declaration: another item, a field without a type, tokens left over
  // at the end, and a lone keyword. Each must stop with some reason after the prefix, which the
  // size check proves without fixing the wording.
  for (const std::string bad : {"fn f() {}", "struct S { a: }", "struct S { a: u8 } extra", "struct"}) {
    const expansion e = expand(derive_id::pread, lex_ok(bad));
    ASSERT_TRUE(e.stop) << bad;
    EXPECT_TRUE(e.stop->starts_with(unwrap)) << *e.stop;
    EXPECT_GT(e.stop->size(), unwrap.size()) << bad;
  }
}

}  // namespace
}  // namespace varlo
