#include "tokens/printer.hpp"

#include "tokens/numbers.hpp"
#include "tokens/operators.hpp"

namespace varlo {

// Internal names live apart: the derive crate compiles all engine files as one unit.
namespace printing {
namespace {

bool is_word(const token& t) {
  return t.kind == token_kind::ident || t.kind == token_kind::literal;
}

// Index of the next visible token at or after `i`, or `toks.size()`.
std::size_t next_visible(token_span toks, std::size_t i) {
  while (i < toks.size() && !is_visible(toks[i])) ++i;
  return i;
}

// Every char value in order, so that a punct's text is a view of static storage.
struct char_table {
  char of[256];
};

constexpr char_table make_char_table() {
  char_table t{};
  for (int i = 0; i < 256; ++i) t.of[i] = static_cast<char>(i);
  return t;
}

constexpr char_table every_char = make_char_table();

// The delimiters by `delimiter` value; an invisible group's are never printed.
constexpr std::string_view opens = "({[{";
constexpr std::string_view closes = ")}]}";

// Whether a "." written right after this literal could become part of it: an unsuffixed integer,
// or "1." before another dot. Strings, chars, floats with digits after their dot or an exponent,
// and suffixed numbers end where they end.
bool takes_a_dot(std::string_view text) {
  if (text.empty() || !is_digit(text[0])) return false;
  const number_literal n = read_number(text);
  return n.fault == number_fault::none && n.length == text.size() && n.suffix.empty() &&
         (!n.is_float || text.back() == '.');
}

}  // namespace
}  // namespace printing

bool is_visible(const token& t) {
  return !is_invisible(t);
}

std::string_view token_text(const token& t) {
  switch (t.kind) {
    case token_kind::ident:
    case token_kind::literal: return t.text;
    case token_kind::punct: return {&printing::every_char.of[static_cast<unsigned char>(t.ch)], 1};
    case token_kind::open: return {&printing::opens[static_cast<std::size_t>(t.delim) & 3], 1};
    case token_kind::close: return {&printing::closes[static_cast<std::size_t>(t.delim) & 3], 1};
  }
  return {};
}

// Whether `b` printed right after `a` would lex differently without a space between them; `rest`
// holds the tokens after `b`.
bool needs_space(const token& a, const token& b, token_span rest) {
  if (a.kind == token_kind::open || b.kind == token_kind::close || a.kind == token_kind::close) return false;
  if (a.kind == token_kind::punct) {
    if (a.ch == '\'') return b.kind != token_kind::ident;  // "'a" is a lifetime only when glued
    if (b.kind != token_kind::punct || b.ch == '\'') return false;
    if (a.ch == '/' && (b.ch == '/' || b.ch == '*')) return true;  // would open a comment
    return !a.joint && forms_operator(a.ch, b.ch);
  }
  // `a` is an identifier or a literal: another word would merge with it or become its suffix.
  if (printing::is_word(b)) return true;
  if (b.kind != token_kind::punct) return false;
  if (b.ch == '\'') return true;                        // "b'x" and "r'..." are prefixes
  if (b.ch == '#') return a.kind == token_kind::ident;  // "r#x" is a raw identifier
  if (b.ch == '.' && a.kind == token_kind::literal && printing::takes_a_dot(a.text)) {
    // "1" and "." glued would read "1.0" or "1.=" as a float, but "1..2" as a range.
    const std::size_t after = printing::next_visible(rest, 0);
    return !(b.joint && after < rest.size() && is_punct(rest[after], '.') && a.text.back() != '.');
  }
  return false;
}

}  // namespace varlo
