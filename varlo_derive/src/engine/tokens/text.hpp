// Storage for the text of the tokens and messages the engine makes, which tokens and messages
// refer to by view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace varlo {

// Text kept at addresses that stay put while the arena lives, moved or not: each chunk is filled
// up to the capacity it was made with and never grown, so no view into it ever dangles.
class text_arena {
 public:
  // Room for `size` chars, to be written before any view of them is read.
  char* make(std::size_t size);

  // A kept copy of the parts, one after the other.
  std::string_view join(std::initializer_list<std::string_view> parts);

 private:
  // Bytes, like the wire buffers: a vector of char would cost the engine's build vector code of its own.
  std::vector<std::vector<std::uint8_t>> chunks_;
};

// The decimal digits of a number, in a buffer of its own that a join copies from.
class decimal {
 public:
  explicit decimal(std::uint64_t value);
  std::string_view view() const { return {chars_ + start_, sizeof chars_ - start_}; }

 private:
  char chars_[20];
  std::size_t start_ = sizeof chars_;
};

}  // namespace varlo
