#include "expand/abi.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "expand/expand.hpp"
#include "tokens/wire.hpp"

namespace {

constexpr std::string_view internal = varlo::internal_error;

// Hands the parts over, one after the other, in malloc'd memory, which varlo_free releases;
// allocates nothing else, so it is safe inside a handler. False when memory ran out.
bool hand_over(std::initializer_list<std::string_view> parts, std::int32_t status, varlo_result* out) noexcept {
  std::size_t len = 0;
  for (const std::string_view part : parts) len += part.size();
  // malloc(0) may return null, which would read as a failure.
  auto* data = static_cast<std::uint8_t*>(std::malloc(len == 0 ? 1 : len));
  if (data == nullptr) return false;
  std::size_t at = 0;
  for (const std::string_view part : parts) {
    if (!part.empty()) std::memcpy(data + at, part.data(), part.size());
    at += part.size();
  }
  out->data = data;
  out->len = len;
  out->status = status;
  return true;
}

// Makes `out` a stop with the parts of its message.
void stop_with(std::initializer_list<std::string_view> parts, varlo_result* out) noexcept {
  // Without memory for the text, a stop with an empty message still stops the expansion.
  if (!hand_over(parts, 1, out)) *out = varlo_result{nullptr, 0, 1};
}

// The whole expansion, which may throw; the entry catches.
void expand_into(std::uint32_t derive, const std::uint8_t* input, std::size_t len, varlo_result* out) {
  if (derive >= varlo_derive_count) {
    stop_with({internal, "unknown derive ", varlo::decimal(derive).view()}, out);
    return;
  }
  // The input tokens' text is a view into `input`, which the caller keeps for the call.
  varlo::tokens in;
  varlo::text_arena texts;
  std::string_view error;
  const auto bytes = input == nullptr ? std::span<const std::uint8_t>() : std::span(input, len);
  if (!varlo::decode_input(bytes, in, texts, error)) {
    stop_with({internal, error}, out);
    return;
  }
  const varlo::expansion e = varlo::expand(varlo::derive_id(derive), in);
  if (e.stop) {
    stop_with({*e.stop}, out);
    return;
  }
  const std::vector<std::uint8_t> records = varlo::encode_output(e.items, in);
  const std::string_view view(reinterpret_cast<const char*>(records.data()), records.size());
  if (!hand_over({view}, 0, out)) stop_with({internal, "out of memory"}, out);
}

}  // namespace

extern "C" void varlo_expand(std::uint32_t derive, const std::uint8_t* input, std::size_t len, varlo_result* out) {
  if (out == nullptr) return;
  out->data = nullptr;
  out->len = 0;
  out->status = 1;
  try {
    expand_into(derive, input, len, out);
  } catch (const std::exception& e) {
    stop_with({internal, e.what()}, out);
  } catch (...) {
    stop_with({internal, "unknown exception"}, out);
  }
}

extern "C" void varlo_free(varlo_result* result) {
  if (result == nullptr) return;
  std::free(result->data);
  result->data = nullptr;
  result->len = 0;
}

extern "C" const char* varlo_derive_name(std::uint32_t derive) {
  static constexpr const char* names[] = {
#define VARLO_DERIVE(id, name, dispatcher, generator) #name,
#include "expand/derives.def"
  };
  return derive < varlo_derive_count ? names[derive] : nullptr;
}
