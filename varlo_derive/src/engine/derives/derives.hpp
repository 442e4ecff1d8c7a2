// The five generators: each writes its trait's impl items from the model of one declaration, or
// stops the expansion with a message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/model.hpp"

namespace varlo {

// The items a derive writes, or the message with which its expansion stops.
struct expansion {
  tokens items;
  std::optional<std::string> stop;
};

inline expansion stopped(std::string message) {
  return {{}, std::move(message)};
}

// The start of every message of a fault in the engine itself rather than in the declaration.
inline constexpr std::string_view internal_error = "internal error in the varlo engine: ";

expansion impl_struct(const model& m);        // Pread
expansion impl_try_into_ctx(const model& m);  // Pwrite
expansion size_with(const model& m);          // SizeWith
expansion impl_cread_struct(const model& m);  // IOread
expansion impl_into_ctx(const model& m);      // IOwrite

}  // namespace varlo
