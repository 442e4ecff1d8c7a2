// Source text through the lexer, the reader, the five derives and the printers.
#include "source_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varlo_fuzz::run_source(data, size);
  return 0;
}
