/*
 * Lexes Rust snippets and compares the resulting tokens, so that a failed expectation can show
 * both sides as text. Source text given to the helpers goes through lex_text, which puts a lexing
 * error into a message instead of raising it. The two assertion functions then rest on
 * same_tokens: one applies it to the whole sequence, the other to each window where a piece of the
 * pattern might start. Both lex into the one arena that test_texts returns.
 */
#include "support.hpp"

#include <string>

#include "lexer.hpp"
#include "tokens/operators.hpp"
#include "tokens/printer.hpp"

namespace varlo {

namespace {

bool lex_text(std::string_view src, tokens& out, std::string& message) {
  lex_error error;
  if (lex(src, out, test_texts(), error)) return true;
  const text_position p = position_of(src, error.offset);
  message = std::to_string(p.line) + ":" + std::to_string(p.column) + ": " + error.message;
  return false;
}

// Token `i` of both sequences matches, its jointness included where it decides an operator.
bool same_at(token_span a, token_span b, std::size_t i) {
  if (!same_tokens(a.subspan(i, 1), b.subspan(i, 1))) return false;
  const bool operator_joint = a[i].kind == token_kind::punct && i + 1 < a.size() && a[i + 1].kind == token_kind::punct;
  return !operator_joint || a[i].joint == b[i].joint;
}

// A `...` starts at token `i`: three dots, the first two joint.
bool is_gap(token_span t, std::size_t i) {
  // The third dot's jointness is not looked at, so punctuation written right after the dots still
  // leaves a gap.
  return i + 2 < t.size() && is_punct(t[i], '.') && t[i].joint && is_punct(t[i + 1], '.') && t[i + 1].joint &&
         is_punct(t[i + 2], '.');
}

// The first position at or after `from` where `run` starts in `actual`, or npos.
std::size_t find_run(token_span actual, token_span run, std::size_t from) {
  // Adding on the left keeps the unsigned arithmetic from wrapping when the run is longer than
  // `actual`. An empty run matches at `from` itself, even at the very end.
  for (std::size_t i = from; i + run.size() <= actual.size(); ++i) {
    // Only the window is compared, so a punct that ends the run matches whatever its jointness: `a
    // :` is found at the start of `a::b`.
    if (same_tokens(actual.subspan(i, run.size()), run)) return i;
  }
  return std::string::npos;
}

}  // namespace

text_arena& test_texts() {
  static text_arena texts;
  return texts;
}

std::string print_tokens(token_span toks) {
  std::string out;
  // Picks the two-argument overload, so this is no recursion.
  print_tokens(toks, out);
  return out;
}

bool same_tokens(token_span a, token_span b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const token& x = a[i];
    const token& y = b[i];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case token_kind::ident:
      case token_kind::literal:
        if (x.text != y.text) return false;
        break;
      case token_kind::punct: {
        if (x.ch != y.ch) return false;
        // Looking ahead in `a` alone is enough: if `b` has another token there, the next round or
        // the size check rejects it.
        const bool fusable =
            i + 1 < a.size() && a[i + 1].kind == token_kind::punct && forms_operator(x.ch, a[i + 1].ch);
        if (fusable && x.joint != y.joint) return false;
        break;
      }
      case token_kind::open:
      case token_kind::close:
        if (x.delim != y.delim) return false;
        break;
    }
  }
  return true;
}

tokens lex_ok(std::string_view src) {
  tokens out;
  std::string message;
  // ADD_FAILURE is not fatal, so the calling test runs on with the returned tokens.
  if (!lex_text(src, out, message)) ADD_FAILURE() << "cannot lex " << message << "\n  in: " << src;
  return out;
}

::testing::AssertionResult tokens_equal(const char* actual_expr, const char* expected_expr, token_span actual,
                                        std::string_view expected) {
  tokens want;
  std::string message;
  if (!lex_text(expected, want, message)) {
    return ::testing::AssertionFailure() << expected_expr << " does not lex: " << message;
  }
  if (same_tokens(actual, want)) return ::testing::AssertionSuccess();
  // If one side is a prefix of the other, this stops at the shorter length: `a b` against `a b c`
  // reports token 2.
  std::size_t first = 0;
  while (first < actual.size() && first < want.size() && same_at(actual, want, first)) ++first;
  return ::testing::AssertionFailure() << actual_expr << " is not " << expected_expr << " (first difference at token "
                                       << first << ")\n  actual:   " << print_tokens(actual)
                                       << "\n  expected: " << print_tokens(want);
}

::testing::AssertionResult contains_tokens(const char* actual_expr, const char* pattern_expr, token_span actual,
                                           std::string_view pattern) {
  tokens want;
  std::string message;
  if (!lex_text(pattern, want, message)) {
    return ::testing::AssertionFailure() << pattern_expr << " does not lex: " << message;
  }
  const token_span all(want);
  std::size_t at = 0;  // where the next run may start in `actual`
  std::size_t begin = 0;
  // Taking the earliest place for each run leaves the most room for later ones, so no backtracking
  // is needed. For `S { ... }` the runs are tokens 0 to 1 and token 5; `begin` goes 0, 5, 9 and
  // passes the size of 6. The `<=` lets an empty pattern, or one ending in a gap, try a last empty
  // run, which matches.
  while (begin <= all.size()) {
    std::size_t end = begin;
    while (end < all.size() && !is_gap(all, end)) ++end;
    const token_span run = all.subspan(begin, end - begin);
    const std::size_t found = find_run(actual, run, at);
    if (found == std::string::npos) {
      return ::testing::AssertionFailure()
             << actual_expr << " does not hold " << pattern_expr << "\n  missing:  " << print_tokens(run)
             << "\n  actual:   " << print_tokens(actual) << "\n  pattern:  " << print_tokens(want);
    }
    // Continuing past the match keeps runs from sharing tokens: `impl ... impl` needs two of them.
    at = found + run.size();
    begin = end + 3;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace varlo
