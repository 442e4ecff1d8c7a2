// The pattern match the generator tests rely on: runs of tokens in order, `...` for any tokens.
#include "support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varlo {
namespace {

TEST(support, contains_tokens_finds_runs_in_order) {
  const tokens toks = lex_ok("impl X for S { let a = 1; let b = f(a); } impl Y for S {}");
  EXPECT_CONTAINS_TOKENS(toks, "let b=f(a);");
  EXPECT_CONTAINS_TOKENS(toks, "impl X for S { ... }");
  EXPECT_CONTAINS_TOKENS(toks, "{ let a = 1; ... } impl Y for S {}");
  EXPECT_CONTAINS_TOKENS(toks, "...");
  EXPECT_CONTAINS_TOKENS(toks, "");
  const struct {
    std::string pattern;
    std::string missing;  // the run the message names, as printed
  } misses[] = {
      {"let b = 1;", "let b=1;"},
      {"let b = f(a); ... let a = 1;", "let a=1;"},  // out of order
      {"for S { let a = 1; }", "for S{let a=1;}"},   // not one unbroken run
      {"impl Y for S {} ... impl", "impl"},
  };
  for (const auto& m : misses) {
    const ::testing::AssertionResult r = contains_tokens("toks", "pattern", toks, m.pattern);
    ASSERT_FALSE(r) << m.pattern;
    EXPECT_NE(std::string(r.message()).find("missing:  " + m.missing + "\n"), std::string::npos) << r.message();
  }
  // Jointness counts where it makes an operator, as in EXPECT_TOKENS.
  EXPECT_FALSE(contains_tokens("toks", "pattern", lex_ok("a :: b"), ": :"));
  EXPECT_FALSE(contains_tokens("toks", "pattern", toks, "let a = (1"));
}

}  // namespace
}  // namespace varlo
