// The frame every derive runs through: parse, check the data kind, generate.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tokens/tokens.hpp"

namespace varlo {

// Registry order.
enum class derive_id : std::uint32_t { pread, pwrite, size_with, ioread, iowrite };

// The items a derive writes, or the message with which its expansion stops.
struct expansion {
  tokens items;
  std::optional<std::string> stop;
};

inline expansion stopped(std::string message) {
  return {{}, std::move(message)};
}

// Expands one derive on the tokens of one declaration.
expansion expand(derive_id derive, const tokens& input);

}  // namespace varlo
