// Token trees back to Rust text.
#pragma once

#include <string>

#include "tokens/tokens.hpp"

namespace varlo {

// Text that lexes back into the same tokens; an invisible group prints its content alone.
std::string print_tokens(token_span toks);

// What a layout for readers builds on (the tool's): whether a token is printed at all (an
// invisible group's delimiters are not), its text, and whether `b` printed right after `a` would
// lex differently without a space between them, `rest` holding the tokens after `b`.
bool is_visible(const token& t);
void put_token_text(std::string& out, const token& t);
bool needs_space(const token& a, const token& b, token_span rest);

}  // namespace varlo
