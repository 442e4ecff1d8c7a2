// Generated code written as templates of Rust text with named holes, so a derive reads like the
// code it makes. Each template is balanced, and its holes and arguments must match one to one.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tokens/tokens.hpp"

namespace varlo {

// One hole's argument: `$name` in the template stands for `toks`, appended as they are (copied
// tokens keep their sources).
struct hole {
  std::string_view name;
  token_span toks;
};

// A template that does not lex, is unbalanced, or whose holes and arguments differ: a fault of
// the engine, which the dispatch reports as an internal error.
struct template_fault : std::logic_error {
  using std::logic_error::logic_error;
};

// A template's text split into tokens once, so that a loop over the fields fills it without
// reading the text again. Each hole is an ident token holding its name, listed in `holes`.
struct template_tokens {
  std::string_view text;  // for fault messages
  tokens toks;
  std::vector<std::uint32_t> holes;  // indices in `toks`, ascending
};

// Groups in a template nest at most this deep; a deeper one is a fault.
inline constexpr unsigned max_template_depth = 32;

// The tokens of `text`, which only the engine writes: identifiers, integer literals with their
// suffixes, puncts, delimiters, lifetimes and `$name` holes, split as the compiler would split
// them, each made at the call site. Anything else, unbalanced delimiters, or a `$` without a name
// throws template_fault.
template_tokens prepare(std::string_view text);

// Appends `t` with each hole replaced by the argument of that name; every hole needs an argument
// and every argument a hole, or it throws template_fault.
void fill(tokens& out, const template_tokens& t, std::initializer_list<hole> holes = {});

// `fill` of the template of `text`, prepared for this call alone.
void fill(tokens& out, std::string_view text, std::initializer_list<hole> holes = {});

// The tokens of `text` filled as by `fill`.
tokens filled(std::string_view text, std::initializer_list<hole> holes = {});

// Appends one balanced token sequence, its last punct no longer joint to what follows.
void append_piece(tokens& out, token_span piece);

// `piece` with `with` in place of each `Self`, group jumps kept right.
tokens replace_self(token_span piece, token_span with);

inline token_span one(const token& t) {
  return token_span(&t, 1);
}

// "16usize" for 16: a length's value written afresh in decimal.
token make_usize(std::uint64_t value);

}  // namespace varlo
