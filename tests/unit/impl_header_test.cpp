// The parts of an impl header that several derives share, each checked alone: the generics, the
// type arguments and the where clauses built from the declared parameters.
#include "derives/impl_header.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support.hpp"

namespace varlo {
namespace {

struct header_case {
  std::string source;
  std::string generics;  // declared_generics
  std::string args;      // type_args
  std::string where;     // bounded_where with the bound "B"
  std::string where_trailing;
};

TEST(impl_header, generics_and_where_clauses) {
  const header_case cases[] = {
      {"struct S { a: u8 }", "", "", "", ""},
      {"struct S<> { a: u8 }", "<>", "<>", "", ""},
      {"struct S<'b, const N: usize, T: Copy = u8> where T: Default { a: u8 }", "<'b, const N: usize, T: Copy>",
       "<'b, N, T>", "where T: B, T: Default", "where T: B, T: Default,"},
      {"struct S<T, U,> { a: u8 }", "<T, U,>", "<T, U>", "where T: B, U: B", "where T: B, U: B,"},
      {"struct S<'b> where 'b: 'static, { a: u8 }", "<'b>", "<'b>", "where 'b: 'static,", "where 'b: 'static,"},
      {"struct S where u8: Copy { a: u8 }", "", "", "where u8: Copy", "where u8: Copy,"},
  };
  for (const header_case& c : cases) {
    const tokens in = lex_ok(c.source);
    derive_input d;
    syntax_error error;
    ASSERT_TRUE(parse_derive_input(in, d, error)) << c.source << ": " << error.message;
    const model m = build_model(in, d, test_texts());
    EXPECT_TOKENS(declared_generics(m), c.generics) << c.source;
    EXPECT_TOKENS(type_args(m), c.args) << c.source;
    EXPECT_TOKENS(bounded_where(m, lex_ok("B")), c.where) << c.source;
    EXPECT_TOKENS(bounded_where(m, lex_ok("B"), true), c.where_trailing) << c.source;
  }
}

TEST(impl_header, borrowed_lifetime_avoids_the_declared_one) {
  const struct {
    std::string source;
    std::string lifetime;
  } cases[] = {
      {"struct S<'b> { a: &'b u8 }", "'a"},
      {"struct S<'a> { a: &'a u8 }", "'x"},
      {"struct S<'a, 'x> { a: &'x u8 }", "'x1"},
      // Only a declared 'a counts; one written elsewhere is the declaration's own business.
      {"struct S<T: for<'a> Fn(&'a u8)> { t: T }", "'a"},
  };
  for (const auto& c : cases) {
    const tokens in = lex_ok(c.source);
    derive_input d;
    syntax_error error;
    ASSERT_TRUE(parse_derive_input(in, d, error)) << c.source;
    EXPECT_EQ(borrow_lifetime(build_model(in, d, test_texts())), c.lifetime) << c.source;
  }
}

}  // namespace
}  // namespace varlo
