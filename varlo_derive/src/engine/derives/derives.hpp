// The five generators, one file each: each writes its trait's impl items from the model of one
// declaration, or stops the expansion with a message. Beside them in this folder: the checked
// templates they write with (template.hpp), the parts of an impl header that several write alike
// (impl_header.hpp) and SizeWith's long sum in groups (grouped_sum.hpp).
#pragma once

#include <optional>
#include <string_view>

#include "model/model.hpp"

namespace varlo {

// The items a derive writes, or the message with which its expansion stops. The items' text and
// the message live in the input's tokens, static text and `texts`.
struct expansion {
  tokens items;
  std::optional<std::string_view> stop;
  bool stop_after_name = false;  // `stop` goes on from the derive's name, which the dispatch puts first
  text_arena texts = {};
};

inline expansion stopped(std::string_view message) {
  return {{}, message};
}

// The stop of a derive that must read an array's length, on one that is not an integer literal:
// "Pwrite derive with bad array constexpr", the name from the table of derives.
inline expansion bad_array_constexpr() {
  return {{}, " derive with bad array constexpr", true};
}

// The stop of an array field whose length the derive must read but is not a bare integer
// literal, or whose value does not fit (the reader's error); none otherwise.
inline std::optional<expansion> length_stop(const array_length& length) {
  if (length.reader_error) return stopped(*length.reader_error);
  if (!length.literal) return bad_array_constexpr();
  return std::nullopt;
}

// The start of every message of a fault in the engine itself rather than in the declaration.
inline constexpr std::string_view internal_error = "internal error in the varlo engine: ";

// The generators of expand/derives.def, each written in the file of its derive.
expansion impl_struct(const model& m);        // Pread, pread.cpp
expansion impl_try_into_ctx(const model& m);  // Pwrite, pwrite.cpp
expansion size_with(const model& m);          // SizeWith, size_with.cpp
expansion impl_cread_struct(const model& m);  // IOread, ioread.cpp
expansion impl_into_ctx(const model& m);      // IOwrite, iowrite.cpp

}  // namespace varlo
