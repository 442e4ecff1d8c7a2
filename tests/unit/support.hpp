// Helpers for tests written as tables of Rust source text, compared as token sequences so that
// spacing does not matter.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tokens/tokens.hpp"

namespace varlo {

// Compares two sequences token by token; spacing counts only between two puncts that can fuse
// into an operator, where it decides whether they do.
bool same_tokens(token_span a, token_span b);

// Where the tests keep the text of the tokens they lex or make: kept for the whole run, so that a
// test may hold tokens as long as it likes.
text_arena& test_texts();

// The text of print_tokens as a string, for messages and comparisons.
std::string print_tokens(token_span toks);

// The tokens of `src`, their text in test_texts(); a lexing error fails the current test, naming
// line and column, and gives none.
tokens lex_ok(std::string_view src);

// For EXPECT_PRED_FORMAT2: `actual` is the token sequence that `expected` lexes into. A mismatch
// prints both sides and the first token where they differ.
::testing::AssertionResult tokens_equal(const char* actual_expr, const char* expected_expr, token_span actual,
                                        std::string_view expected);

// For EXPECT_PRED_FORMAT2: `actual` holds the tokens `pattern` lexes into as one unbroken run, where
// each `...` of the pattern stands for any tokens: "impl X for S { ... }" is a header right before a
// body, "a: x, ... b: y," two pieces in that order. A mismatch names the first run not found.
::testing::AssertionResult contains_tokens(const char* actual_expr, const char* pattern_expr, token_span actual,
                                           std::string_view pattern);

}  // namespace varlo

#define EXPECT_TOKENS(actual, expected) EXPECT_PRED_FORMAT2(::varlo::tokens_equal, actual, expected)
#define ASSERT_TOKENS(actual, expected) ASSERT_PRED_FORMAT2(::varlo::tokens_equal, actual, expected)
#define EXPECT_CONTAINS_TOKENS(actual, pattern) EXPECT_PRED_FORMAT2(::varlo::contains_tokens, actual, pattern)
