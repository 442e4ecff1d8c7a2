#include <algorithm>
#include <iterator>
#include <limits>

#include "syntax/syntax.hpp"

namespace varlo {

namespace {

constexpr std::string_view integer_suffixes[] = {"u8", "u16", "u32", "u64", "u128", "usize",
                                                 "i8", "i16", "i32", "i64", "i128", "isize"};

// The value of a hex digit or less, or -1.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The radix and the digits (separators included) of an integer literal; false for any other
// literal, such as a float ("1.0", "1e3", "1f32") or a prefix without digits ("0x").
bool split_integer(std::string_view text, unsigned& radix, std::string_view& digits) {
  radix = 10;
  std::size_t begin = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    radix = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    begin = 2;
  } else if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  std::size_t end = begin;
  bool any = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '_') continue;
    const int v = digit_value(c);
    // A decimal literal's letters start its suffix or make it a float.
    if (v < 0 || (radix == 10 && v >= 10)) break;
    if (v >= static_cast<int>(radix)) return false;
    any = true;
  }
  if (!any) return false;
  const std::string_view suffix = text.substr(end);
  if (!suffix.empty() &&
      std::find(std::begin(integer_suffixes), std::end(integer_suffixes), suffix) == std::end(integer_suffixes)) {
    return false;
  }
  digits = text.substr(begin, end - begin);
  return true;
}

}  // namespace

bool is_integer_literal(const token& t) {
  unsigned radix = 0;
  std::string_view digits;
  return t.kind == token_kind::literal && split_integer(t.text, radix, digits);
}

bool integer_literal_value(const token& t, std::uint32_t index, std::uint64_t& value, syntax_error& error) {
  unsigned radix = 0;
  std::string_view digits;
  if (t.kind != token_kind::literal || !split_integer(t.text, radix, digits)) {
    error = syntax_error{index, index, "expected integer literal"};
    return false;
  }
  std::uint64_t v = 0;
  for (const char c : digits) {
    if (c == '_') continue;
    const auto d = static_cast<std::uint64_t>(digit_value(c));
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / radix) {
      error = syntax_error{index, index, "integer literal is too large for usize"};
      return false;
    }
    v = v * radix + d;
  }
  value = v;
  return true;
}

}  // namespace varlo
