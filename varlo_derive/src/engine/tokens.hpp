// Token trees as one flat buffer: groups are an open and a close entry that know each other's
// distance, so skipping a group is O(1) and a range of tokens is two integers.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace varlo {

enum class token_kind : std::uint8_t { ident, punct, literal, open, close };
enum class delimiter : std::uint8_t { paren, brace, bracket, none };

// Source of a token the engine makes itself; every other source is the index of the input token
// it was copied from, so the compiler gets the original position back.
inline constexpr std::uint32_t call_site = 0xffffffff;

struct token {
  token_kind kind = token_kind::ident;
  delimiter delim = delimiter::none;  // open, close
  bool joint = false;                 // punct: forms one operator with the punct after it
  char ch = 0;                        // punct
  std::int32_t jump = 0;              // open: distance to its close; close: negative distance to its open
  std::uint32_t source = call_site;
  std::string text;  // ident (a raw one keeps its "r#"), literal as written
};

using tokens = std::vector<token>;
using token_span = std::span<const token>;

inline bool is_punct(const token& t, char c) {
  return t.kind == token_kind::punct && t.ch == c;
}
inline bool is_ident(const token& t, std::string_view s) {
  return t.kind == token_kind::ident && t.text == s;
}
inline bool is_open(const token& t, delimiter d) {
  return t.kind == token_kind::open && t.delim == d;
}

// True when the two puncts, joint, make one of the language's operators.
bool forms_operator(char first, char second);

// Compares two sequences token by token; spacing counts only between two puncts that can fuse
// into an operator, where it decides whether they do.
bool same_tokens(token_span a, token_span b);

// Appends a balanced sequence (copies keep their sources and relative group jumps).
inline void append(tokens& out, token_span piece) {
  out.insert(out.end(), piece.begin(), piece.end());
}

}  // namespace varlo
