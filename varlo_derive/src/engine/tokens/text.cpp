/*
 * Hands out text space from a list of growing chunks, and builds joined strings and decimal digits
 * for it.
 */
#include "tokens/text.hpp"

#include <cstring>

namespace varlo {

char* text_arena::make(std::size_t size) {
  if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < size) {
    // Each chunk twice the last, so that a large expansion makes few of them.
    const std::size_t last = chunks_.empty() ? 0 : chunks_.back().capacity();
    std::size_t capacity = last < 512 ? 1024 : 2 * last;
    // A first request for 5000 bytes gets a chunk of 5000, not 1024.
    if (capacity < size) capacity = size;
    chunks_.emplace_back().reserve(capacity);
  }
  std::vector<std::uint8_t>& chunk = chunks_.back();
  const std::size_t at = chunk.size();
  // Stays within the reserved capacity, so bytes already handed out do not move.
  chunk.resize(at + size);
  return reinterpret_cast<char*>(chunk.data()) + at;
}

std::string_view text_arena::join(std::initializer_list<std::string_view> parts) {
  std::size_t size = 0;
  for (const std::string_view part : parts) size += part.size();
  char* const start = make(size);
  char* out = start;
  for (const std::string_view part : parts) {
    // An empty view may hold a null pointer, which memcpy must not get.
    if (!part.empty()) std::memcpy(out, part.data(), part.size());
    out += part.size();
  }
  return {start, size};
}

decimal::decimal(std::uint64_t value) {
  // Fills backwards from the lowest digit; testing last gives 0 its one digit.
  do {
    chars_[--start_] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
}

}  // namespace varlo
