// The reader: where the pieces of one declaration lie in the input tokens (attributes, name,
// generics, fields and their types), each a range over them, so every piece can be copied back out
// with its original positions; and what the model asks of a located piece (a type's shape, a name,
// an integer literal's value). The compiler has checked the declaration, so the reader locates
// rather than validates; it refuses only what it cannot locate.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tokens/tokens.hpp"

namespace varlo {

// Token indexes [begin, end) into the input buffer.
struct range {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool empty() const { return begin == end; }
  std::uint32_t size() const { return end - begin; }
};

inline token_span slice(const tokens& in, range r) {
  return token_span(in).subspan(r.begin, r.size());
}

// A reader error: the offending tokens (first and last, for the compiler to underline) and what
// was expected there, the message static text or kept in the expansion's text_arena.
struct syntax_error {
  std::uint32_t first = call_site;
  std::uint32_t last = call_site;
  std::string_view message;
};

struct attribute {
  range all;   // "#" through the bracket group
  range path;  // the path inside the brackets
  range args;  // what follows the path inside the brackets: empty, "= value" or one group
  bool inner = false;
};

enum class param_kind : std::uint8_t { lifetime, type, constant };

struct generic_param {
  param_kind kind = param_kind::type;
  range attrs;                         // outer attributes before the parameter
  range name;                          // identifier; for a lifetime "'" and its identifier
  range bounds;                        // after ":" (lifetime and type parameters); the type of a const parameter
  range default_value;                 // after "=", empty without a default
  range declared;                      // the whole parameter as written, without the comma
  range without_default;               // the parameter as written up to its " = default"
  std::optional<std::uint32_t> comma;  // the "," written after it
};

struct generics {
  std::optional<std::uint32_t> lt;  // "<" as written
  std::optional<std::uint32_t> gt;  // ">" as written
  std::vector<generic_param> params;
  range params_written;  // everything between "<" and ">", commas as written
  std::optional<std::uint32_t> where_token;
  range where_predicates;  // after "where", as written (a trailing "," included)
};

struct field {
  std::vector<attribute> attrs;
  range vis;
  std::optional<std::uint32_t> name;
  range type;
};

enum class data_kind : std::uint8_t { named, tuple, unit, enumeration, union_ };

struct derive_input {
  std::vector<attribute> attrs;
  range vis;
  std::uint32_t name = 0;
  generics gen;
  data_kind kind = data_kind::named;
  std::vector<field> fields;  // named or tuple struct, union
};

// Locates the pieces of one struct, enum or union declaration that the compiler has accepted; on a
// declaration without that shape, or groups nested deeper than max_depth, fills `error`.
bool parse_derive_input(const tokens& in, derive_input& out, syntax_error& error);

// What a field's type is, at its outermost level, for the generators that treat some kinds apart.
enum class type_kind : std::uint8_t { array, slice, reference, group, other };

struct type_shape {
  type_kind kind = type_kind::other;
  range inner;   // array and slice: element type; reference: referenced type; group: content
  range length;  // array: the length expression
};

// Classifies a type range that the reader has located.
type_shape classify_type(const tokens& in, range type);

// `r` without the invisible groups a macro left around the whole of it.
range strip_invisible(const tokens& in, range r);

// An identifier's text without the "r#" of a raw identifier: `r#a` and `a` are one name.
std::string_view unraw(std::string_view text);

// Whether `t` is the identifier `name`, written raw or not: `#[r#varlo(..)]` is the helper too.
inline bool is_name(const token& t, std::string_view name) {
  return t.kind == token_kind::ident && unraw(t.text) == name;
}

// The name of the lifetime written in `r` ("'a", "'r#a", or either inside invisible groups) without
// its "'" and "r#"; empty when `r` holds no lifetime.
std::string_view lifetime_name(const tokens& in, range r);

// True for a literal token of integer kind (any radix, separators, integer suffix).
bool is_integer_literal(const token& t);

// The value of an integer literal in base 10; an error when it does not fit in 64 bits unsigned.
bool integer_literal_value(const token& t, std::uint32_t index, std::uint64_t& value, syntax_error& error);

}  // namespace varlo
