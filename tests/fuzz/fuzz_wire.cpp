// Arbitrary bytes through the entry the compiler's side calls: the first byte picks the derive
// (5 and up are unknown ones), the rest is the input buffer.
#include <cstddef>
#include <cstdint>

#include "expand/abi.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  varlo_result result;
  varlo_expand(data[0] % 6, data + 1, size - 1, &result);
  // A result is a buffer of its stated length, or a stop with no data at all.
  if (result.data == nullptr && (result.len != 0 || result.status != 1)) __builtin_trap();
  if (result.status != 0 && result.status != 1) __builtin_trap();
  volatile std::uint8_t sink = 0;
  for (std::size_t i = 0; i < result.len; ++i) sink = sink ^ result.data[i];
  varlo_free(&result);
  return 0;
}
