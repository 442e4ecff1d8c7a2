// Integer literals as the reader hands them to the model: whether a token is one, and its value.
#include "syntax/syntax.hpp"
#include "tokens/numbers.hpp"

namespace varlo {

bool is_integer_literal(const token& t) {
  number_literal n;
  return t.kind == token_kind::literal && read_integer(t.text, n);
}

bool integer_literal_value(const token& t, std::uint32_t index, std::uint64_t& value, syntax_error& error) {
  number_literal n;
  if (t.kind != token_kind::literal || !read_integer(t.text, n)) {
    error = syntax_error{index, index, "expected integer literal"};
    return false;
  }
  if (!integer_value(n, value)) {
    error = syntax_error{index, index, "integer literal is too large for usize"};
    return false;
  }
  return true;
}

}  // namespace varlo
