// Number literals as the compiler reads them: where one ends in a text, its radix, digits and
// suffix, and an integer's value. The tool's lexer splits source text with it, the printer asks it
// whether a "." would join a literal, and the reader reads array lengths with it, so the three
// always agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace varlo {

// Why a text that starts with a digit is not a number literal.
enum class number_fault : std::uint8_t {
  none,
  invalid_digit,       // a digit past the radix ("0b2"), at `fault_at`
  no_digits,           // a prefix alone ("0x", "0b_")
  no_exponent_digits,  // "1e", "1e+_"
  float_not_decimal,   // "0x1.5", "0b1e3"
};

struct number_literal {
  std::size_t length = 0;   // the literal's, suffix included
  unsigned radix = 10;      // by its prefix ("0x", "0o", "0b")
  std::string_view digits;  // of the integer part, separators included, after the prefix
  std::string_view suffix;  // "u8", "f32", or empty
  bool is_float = false;    // a fraction's "." or an exponent
  number_fault fault = number_fault::none;
  std::size_t fault_at = 0;  // the offending character for invalid_digit, else 0
};

// Reads the number literal at the start of `text`, which starts with a decimal digit, the way the
// compiler splits "1.0", "1.", "1..2", "1.foo", "1e3", "0xff_u8": the suffix is the identifier
// written right after it.
number_literal read_number(std::string_view text);

// The value of a digit up to base 16, or -1.
int digit_value(char c);

// Whether `text` is exactly an integer literal (any radix, separators, an integer suffix or none),
// read into `out`.
bool read_integer(std::string_view text, number_literal& out);

// The value of an integer literal's digits; false when it does not fit in 64 bits.
bool integer_value(const number_literal& n, std::uint64_t& value);

}  // namespace varlo
