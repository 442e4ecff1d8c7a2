// What the source-text fuzz targets do with one input: lex it, hand it to each derive as the
// declaration, print what comes out, and check the invariants that hold whatever the input is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "expand/expand.hpp"
#include "lexer.hpp"
#include "pretty.hpp"
#include "tokens/printer.hpp"
#include "tokens/wire.hpp"

namespace varlo_fuzz {

// A broken invariant is a finding: stop the way a sanitizer does, so libFuzzer keeps the input.
inline void require(bool ok) {
  if (!ok) __builtin_trap();
}

// Rust source is UTF-8: the compiler refuses any other file before a derive runs.
inline bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto lead = static_cast<unsigned char>(s[i]);
    const std::size_t n = lead < 0x80                   ? 1
                          : lead >= 0xc2 && lead < 0xe0 ? 2
                          : lead >= 0xe0 && lead < 0xf0 ? 3
                          : lead >= 0xf0 && lead < 0xf5 ? 4
                                                        : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
    }
    i += n;
  }
  return true;
}

inline void run_source(const std::uint8_t* data, std::size_t size) {
  const std::string_view src(reinterpret_cast<const char*>(data), size);
  if (!is_utf8(src)) return;
  varlo::tokens in;
  varlo::text_arena texts;
  varlo::lex_error error;
  if (!varlo::lex(src, in, texts, error)) return;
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
    // The impls nest a few groups deeper than the declaration, which the compiler takes but the
    // lexer, whose limit is the reader's, does not: past it, only the refusal's reason is checked.
    std::string text;
    varlo::print_tokens(e.items, text);
    varlo::tokens again;
    std::size_t visible = 0;  // an invisible group prints its content alone
    unsigned depth = 0, deepest = 0;
    for (const varlo::token& t : e.items) {
      const bool group = t.kind == varlo::token_kind::open || t.kind == varlo::token_kind::close;
      visible += group ? t.delim != varlo::delimiter::none : 1;
      if (group && t.delim != varlo::delimiter::none) {
        depth = t.kind == varlo::token_kind::open ? depth + 1 : depth - 1;
        deepest = depth > deepest ? depth : deepest;
      }
    }
    if (deepest > varlo::max_depth) {
      require(!varlo::lex(text, again, texts, error) && error.message == "delimiters nested too deeply");
      continue;
    }
    require(varlo::lex(text, again, texts, error));
    require(again.size() == visible);
    (void)varlo::print_pretty(e.items);
    (void)varlo::encode_output(e.items, in);
  }
}

}  // namespace varlo_fuzz
