#include "lexer.hpp"

#include <limits>

#include "tokens/numbers.hpp"

namespace varlo {

// Internal names live apart from the engine's, whose headers this file includes.
namespace lexing {
namespace {

bool is_hex_digit(char c) {
  return digit_value(c) >= 0;
}

unsigned hex_value(char c) {
  return static_cast<unsigned>(digit_value(c));
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte).
std::size_t utf8_length(char lead) {
  const auto u = static_cast<unsigned char>(lead);
  if (u >= 0xf0) return 4;
  if (u >= 0xe0) return 3;
  if (u >= 0xc0) return 2;
  return 1;
}

// Offset of the first byte that is not part of well-formed UTF-8 (overlong forms, surrogates and
// code points past U+10FFFF included), or src.size(). Rust source is UTF-8, and the scanner's
// decisions about multi-byte characters rely on it.
std::size_t invalid_utf8_at(std::string_view src) {
  std::size_t i = 0;
  while (i < src.size()) {
    const auto u = static_cast<unsigned char>(src[i]);
    if (u < 0x80) {
      ++i;
      continue;
    }
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xbf;  // allowed range of the second byte
    if (u >= 0xc2 && u <= 0xdf) {
      n = 2;
    } else if (u >= 0xe0 && u <= 0xef) {
      n = 3;
      if (u == 0xe0) low = 0xa0;
      if (u == 0xed) high = 0x9f;
    } else if (u >= 0xf0 && u <= 0xf4) {
      n = 4;
      if (u == 0xf0) low = 0x90;
      if (u == 0xf4) high = 0x8f;
    } else {
      return i;
    }
    if (i + n > src.size()) return i;
    for (std::size_t k = 1; k < n; ++k) {
      const auto c = static_cast<unsigned char>(src[i + k]);
      if (k == 1 ? (c < low || c > high) : (c & 0xc0) != 0x80) return i;
    }
    i += n;
  }
  return i;
}

// What a quoted literal may hold: text (char, string), byte (b'', b"") or C string (c"").
enum class quote_mode : std::uint8_t { text, byte, c_string };

struct lexer {
  std::string_view src;
  std::size_t pos = 0;
  tokens& out;
  text_arena& texts;
  lex_error& error;
  std::vector<std::uint32_t>* offsets;
  unsigned depth = 0;
  // The open groups, innermost last, with the byte offsets of their delimiters.
  std::uint32_t open_index[max_depth] = {};
  std::uint32_t open_offset[max_depth] = {};
};

// The byte at `i`, or NUL past the end; callers that scan to a terminator test the end explicitly,
// so a NUL byte in the source is never mistaken for the end.
char at(const lexer& l, std::size_t i) {
  return i < l.src.size() ? l.src[i] : '\0';
}

bool fail(lexer& l, std::size_t offset, std::string message) {
  l.error.offset = static_cast<std::uint32_t>(offset);
  l.error.message = std::move(message);
  return false;
}

// Appends a token of `kind` whose text starts at byte `offset`; its source is its index in `out`.
token& push(lexer& l, token_kind kind, std::size_t offset) {
  token& t = l.out.emplace_back();
  t.kind = kind;
  t.source = static_cast<std::uint32_t>(l.out.size() - 1);
  if (l.offsets) l.offsets->push_back(static_cast<std::uint32_t>(offset));
  return t;
}

void push_punct(lexer& l, char c, bool joint, std::size_t offset) {
  token& t = push(l, token_kind::punct, offset);
  t.ch = c;
  t.joint = joint;
}

void push_text(lexer& l, token_kind kind, std::size_t begin, std::size_t end) {
  push(l, kind, begin).text = l.texts.join({l.src.substr(begin, end - begin)});
}

// Moves past an identifier's continuation characters.
void skip_ident_rest(lexer& l) {
  while (l.pos < l.src.size() && is_ident_continue(l.src[l.pos])) ++l.pos;
}

// A literal's suffix is an identifier written right after it ("1u8", "\"x\"suffix").
void skip_suffix(lexer& l) {
  if (is_ident_start(at(l, l.pos))) {
    ++l.pos;
    skip_ident_rest(l);
  }
}

// Validates one escape whose backslash is at `l.pos` and moves past it.
bool scan_escape(lexer& l, quote_mode mode, bool in_string) {
  const std::size_t start = l.pos;
  const char c = at(l, l.pos + 1);
  switch (c) {
    case 'n':
    case 'r':
    case 't':
    case '\\':
    case '0':
    case '\'':
    case '"': l.pos += 2; return true;
    case '\n':
      if (!in_string) break;
      l.pos += 2;
      return true;
    case '\r':
      if (!in_string || at(l, l.pos + 2) != '\n') break;
      l.pos += 3;
      return true;
    case 'x': {
      const char h = at(l, l.pos + 2);
      const char lo = at(l, l.pos + 3);
      if (!is_hex_digit(h) || !is_hex_digit(lo)) return fail(l, start, "invalid \\x escape: two hex digits expected");
      if (mode == quote_mode::text && hex_value(h) > 7)
        return fail(l, start, "\\x escape out of range: must be at most \\x7f");
      l.pos += 4;
      return true;
    }
    case 'u': {
      if (mode == quote_mode::byte) return fail(l, start, "unicode escape in a byte literal");
      if (at(l, l.pos + 2) != '{') return fail(l, start, "invalid unicode escape: \"{\" expected");
      l.pos += 3;
      std::uint32_t value = 0;
      unsigned digits = 0;
      for (char d = at(l, l.pos); d != '}'; d = at(l, ++l.pos)) {
        if (d == '_' && digits > 0) continue;
        if (!is_hex_digit(d) || digits == 6)
          return fail(l, start, "invalid unicode escape: one to six hex digits expected");
        value = value * 16 + hex_value(d);
        ++digits;
      }
      if (digits == 0) return fail(l, start, "empty unicode escape");
      if (value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        return fail(l, start, "invalid unicode escape: not a character");
      }
      ++l.pos;
      return true;
    }
    default: break;
  }
  return fail(l, start, "unknown character escape");
}

// Scans a quoted string body after its opening quote through the closing one.
bool scan_string_body(lexer& l, quote_mode mode, std::size_t start) {
  while (l.pos < l.src.size()) {
    const char c = l.src[l.pos];
    if (c == '"') {
      ++l.pos;
      return true;
    }
    if (c == '\\') {
      if (!scan_escape(l, mode, true)) return false;
      continue;
    }
    if (mode == quote_mode::byte && static_cast<unsigned char>(c) >= 0x80) {
      return fail(l, l.pos, "non-ASCII character in a byte string literal");
    }
    ++l.pos;
  }
  return fail(l, start, "unterminated double quote string");
}

// Scans a raw string from its first "#" or quote (at `l.pos`) through its closing quote and hashes.
bool scan_raw_string_body(lexer& l, std::size_t start) {
  std::size_t hashes = 0;
  while (at(l, l.pos) == '#') {
    ++hashes;
    ++l.pos;
  }
  if (hashes > 255) return fail(l, start, "too many \"#\" in a raw string: at most 255");
  if (at(l, l.pos) != '"') return fail(l, start, "raw string: \"\\\"\" expected after the \"#\"s");
  ++l.pos;
  while (l.pos < l.src.size()) {
    if (l.src[l.pos++] != '"') continue;
    std::size_t closing = 0;
    while (closing < hashes && at(l, l.pos + closing) == '#') ++closing;
    if (closing == hashes) {
      l.pos += hashes;
      return true;
    }
  }
  return fail(l, start, "unterminated raw string");
}

// Scans a char or byte char body after its opening quote through the closing quote.
bool scan_char_body(lexer& l, quote_mode mode, std::size_t start) {
  const char c = at(l, l.pos);
  if (l.pos >= l.src.size()) return fail(l, start, "unterminated character literal");
  if (c == '\\') {
    if (!scan_escape(l, mode, false)) return false;
  } else if (c == '\'') {
    return fail(l, start, "empty character literal");
  } else if (c == '\n' || c == '\r' || c == '\t') {
    return fail(l, start, "character literal: this character must be escaped");
  } else {
    if (mode == quote_mode::byte && static_cast<unsigned char>(c) >= 0x80) {
      return fail(l, l.pos, "non-ASCII character in a byte literal");
    }
    l.pos += utf8_length(c);
  }
  if (at(l, l.pos) != '\'' || l.pos >= l.src.size()) return fail(l, start, "unterminated character literal");
  ++l.pos;
  return true;
}

// Scans a number the way the compiler splits "1.0", "1.", "1..2", "1.foo", "1e3", "0xff_u8".
bool scan_number(lexer& l) {
  const std::size_t start = l.pos;
  const number_literal n = read_number(l.src.substr(start));
  switch (n.fault) {
    case number_fault::none: break;
    case number_fault::invalid_digit:
      return fail(l, start + n.fault_at, "invalid digit for a base " + std::to_string(n.radix) + " literal");
    case number_fault::no_digits: return fail(l, start, "no valid digits found for number");
    case number_fault::no_exponent_digits: return fail(l, start, "expected at least one digit in exponent");
    case number_fault::float_not_decimal: return fail(l, start, "float literals must be written in decimal");
  }
  l.pos = start + n.length;
  push_text(l, token_kind::literal, start, l.pos);
  return true;
}

// Scans what follows a "'": a lifetime (a joint "'" and an identifier) or a char literal.
bool scan_quote(lexer& l) {
  const std::size_t start = l.pos;
  const char first = at(l, l.pos + 1);
  const bool lifetime_start = is_ident_start(first) || is_digit(first);
  if (!lifetime_start || at(l, l.pos + 1 + utf8_length(first)) == '\'') {
    ++l.pos;
    if (!scan_char_body(l, quote_mode::text, start)) return false;
    skip_suffix(l);
    push_text(l, token_kind::literal, start, l.pos);
    return true;
  }
  if (is_digit(first)) return fail(l, start, "lifetimes cannot start with a number");
  l.pos += 1;
  const std::size_t name = l.pos;
  if (first == 'r' && at(l, l.pos + 1) == '#' && is_ident_start(at(l, l.pos + 2))) l.pos += 2;
  skip_ident_rest(l);
  if (at(l, l.pos) == '\'') return fail(l, start, "character literal may only contain one codepoint");
  push_punct(l, '\'', true, start);
  push_text(l, token_kind::ident, name, l.pos);
  return true;
}

bool is_reserved_raw_name(std::string_view name) {
  return name == "_" || name == "crate" || name == "self" || name == "super" || name == "Self";
}

// Scans an identifier, a raw identifier, or a literal with a prefix (b'', b"", c"", r"", br"", cr"").
bool scan_word(lexer& l) {
  const std::size_t start = l.pos;
  const char c0 = at(l, l.pos);
  const char c1 = at(l, l.pos + 1);
  const char c2 = at(l, l.pos + 2);
  if (c0 == 'r' && c1 == '#' && is_ident_start(c2)) {
    l.pos += 2;
    skip_ident_rest(l);
    if (is_reserved_raw_name(l.src.substr(start + 2, l.pos - start - 2))) {
      return fail(l, start,
                  "`" + std::string(l.src.substr(start + 2, l.pos - start - 2)) + "` cannot be a raw identifier");
    }
    push_text(l, token_kind::ident, start, l.pos);
    return true;
  }
  bool ok = true;
  bool literal = true;
  if (c0 == 'r' && (c1 == '"' || c1 == '#')) {
    l.pos += 1;
    ok = scan_raw_string_body(l, start);
  } else if ((c0 == 'b' || c0 == 'c') && c1 == 'r' && (c2 == '"' || c2 == '#')) {
    l.pos += 2;
    ok = scan_raw_string_body(l, start);
  } else if ((c0 == 'b' || c0 == 'c') && c1 == '"') {
    l.pos += 2;
    ok = scan_string_body(l, c0 == 'b' ? quote_mode::byte : quote_mode::c_string, start);
  } else if (c0 == 'b' && c1 == '\'') {
    l.pos += 2;
    ok = scan_char_body(l, quote_mode::byte, start);
  } else {
    literal = false;
    ++l.pos;
    skip_ident_rest(l);
  }
  if (!ok) return false;
  if (literal) skip_suffix(l);
  push_text(l, literal ? token_kind::literal : token_kind::ident, start, l.pos);
  return true;
}

// Appends `text` as the body of a string literal, escaped the way the compiler escapes doc
// comments (Rust's escape_debug for ASCII); a CR that ends a line is dropped, as the compiler
// normalizes line ends before lexing.
void append_escaped(std::string& out, std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      case '\r':
        if (i + 1 < text.size() && text[i + 1] == '\n') break;
        out += "\\r";
        break;
      default: {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
          out += "\\u{";
          if (u >= 0x10) out += hex[u >> 4];
          out += hex[u & 0xf];
          out += '}';
        } else {
          out += c;
        }
      }
    }
  }
}

// Appends the attribute a doc comment stands for: "#" ["!"] "[" doc = "text" "]".
bool push_doc(lexer& l, bool inner, std::string_view text, std::size_t offset) {
  if (l.depth == max_depth) return fail(l, offset, "delimiters nested too deeply");
  push_punct(l, '#', false, offset);
  if (inner) push_punct(l, '!', false, offset);
  const std::size_t open = l.out.size();
  push(l, token_kind::open, offset).delim = delimiter::bracket;
  push(l, token_kind::ident, offset).text = "doc";
  push_punct(l, '=', false, offset);
  std::string literal = "\"";
  append_escaped(literal, text);
  literal += '"';
  push(l, token_kind::literal, offset).text = l.texts.join({literal});
  push(l, token_kind::close, offset).delim = delimiter::bracket;
  link_group(l.out, open);
  return true;
}

// Skips a "//" comment, or turns a "///" or "//!" one into its doc attribute.
bool scan_line_comment(lexer& l) {
  const std::size_t start = l.pos;
  std::size_t end = l.src.find('\n', start);
  if (end == std::string_view::npos) end = l.src.size();
  l.pos = end;
  const char c2 = at(l, start + 2);
  const bool inner = c2 == '!';
  const bool outer = c2 == '/' && at(l, start + 3) != '/';
  if (!inner && !outer) return true;
  std::string_view text = l.src.substr(start + 3, end - (start + 3));
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return push_doc(l, inner, text, start);
}

// Skips a "/* */" comment with its nested ones, or turns a "/** */" or "/*! */" one into its doc
// attribute; "/**/" and "/***/" stay plain comments.
bool scan_block_comment(lexer& l) {
  const std::size_t start = l.pos;
  const char c2 = at(l, start + 2);
  const bool inner = c2 == '!';
  const bool outer = c2 == '*' && at(l, start + 3) != '*' && at(l, start + 3) != '/';
  l.pos += 2;
  std::size_t nesting = 1;
  while (l.pos < l.src.size()) {
    const char c = l.src[l.pos];
    const char d = at(l, l.pos + 1);
    if (c == '/' && d == '*') {
      ++nesting;
      l.pos += 2;
    } else if (c == '*' && d == '/') {
      l.pos += 2;
      if (--nesting == 0) break;
    } else {
      ++l.pos;
    }
  }
  if (nesting != 0) return fail(l, start, "unterminated block comment");
  if (!inner && !outer) return true;
  return push_doc(l, inner, l.src.substr(start + 3, l.pos - 2 - (start + 3)), start);
}

bool open_group(lexer& l, delimiter d) {
  const std::size_t offset = l.pos++;
  if (l.depth == max_depth) return fail(l, offset, "delimiters nested too deeply");
  l.open_index[l.depth] = static_cast<std::uint32_t>(l.out.size());
  l.open_offset[l.depth] = static_cast<std::uint32_t>(offset);
  ++l.depth;
  push(l, token_kind::open, offset).delim = d;
  return true;
}

bool close_group(lexer& l, delimiter d) {
  const std::size_t offset = l.pos++;
  token& close = push(l, token_kind::close, offset);
  close.delim = d;
  const std::string text(1, close_char(d));
  if (l.depth == 0) return fail(l, offset, "unexpected closing delimiter: `" + text + "`");
  const std::uint32_t open = l.open_index[l.depth - 1];
  if (l.out[open].delim != d) return fail(l, offset, "mismatched closing delimiter: `" + text + "`");
  --l.depth;
  link_group(l.out, open);
  return true;
}

bool is_whitespace(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

bool scan_token(lexer& l) {
  const char c = l.src[l.pos];
  if (is_whitespace(c)) {
    ++l.pos;
    return true;
  }
  switch (c) {
    case '(': return open_group(l, delimiter::paren);
    case '[': return open_group(l, delimiter::bracket);
    case '{': return open_group(l, delimiter::brace);
    case ')': return close_group(l, delimiter::paren);
    case ']': return close_group(l, delimiter::bracket);
    case '}': return close_group(l, delimiter::brace);
    case '\'': return scan_quote(l);
    case '"': {
      const std::size_t start = l.pos++;
      if (!scan_string_body(l, quote_mode::text, start)) return false;
      skip_suffix(l);
      push_text(l, token_kind::literal, start, l.pos);
      return true;
    }
    case '/':
      if (at(l, l.pos + 1) == '/') return scan_line_comment(l);
      if (at(l, l.pos + 1) == '*') return scan_block_comment(l);
      break;
    default: break;
  }
  if (is_digit(c)) return scan_number(l);
  if (is_ident_start(c)) return scan_word(l);
  if (is_punct_char(c)) {
    // The compiler reads a lifetime or a char literal as one token, so a "'" after a punct leaves
    // it alone.
    const char next = at(l, l.pos + 1);
    push_punct(l, c, next != '\'' && is_punct_char(next), l.pos);
    ++l.pos;
    return true;
  }
  std::string message = "unknown start of token: ";
  if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) {
    message += c;
  } else {
    append_escaped(message, std::string_view(&c, 1));
  }
  return fail(l, l.pos, std::move(message));
}

}  // namespace
}  // namespace lexing

bool lex(std::string_view src, tokens& out, text_arena& texts, lex_error& error, std::vector<std::uint32_t>* offsets) {
  using namespace lexing;
  const std::size_t first_token = out.size();
  const std::size_t first_offset = offsets ? offsets->size() : 0;
  lexer l{src, 0, out, texts, error, offsets};
  bool ok = src.size() < std::numeric_limits<std::uint32_t>::max() || fail(l, 0, "source too large");
  if (ok) {
    const std::size_t bad = invalid_utf8_at(src);
    ok = bad == src.size() || fail(l, bad, "invalid UTF-8");
  }
  while (ok && l.pos < src.size()) ok = scan_token(l);
  if (ok && l.depth > 0) {
    const std::uint32_t open = l.open_index[l.depth - 1];
    ok = fail(l, l.open_offset[l.depth - 1], std::string("unclosed delimiter: `") + open_char(out[open].delim) + "`");
  }
  if (!ok) {
    out.resize(first_token);
    if (offsets) offsets->resize(first_offset);
  }
  return ok;
}

text_position position_of(std::string_view src, std::uint32_t offset) {
  text_position p;
  const std::size_t end = offset < src.size() ? offset : src.size();
  for (std::size_t i = 0; i < end; ++i) {
    if (src[i] == '\n') {
      ++p.line;
      p.column = 1;
    } else if ((static_cast<unsigned char>(src[i]) & 0xc0) != 0x80) {
      ++p.column;
    }
  }
  return p;
}

}  // namespace varlo
