// What the source-text fuzz targets do with one input: lex it, hand it to each derive as the
// declaration, print what comes out, and check the invariants that hold whatever the input is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "frame.hpp"
#include "lexer.hpp"
#include "printer.hpp"
#include "wire.hpp"

namespace varlo_fuzz {

// A broken invariant is a finding: stop the way a sanitizer does, so libFuzzer keeps the input.
inline void require(bool ok) {
  if (!ok) __builtin_trap();
}

inline void run_source(const std::uint8_t* data, std::size_t size) {
  const std::string_view src(reinterpret_cast<const char*>(data), size);
  varlo::tokens in;
  varlo::lex_error error;
  if (!varlo::lex(src, in, error)) return;
  constexpr varlo::derive_id derives[] = {varlo::derive_id::pread, varlo::derive_id::pwrite,
                                          varlo::derive_id::size_with, varlo::derive_id::ioread,
                                          varlo::derive_id::iowrite};
  for (const varlo::derive_id d : derives) {
    const varlo::expansion e = varlo::expand(d, in);
    if (e.stop) {
      require(!e.stop->empty() && e.items.empty());
      continue;
    }
    // The plain printer's text must lex back, or the compiler could not take the impls either.
    const std::string text = varlo::print_tokens(e.items);
    varlo::tokens again;
    require(varlo::lex(text, again, error));
    std::size_t visible = 0;  // an invisible group prints its content alone
    for (const varlo::token& t : e.items) {
      visible += t.kind == varlo::token_kind::open || t.kind == varlo::token_kind::close
                     ? t.delim != varlo::delimiter::none
                     : 1;
    }
    require(again.size() == visible);
    (void)varlo::print_pretty(e.items);
    (void)varlo::encode_output(e.items, in);
  }
}

}  // namespace varlo_fuzz
