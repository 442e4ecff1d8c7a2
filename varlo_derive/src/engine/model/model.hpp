// What the derives read: the declaration as the reader located it, with what every derive asks
// of each field worked out once (its accessor, its context, its type's shape and array length),
// every piece a range over the input tokens so that copies keep their positions. Beside it in this
// folder: the helper attribute and whether the declaration is packed.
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
// too large for 64 bits gives the reader's error, kept in the model's texts).
struct array_length {
  bool literal = false;
  std::uint64_t value = 0;
  std::optional<std::string_view> reader_error;
};

// A field's type comes two ways, for a type that a macro substituted arrives in invisible groups:
// as written (`type`, `shape`, `length`) and without those groups (the `bare_` ones). Which one a
// derive reads is part of what it writes:
// - Pwrite reads the bare shape. Its statement forms compile only for their own kind of type: the
//   plain form takes a reference to the field, which for a reference field is a reference to a
//   reference that nothing can write; a slice reference is written with the unit context; an
//   array is written element by element. So a macro's `&'a [u8]` or `[u8; 4]` must get the form
//   of the type it stands for.
// - Pread names the bare type in its read, which is the same type either way.
// - SizeWith, IOread and IOwrite read `shape`: a type in a group is taken whole as one value, which
//   the runtime's impls for arrays size, read and write like any other, so an array length they
//   would have to read (`[u8; N]` inside a macro) is never read and never refused.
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
