// Pieces every generator writes the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "derives/builder.hpp"
#include "syntax/syntax.hpp"

namespace varlo {

// The field's accessor: its identifier, or its position as an unsuffixed integer literal.
tokens field_accessor(const tokens& in, const field& f, std::size_t position);

// The declared parameters as written, commas included, each without its default, which an impl
// header may not repeat.
void put_params(builder& b, const tokens& in, const generics& g);

// "<'b, T: Copy>" as the declaration writes its brackets, parameters as by `put_params`.
void put_declared_generics(builder& b, const tokens& in, const generics& g);

// "<'b, T, N>" with the declaration's own brackets: each parameter by its name alone.
void put_type_args(builder& b, const tokens& in, const generics& g);

// For a declaration with generic parameters, "where" and "T: bound" for each type parameter, with
// "," between them (or after each, with `trailing_comma`); then the declaration's own predicates
// as by `put_declared_where`.
void put_bounded_where(builder& b, const tokens& in, const generics& g, std::string_view bound,
                       bool trailing_comma = false);

// The type inside any invisible groups around it, as a macro that pastes a type leaves it.
range peel_groups(const tokens& in, range type);

// "impl<'a, params> Trait for &'a Name<args>", the header of an impl for a reference with the
// introduced lifetime `lifetime`. Returns where the declaration's own tokens begin, for
// `replace_self` once the where clause is written too: there `Self` is the reference.
std::size_t put_borrowed_head(builder& b, const tokens& in, std::uint32_t name, const generics& g,
                              const std::string& lifetime, std::string_view trait);

// "Name<'b, T, N>": what `Self` means in the declaration.
tokens self_type(const tokens& in, std::uint32_t name, const generics& g);

// Appends the declaration's own where predicates to the where clause just written (or opens one
// when `clause_written` is false), with a "," between them and predicates already there; with
// `trailing_comma` they end in "," like the generated ones.
void put_declared_where(builder& b, const tokens& in, const generics& g, bool clause_written,
                        bool trailing_comma = false);

// The introduced lifetime of an impl for a reference: "'a", unless the declaration declares its
// own "'a", which the impl then must not shadow.
std::string borrow_lifetime(const tokens& in, const generics& g);

// The length of an array field, which must be a bare integer literal; otherwise the stop message
// (`bad_length`, or the reader's error for a value too large).
struct array_length {
  std::uint64_t value = 0;
  std::optional<std::string> stop;
};
array_length literal_length(const tokens& in, range length, std::string_view bad_length);

bool has_type_params(const generics& g);
bool declares_lifetime(const tokens& in, const generics& g, std::string_view name);

// A lifetime ("'x", "'x1", ...) that no lifetime anywhere in the declaration is named.
std::string fresh_lifetime(const tokens& in, std::string_view base);

// The stop message of a reader error that a derive does not expect.
std::string unwrap_message(const syntax_error& error);

}  // namespace varlo
