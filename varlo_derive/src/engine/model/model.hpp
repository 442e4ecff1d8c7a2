// What the derives read: the declaration as a model built once from the syntax tree, every node a
// range over the input tokens so that copies keep their positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/attr.hpp"
#include "syntax/syntax.hpp"

namespace varlo {

// An array type's length: a bare integer literal with its value, or why it is not one (a literal
// too large for a machine word gives the reader's error, kept in the model's texts).
struct array_length {
  bool literal = false;
  std::uint64_t value = 0;
  std::optional<std::string_view> reader_error;
};

struct field_model {
  const field* syntax = nullptr;
  token accessor;                   // the name, or the position as an unsuffixed literal
  std::optional<context_expr> ctx;  // the helper attribute's expression or error tokens
  range type;                       // as written
  type_shape shape;                 // of `type`
  array_length length;              // of `shape`, when an array
  range bare_type;                  // `type` inside any invisible groups a macro left around it
  type_shape bare_shape;            // of `bare_type`
  array_length bare_length;         // of `bare_shape`, when an array
  bool slice_reference = false;     // `bare_type` is a reference to a slice
};

struct model {
  const tokens& in;
  text_arena& texts;  // the text of the tokens and messages the derives make
  std::uint32_t name = 0;
  const generics& gen;
  data_kind kind = data_kind::named;
  std::vector<field_model> fields;
  tokens ctx_ident;     // the default context, the method's `ctx` parameter
  bool packed = false;  // `#[repr(packed)]`: no reference to a field may be taken
};

// The model of a parsed declaration; `in`, `d` and `texts`, which receives the text it makes, must
// outlive it.
model build_model(const tokens& in, const derive_input& d, text_arena& texts);

// The tokens a derive passes as the field's context: its own expression or error tokens, or `ctx`.
inline token_span context_of(const model& m, const field_model& f) {
  return f.ctx ? token_span(f.ctx->toks) : token_span(m.ctx_ident);
}

bool has_type_params(const generics& g);
bool declares_lifetime(const model& m, std::string_view name);

// A lifetime ("'x", "'x1", ...) that no lifetime anywhere in the declaration is named, kept in
// `m.texts`.
std::string_view fresh_lifetime(const model& m, std::string_view base);

// The stop message of a reader error that a derive does not expect, kept in `texts`.
std::string_view unwrap_message(const syntax_error& error, text_arena& texts);

}  // namespace varlo
