// The parts of an impl's header that several derives write alike, each built from the model's
// generics: the parameters, the type's arguments, what `Self` means, the where clauses, and the
// lifetime of an impl for a reference.
#pragma once

#include <string_view>

#include "derives/template.hpp"
#include "model/model.hpp"

namespace varlo {

// "'b, T: Copy," : the declared parameters as written, commas included, each without its default,
// which an impl header may not repeat.
tokens declared_params(const model& m);

// "<'b, T: Copy>" with the declaration's own brackets, parameters as by `declared_params`.
tokens declared_generics(const model& m);

// "<'b, T, N>" with the declaration's own brackets: each parameter by its name alone.
tokens type_args(const model& m);

// "Name<'b, T, N>": what `Self` means in the declaration.
tokens self_type(const model& m);

// "Name::<'b, T, N>": the same as a path that means the struct in a type and in an expression
// alike, for the tokens of the declaration copied into an impl for a reference to it.
tokens self_path(const model& m);

// `piece`, or where it says `Self`, a copy of it in `scratch` with `path` in its place.
token_span self_meaning(token_span piece, token_span path, tokens& scratch);

// How `type_param_predicates` joins its predicates.
enum class commas { none, between, after_each };

// One predicate per type parameter, appended by `predicate(out, name)` and joined as `join` says.
template <class Predicate>
tokens type_param_predicates(const model& m, commas join, Predicate predicate) {
  tokens out;
  bool first = true;
  for (const generic_param& p : m.gen.params) {
    if (p.kind != param_kind::type) continue;
    if (!first && join == commas::between) fill<",">(out);
    first = false;
    predicate(out, slice(m.in, p.name));
    if (join == commas::after_each) fill<",">(out);
  }
  return out;
}

// The declaration's own where predicates, as written; with `lead` a "," before them, and with
// `trailing_comma` a "," after them when they do not end in one. Empty without predicates.
tokens declared_where(const model& m, bool lead, bool trailing_comma = false);

// For a declaration with generic parameters, "where T: bound, ..." for each type parameter (or
// "T: bound," each, with `trailing_comma`), then the declaration's own predicates; without
// parameters only those, after a "where" of their own.
tokens bounded_where(const model& m, token_span bound, bool trailing_comma = false);

// The introduced lifetime of an impl for a reference: "'a", unless the declaration declares its
// own "'a", which the impl then must not shadow.
std::string_view borrow_lifetime(const model& m);

}  // namespace varlo
