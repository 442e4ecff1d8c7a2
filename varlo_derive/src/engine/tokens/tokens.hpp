// The engine's bottom layer: tokens as one flat buffer, where a group is an open and a close entry
// that know each other's distance, so skipping a group is O(1) and a range of tokens is two
// integers; beside it, in this folder, the text arena, the operators, the reader of number
// literals, the wire codec that carries tokens across the C boundary, and the compact printer.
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

// How deep groups may nest in a declaration the derives read (attributes aside: the reader's
// "nesting too deep") and in a source text the tool's lexer reads. Nothing in the engine recurses
// over groups, so this guards no stack of its own: it keeps what the derives take, and so what they
// hand back with groups of their own around the copied pieces, well within what rustc itself reads
// (a thousand levels or so). Real code stays below a few dozen.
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

// A delimiter of an invisible group, the kind a macro fragment arrives in: written nowhere, so never
// printed; only the reader's cursor looks into such groups.
inline bool is_invisible(const token& t) {
  return (t.kind == token_kind::open || t.kind == token_kind::close) && t.delim == delimiter::none;
}

// The written delimiters of a group; an invisible group has none, so callers never print it.
inline char open_char(delimiter d) {
  return d == delimiter::paren ? '(' : d == delimiter::bracket ? '[' : '{';
}
inline char close_char(delimiter d) {
  return d == delimiter::paren ? ')' : d == delimiter::bracket ? ']' : '}';
}

inline bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Every byte of a multi-byte UTF-8 sequence counts as an identifier character, which accepts the
// non-ASCII identifiers the compiler accepts (and some it rejects later, harmlessly).
inline bool is_ident_start(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u >= 0x80;
}
inline bool is_ident_continue(char c) {
  return is_ident_start(c) || is_digit(c);
}

// Groups are linked by the distance between their open and close, set here and nowhere else.

// Makes `toks[open]` and the close just appended one group.
inline void link_group(tokens& toks, std::size_t open) {
  const auto distance = static_cast<std::int32_t>(toks.size() - 1 - open);
  toks[open].jump = distance;
  toks.back().jump = -distance;
}

// The index of the close of the group that opens at `open`.
inline std::uint32_t close_of(token_span toks, std::uint32_t open) {
  return open + static_cast<std::uint32_t>(toks[open].jump);
}

// The index of the open of the group that closes at `close`.
inline std::uint32_t open_of(token_span toks, std::uint32_t close) {
  return close - static_cast<std::uint32_t>(-toks[close].jump);
}

// The index one past token `i`: past its close for an open.
inline std::uint32_t after_group(token_span toks, std::uint32_t i) {
  return toks[i].kind == token_kind::open ? close_of(toks, i) + 1 : i + 1;
}

// Whether tokens [begin, end) are one whole group, checked against the jumps' own bounds, so any
// range of any buffer may be asked about.
inline bool is_whole_group(token_span toks, std::uint32_t begin, std::uint32_t end) {
  if (begin >= end || end > toks.size() || toks[begin].kind != token_kind::open || toks[begin].jump <= 0) return false;
  const std::uint64_t close = std::uint64_t(begin) + std::uint64_t(toks[begin].jump);
  return close + 1 == end && toks[close].kind == token_kind::close;
}

// Appends a balanced sequence (copies keep their sources and relative group jumps).
inline void append(tokens& out, token_span piece) {
  out.insert(out.end(), piece.begin(), piece.end());
}

}  // namespace varlo
