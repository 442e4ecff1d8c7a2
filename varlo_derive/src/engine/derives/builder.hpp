// Writes a generator's output from fixed runs of Rust text with holes, so a generator reads like
// the code it makes. Groups may open in one run and close in a later one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/tokens.hpp"

namespace varlo {

struct builder {
  tokens out;
  std::vector<std::uint32_t> open;  // groups opened and not yet closed
  tokens scratch;                   // reused for lexing runs
};

// Appends the tokens of `run`, made at the call site; each "$" in it stands for the next hole,
// appended as it is (copied tokens keep their sources). A run holds no "$" of its own.
void put(builder& b, std::string_view run, std::initializer_list<token_span> holes = {});

// Appends one balanced token sequence.
void put(builder& b, token_span piece);

// Puts `with` in place of each `Self` in `b.out` from `from` on, a stretch of whole groups.
void replace_self(builder& b, std::size_t from, token_span with);

token make_ident(std::string_view name);
token make_literal(std::string text);
// "16usize" for 16: a length's value written afresh in decimal.
token make_usize(std::uint64_t value);
// "0", "1", ...: a positional field's accessor.
token make_unsuffixed(std::uint64_t value);

inline token_span one(const token& t) {
  return token_span(&t, 1);
}

}  // namespace varlo
