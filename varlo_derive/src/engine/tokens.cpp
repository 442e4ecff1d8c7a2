/*
 * Compares token sequences by content, ignoring each token's source, with a table of punct pairs
 * that tells when spacing matters.
 */
#include "tokens.hpp"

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

bool same_tokens(token_span a, token_span b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const token& x = a[i];
    const token& y = b[i];
    if (x.kind != y.kind) return false;
    switch (x.kind) {
      case token_kind::ident:
      case token_kind::literal:
        if (x.text != y.text) return false;
        break;
      case token_kind::punct: {
        if (x.ch != y.ch) return false;
        // Looking ahead in `a` alone is enough, as a different next token in `b` fails on the next
        // pass. Thus a joint `<` `<` differs from a spaced one, but `joint` is ignored before an
        // identifier or at the end.
        const bool fusable =
            i + 1 < a.size() && a[i + 1].kind == token_kind::punct && forms_operator(x.ch, a[i + 1].ch);
        if (fusable && x.joint != y.joint) return false;
        break;
      }
      case token_kind::open:
      case token_kind::close:
        // Jumps need no check: in balanced sequences, matching kinds and delimiters already give
        // equal distances.
        if (x.delim != y.delim) return false;
        break;
    }
  }
  return true;
}

}  // namespace varlo
