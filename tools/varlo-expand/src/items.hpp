// Finding items in a lexed source file, shared by the expansion and the check.
#pragma once

#include <cstdint>

#include "tokens/tokens.hpp"

namespace varlo_tool {

// One past the end of a struct, enum or union whose header goes on at `i`, inside a group that
// ends at `end`: its brace body, or the ";" of a tuple or unit struct. Angle brackets are counted
// so that a brace or ";" inside generics or a where clause does not end it.
std::uint32_t declaration_end(const varlo::tokens& toks, std::uint32_t i, std::uint32_t end);

}  // namespace varlo_tool
