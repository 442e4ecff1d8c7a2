// The pieces several derives share, each checked alone: the generics of an impl header, the type
// arguments and the where clauses built from the declared parameters.
#include "derives/pieces.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support.hpp"

namespace varlo {
namespace {

struct pieces_case {
  std::string source;
  std::string generics;  // declared_generics
  std::string args;      // type_args
  std::string where;     // bounded_where with the bound "B"
  std::string where_trailing;
};

TEST(pieces, generics_and_where_clauses) {
  const pieces_case cases[] = {
      {"struct S { a: u8 }", "", "", "", ""},
      {"struct S<> { a: u8 }", "<>", "<>", "", ""},
      {"struct S<'b, const N: usize, T: Copy = u8> where T: Default { a: u8 }", "<'b, const N: usize, T: Copy>",
       "<'b, N, T>", "where T: B, T: Default", "where T: B, T: Default,"},
      {"struct S<T, U,> { a: u8 }", "<T, U,>", "<T, U>", "where T: B, U: B", "where T: B, U: B,"},
      {"struct S<'b> where 'b: 'static, { a: u8 }", "<'b>", "<'b>", "where 'b: 'static,", "where 'b: 'static,"},
      {"struct S where u8: Copy { a: u8 }", "", "", "where u8: Copy", "where u8: Copy,"},
  };
  for (const pieces_case& c : cases) {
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

TEST(pieces, borrowed_lifetime_avoids_the_declared_one) {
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

// A long sum in groups: terms `most` at a time, groups in groups while more than `most` stand side
// by side, each group's tokens linked as one.
TEST(pieces, sums_in_groups) {
  const struct {
    std::size_t terms;
    std::size_t most;
    std::string sum;
  } cases[] = {
      {3, 3, "+ t + t + t"},
      {0, 1, ""},
      {4, 3, "+ (0 + t + t + t) + (0 + t)"},
      {6, 3, "+ (0 + t + t + t) + (0 + t + t + t)"},
      {10, 3, "+ (0 + (0 + t + t + t) + (0 + t + t + t) + (0 + t + t + t)) + (0 + (0 + t))"},
      {5, 2, "+ (0 + (0 + t + t) + (0 + t + t)) + (0 + (0 + t))"},
      {9, 2, "+ (0 + (0 + (0 + t + t) + (0 + t + t)) + (0 + (0 + t + t) + (0 + t + t))) + (0 + (0 + (0 + t)))"},
  };
  for (const auto& c : cases) {
    tokens terms;
    std::vector<std::uint32_t> starts;
    for (std::size_t k = 0; k < c.terms; ++k) {
      starts.push_back(static_cast<std::uint32_t>(terms.size()));
      append(terms, lex_ok("+ t"));
    }
    const tokens sum = sum_in_groups(terms, starts, c.most);
    EXPECT_TOKENS(sum, c.sum) << c.terms << " terms, " << c.most << " at most";
    // Every group knows its close: its jump lands on a close of its own kind.
    for (std::size_t i = 0; i < sum.size(); ++i) {
      if (sum[i].kind != token_kind::open) continue;
      const std::size_t close = i + static_cast<std::size_t>(sum[i].jump);
      ASSERT_LT(close, sum.size());
      EXPECT_EQ(sum[close].kind, token_kind::close);
      EXPECT_EQ(sum[close].jump, -sum[i].jump);
    }
  }
}

}  // namespace
}  // namespace varlo
