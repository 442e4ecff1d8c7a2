// Token trees as one flat buffer: groups are an open and a close entry that know each other's
// distance, so skipping a group is O(1) and a range of tokens is two integers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tokens/text.hpp"

namespace varlo {

enum class token_kind : std::uint8_t { ident, punct, literal, open, close };
enum class delimiter : std::uint8_t { paren, brace, bracket, none };

// Source of a token the engine makes itself; every other source is the index of the input token
// it was copied from, so the compiler gets the original position back.
inline constexpr std::uint32_t call_site = 0xffffffff;

// Groups nested deeper than this are a reader error (and a lexer error) rather than a stack
// overflow. rustc itself reads a thousand levels or so; real code stays below a few dozen.
inline constexpr unsigned max_depth = 256;

struct token {
  token_kind kind = token_kind::ident;
  delimiter delim = delimiter::none;  // open, close
  // punct: another punct follows with no space in between (the "," in ",&"). A lifetime is one
  // token to the compiler, so a punct before its "'" is not joint, while that "'" always is.
  bool joint = false;
  char ch = 0;            // punct
  std::int32_t jump = 0;  // open: distance to its close; close: negative distance to its open
  std::uint32_t source = call_site;
  // ident (a raw one keeps its "r#"), literal as written: a view into the decoded input, a
  // template's static text or the expansion's text_arena, each outliving the tokens.
  std::string_view text;
};

// Tokens are copied by the thousand: no copy may run more than a memcpy.
static_assert(std::is_trivially_copyable_v<token>);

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

// The characters the compiler ever hands over as a punct, the "'" that starts a lifetime among them.
inline constexpr std::string_view punct_chars = "=<>!~+-*/%^&|@.,;:#$?'";

inline bool is_punct_char(char c) {
  return punct_chars.find(c) != std::string_view::npos;
}

// The written delimiters of a group; an invisible group has none, so callers never print it.
inline char open_char(delimiter d) {
  return d == delimiter::paren ? '(' : d == delimiter::bracket ? '[' : '{';
}
inline char close_char(delimiter d) {
  return d == delimiter::paren ? ')' : d == delimiter::bracket ? ']' : '}';
}

// The lexer and the printer must agree on where a number literal starts and ends.
inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// True when the two puncts, joint, make one of the language's operators.
bool forms_operator(char first, char second);

// Appends a balanced sequence (copies keep their sources and relative group jumps).
inline void append(tokens& out, token_span piece) {
  out.insert(out.end(), piece.begin(), piece.end());
}

}  // namespace varlo
