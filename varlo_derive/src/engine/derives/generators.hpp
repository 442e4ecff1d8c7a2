// One generator per derive: each writes its trait's impl items from the parsed declaration, or
// stops the expansion with a message.
#pragma once

#include <cstdint>
#include <span>

#include "expand/expand.hpp"
#include "syntax/syntax.hpp"

namespace varlo {

using field_list = std::span<const field>;

expansion impl_struct(const tokens& in, std::uint32_t name, field_list fields, const generics& g);
expansion impl_try_into_ctx(const tokens& in, std::uint32_t name, field_list fields, const generics& g);
expansion size_with(const tokens& in, std::uint32_t name, field_list fields, const generics& g);
expansion impl_cread_struct(const tokens& in, std::uint32_t name, field_list fields, const generics& g);
expansion impl_into_ctx(const tokens& in, std::uint32_t name, field_list fields, const generics& g);

}  // namespace varlo
