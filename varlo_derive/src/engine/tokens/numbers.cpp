#include "tokens/numbers.hpp"

#include <limits>

#include "tokens/tokens.hpp"

namespace varlo {

namespace {

constexpr std::string_view integer_suffixes[] = {"u8", "u16", "u32", "u64", "u128", "usize",
                                                 "i8", "i16", "i32", "i64", "i128", "isize"};

// The character at `i`, or NUL past the end.
char at(std::string_view text, std::size_t i) {
  return i < text.size() ? text[i] : '\0';
}

}  // namespace

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

number_literal read_number(std::string_view text) {
  number_literal n;
  std::size_t i = 0;
  const char radix = at(text, 1);
  if (at(text, 0) == '0' && (radix == 'x' || radix == 'o' || radix == 'b')) {
    n.radix = radix == 'x' ? 16 : radix == 'o' ? 8 : 2;
    i = 2;
  }
  const std::size_t digits = i;
  bool any_digit = false;
  for (;; ++i) {
    const char c = at(text, i);
    if (c == '_') continue;
    // A decimal digit past a small radix is a fault, a letter ends the digits.
    if (n.radix == 16 ? digit_value(c) < 0 : !is_digit(c)) break;
    if (n.radix < 10 && static_cast<unsigned>(c - '0') >= n.radix) {
      n.fault = number_fault::invalid_digit;
      n.fault_at = i;
      return n;
    }
    any_digit = true;
  }
  n.digits = text.substr(digits, i - digits);
  if (!any_digit) {
    n.fault = number_fault::no_digits;
    return n;
  }
  // "1..2" is a range and "1.foo" a field or method access, so the dot is not the literal's there.
  if (at(text, i) == '.' && at(text, i + 1) != '.' && !is_ident_start(at(text, i + 1))) {
    n.is_float = true;
    ++i;
    while (is_digit(at(text, i)) || at(text, i) == '_') ++i;
  }
  // A bare "1." is never followed by an "e" here: an identifier start would have kept its dot out.
  if (at(text, i) == 'e' || at(text, i) == 'E') {
    n.is_float = true;
    ++i;
    if (at(text, i) == '+' || at(text, i) == '-') ++i;
    bool exponent_digit = false;
    for (; is_digit(at(text, i)) || at(text, i) == '_'; ++i) exponent_digit |= at(text, i) != '_';
    if (!exponent_digit) {
      n.fault = number_fault::no_exponent_digits;
      return n;
    }
  }
  if (n.is_float && n.radix != 10) {
    n.fault = number_fault::float_not_decimal;
    return n;
  }
  const std::size_t suffix = i;
  if (is_ident_start(at(text, i))) {
    ++i;
    while (i < text.size() && is_ident_continue(text[i])) ++i;
  }
  n.suffix = text.substr(suffix, i - suffix);
  n.length = i;
  return n;
}

bool read_integer(std::string_view text, number_literal& out) {
  if (text.empty() || !is_digit(text[0])) return false;
  out = read_number(text);
  if (out.fault != number_fault::none || out.is_float || out.length != text.size()) return false;
  if (out.suffix.empty()) return true;
  for (const std::string_view known : integer_suffixes) {
    if (out.suffix == known) return true;
  }
  return false;
}

bool integer_value(const number_literal& n, std::uint64_t& value) {
  std::uint64_t v = 0;
  for (const char c : n.digits) {
    if (c == '_') continue;
    const auto d = static_cast<std::uint64_t>(digit_value(c));
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / n.radix) return false;
    v = v * n.radix + d;
  }
  value = v;
  return true;
}

}  // namespace varlo
