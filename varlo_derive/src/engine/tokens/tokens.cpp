#include "tokens/tokens.hpp"

namespace varlo {

bool forms_operator(char first, char second) {
  // Every operator of several puncts is a chain of these pairs ("<<=" is "<<" and "<=", "..=" is
  // ".." and ".=").
  static constexpr std::string_view pairs[] = {"::", "->", "=>", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=",
                                               "*=", "/=", "%=", "^=", "&=", "|=", "<<", ">>", "..", ".=", "<-"};
  for (const std::string_view pair : pairs) {
    if (pair[0] == first && pair[1] == second) return true;
  }
  return false;
}

}  // namespace varlo
