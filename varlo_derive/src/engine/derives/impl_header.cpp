/*
 * Builds header pieces by copying token ranges of the declaration out of the model's input, so
 * they keep the spelling of the source. The type's arguments feed both forms of its full name, and
 * the declaration's own predicates feed the bounded where clause. A piece with nothing to say
 * comes back empty.
 */
#include "derives/impl_header.hpp"

namespace varlo {

tokens declared_params(const model& m) {
  tokens out;
  for (const generic_param& p : m.gen.params) {
    append_piece(out, slice(m.in, p.without_default));
    if (p.comma) append_piece(out, one(m.in[*p.comma]));
  }
  return out;
}

tokens declared_generics(const model& m) {
  tokens out;
  if (m.gen.lt) append_piece(out, one(m.in[*m.gen.lt]));
  append_piece(out, declared_params(m));
  if (m.gen.gt) append_piece(out, one(m.in[*m.gen.gt]));
  return out;
}

tokens type_args(const model& m) {
  tokens out;
  if (m.gen.lt) append_piece(out, one(m.in[*m.gen.lt]));
  bool first = true;
  for (const generic_param& p : m.gen.params) {
    // The commas are written here rather than copied, so a trailing one in the declaration is
    // dropped: "<T, U,>" gives "<T, U>".
    if (!first) fill<",">(out);
    first = false;
    append_piece(out, slice(m.in, p.name));
  }
  if (m.gen.gt) append_piece(out, one(m.in[*m.gen.gt]));
  return out;
}

tokens self_type(const model& m) {
  const tokens args = type_args(m);
  return filled<"$name $args">(hole<"name">(one(m.in[m.name])), hole<"args">(args));
}

tokens self_path(const model& m) {
  // Without parameters the name stands alone, as the template would leave a "::" with nothing
  // after it.
  if (m.gen.params.empty()) return tokens{m.in[m.name]};
  return filled<"$name :: $args">(hole<"name">(one(m.in[m.name])), hole<"args">(type_args(m)));
}

token_span self_meaning(token_span piece, token_span path, tokens& scratch) {
  bool says_self = false;
  for (const token& t : piece) says_self = says_self || is_ident(t, "Self");
  if (!says_self) return piece;
  // The result now views `scratch`, so it holds only until the next call with the same `scratch`;
  // two pieces needed at once take one each.
  scratch = replace_self(piece, path);
  return scratch;
}

tokens declared_where(const model& m, bool lead, bool trailing_comma) {
  tokens out;
  if (m.gen.where_predicates.empty()) return out;
  if (lead) fill<",">(out);
  append_piece(out, slice(m.in, m.gen.where_predicates));
  if (trailing_comma && !is_punct(out.back(), ',')) fill<",">(out);
  return out;
}

tokens bounded_where(const model& m, token_span bound, bool trailing_comma) {
  if (m.gen.params.empty()) {
    const tokens own = declared_where(m, false, trailing_comma);
    return own.empty() ? own : filled<"where $own">(hole<"own">(own));
  }
  // With only lifetime or const parameters this is empty, and a bare "where" may remain, which
  // Rust accepts.
  const tokens predicates = type_param_predicates(
      m, trailing_comma ? commas::after_each : commas::between,
      [&](tokens& out, token_span t) { fill<"$T: $bound">(out, hole<"T">(t), hole<"bound">(bound)); });
  // A "," goes between the generated predicates and the declaration's, unless one ends them.
  const bool lead = !predicates.empty() && !is_punct(predicates.back(), ',');
  return filled<"where $predicates $own">(hole<"predicates">(predicates),
                                          hole<"own">(declared_where(m, lead, trailing_comma)));
}

std::string_view borrow_lifetime(const model& m) {
  return declares_lifetime(m, "a") ? fresh_lifetime(m, "x") : "'a";
}

}  // namespace varlo
