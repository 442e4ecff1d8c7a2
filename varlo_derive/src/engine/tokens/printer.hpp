// Token trees back to Rust text.
#pragma once

#include <string_view>

#include "tokens/tokens.hpp"

namespace varlo {

// What a layout for readers builds on (the tool's): whether a token is printed at all (an
// invisible group's delimiters are not), its text (static text for a punct or a delimiter), and
// whether `b` printed right after `a` would lex differently without a space between them, `rest`
// holding the tokens after `b`.
bool is_visible(const token& t);
std::string_view token_text(const token& t);
bool needs_space(const token& a, const token& b, token_span rest);

// Appends to `out` (a std::string, a vector of bytes) text that lexes back into the same tokens;
// an invisible group prints its content alone.
template <class Text>
void print_tokens(token_span toks, Text& out) {
  const token* prev = nullptr;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const token& t = toks[i];
    if (!is_visible(t)) continue;
    if (prev && needs_space(*prev, t, toks.subspan(i + 1))) out.push_back(' ');
    const std::string_view text = token_text(t);
    out.insert(out.end(), text.begin(), text.end());
    prev = &t;
  }
}

}  // namespace varlo
