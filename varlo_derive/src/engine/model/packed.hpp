// Whether a declaration is laid out packed, which decides how the derives may touch its fields.
#pragma once

#include "syntax/syntax.hpp"

namespace varlo {

// True when an attribute of the declaration is `#[repr(...)]` with `packed` or `packed(N)` among
// its items: its fields may be unaligned, so no reference to one may be taken.
bool is_packed(const tokens& in, const derive_input& d);

}  // namespace varlo
