// Token trees back to Rust text.
#pragma once

#include <string>

#include "tokens/tokens.hpp"

namespace varlo {

// Text that lexes back into the same tokens; an invisible group prints its content alone.
std::string print_tokens(token_span toks);

// The same text laid out for a reader: a line per statement and item, indented by braces.
std::string print_pretty(token_span toks);

}  // namespace varlo
