// Generated code laid out for a reader, the way the tool prints it.
#pragma once

#include <string>

#include "tokens/tokens.hpp"

namespace varlo {

// Text that lexes back into the same tokens, a line per statement and item, indented by braces.
std::string print_pretty(token_span toks);

}  // namespace varlo
