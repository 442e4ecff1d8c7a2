// The engine's top: the one table of the derives (derives.def), the dispatch every derive runs
// through (parse, build the model, check the data kind, generate), and the C entry that the
// proc-macro calls (abi.h), which decodes the input records and encodes the output.
#pragma once

#include <cstdint>
#include <string_view>

#include "derives/derives.hpp"

namespace varlo {

// The derives in registry order.
enum class derive_id : std::uint32_t {
#define VARLO_DERIVE(id, name, dispatcher, generator) id,
#include "expand/derives.def"
};

struct derive_row {
  derive_id id;
  std::string_view name;  // what a user writes in a derive list
};

inline constexpr derive_row derive_table[] = {
#define VARLO_DERIVE(id, name, dispatcher, generator) {derive_id::id, #name},
#include "expand/derives.def"
};

// Expands one derive on the tokens of one declaration.
expansion expand(derive_id derive, const tokens& input);

}  // namespace varlo
