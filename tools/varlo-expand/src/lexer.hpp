// Rust source text to token trees, the way the compiler hands them to a derive: lifetimes as a
// joint "'" and an identifier, doc comments as "#[doc = \"...\"]" attributes, every literal form.
// The tool and the engine's tests read source text with it; the proc-macro only ever gets tokens
// from the compiler, so it lives here, beside the tool, rather than in the engine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/tokens.hpp"

namespace varlo {

struct lex_error {
  std::uint32_t offset = 0;  // byte offset in the source
  std::string message;
};

// Appends the tokens of `src` to `out`, each with its index in `out` as its source and its text
// kept in `texts` (so `src` may go before the tokens); the delimiters must match, and groups get
// their jumps. `offsets`, when given, receives each token's byte offset in `src`.
bool lex(std::string_view src, tokens& out, text_arena& texts, lex_error& error,
         std::vector<std::uint32_t>* offsets = nullptr);

// Line and column (both from 1) of a byte offset, for messages.
struct text_position {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
};
text_position position_of(std::string_view src, std::uint32_t offset);

}  // namespace varlo
