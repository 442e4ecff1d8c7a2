#include "derives/grouped_sum.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support.hpp"

namespace varlo {
namespace {

// A long sum in groups: terms `most` at a time, groups in groups while more than `most` stand side
// by side, each group's tokens linked as one.
TEST(grouped_sum, terms_most_at_a_time_and_groups_in_groups) {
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
