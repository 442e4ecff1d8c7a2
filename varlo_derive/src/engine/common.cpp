/*
 * Appends the recurring parts of an impl to the end of `b.out`, mixing slices of the declaration's
 * tokens with fixed text. Calls therefore follow the order of the Rust text: a header, its where
 * clause, then `replace_self` from the index the borrowed header returned. `put_declared_where`
 * decides on commas from the last token written, so nothing may come between it and the clause it
 * extends.
 */
#include "common.hpp"

#include <algorithm>

namespace varlo {

tokens field_accessor(const tokens& in, const field& f, std::size_t position) {
  if (f.name) return tokens{in[*f.name]};
  return tokens{make_unsuffixed(position)};
}

void put_params(builder& b, const tokens& in, const generics& g) {
  for (const generic_param& p : g.params) {
    put(b, slice(in, p.without_default));
    if (p.comma) put(b, one(in[*p.comma]));
  }
}

void put_declared_generics(builder& b, const tokens& in, const generics& g) {
  if (g.lt) put(b, one(in[*g.lt]));
  put_params(b, in, g);
  if (g.gt) put(b, one(in[*g.gt]));
}

void put_type_args(builder& b, const tokens& in, const generics& g) {
  if (g.lt) put(b, one(in[*g.lt]));
  bool first = true;
  for (const generic_param& p : g.params) {
    if (!first) put(b, ",");
    first = false;
    put(b, slice(in, p.name));
  }
  if (g.gt) put(b, one(in[*g.gt]));
}

range peel_groups(const tokens& in, range type) {
  for (type_shape shape = classify_type(in, type); shape.kind == type_kind::group; shape = classify_type(in, type)) {
    type = shape.inner;
  }
  return type;
}

std::size_t put_borrowed_head(builder& b, const tokens& in, std::uint32_t name, const generics& g,
                              const std::string& lifetime, std::string_view trait) {
  put(b, "impl<" + lifetime + ",");
  // Taken after the introduced lifetime, so the stretch later handed to `replace_self` starts at
  // the first declared parameter. With no parameters the header reads `impl<'a,>`, which Rust
  // accepts.
  const std::size_t declared = b.out.size();
  put_params(b, in, g);
  put(b, ">");
  put(b, trait);
  put(b, "for &" + lifetime + " $", {one(in[name])});
  put_type_args(b, in, g);
  return declared;
}

tokens self_type(const tokens& in, std::uint32_t name, const generics& g) {
  builder b;
  put(b, one(in[name]));
  put_type_args(b, in, g);
  return std::move(b.out);
}

void put_declared_where(builder& b, const tokens& in, const generics& g, bool clause_written, bool trailing_comma) {
  if (g.where_predicates.empty()) return;
  // With a clause already written, its last token decides: after a bare `where` or a `,` nothing
  // is added, while `where T: Copy` gets a comma before the declaration's predicates.
  if (!clause_written) {
    put(b, "where");
  } else if (!is_ident(b.out.back(), "where") && !is_punct(b.out.back(), ',')) {
    put(b, ",");
  }
  put(b, slice(in, g.where_predicates));
  if (trailing_comma && !is_punct(b.out.back(), ',')) put(b, ",");
}

void put_bounded_where(builder& b, const tokens& in, const generics& g, std::string_view bound, bool trailing_comma) {
  // Lifetime or const parameters alone still give a `where` with no bounds, which is legal Rust
  // even if no predicates follow.
  const bool clause = !g.params.empty();
  if (clause) {
    put(b, "where");
    bool first = true;
    for (const generic_param& p : g.params) {
      if (p.kind != param_kind::type) continue;
      if (!first && !trailing_comma) put(b, ",");
      first = false;
      put(b, "$:", {slice(in, p.name)});
      put(b, bound);
      if (trailing_comma) put(b, ",");
    }
  }
  put_declared_where(b, in, g, clause, trailing_comma);
}

std::string borrow_lifetime(const tokens& in, const generics& g) {
  return declares_lifetime(in, g, "a") ? fresh_lifetime(in, "x") : "'a";
}

array_length literal_length(const tokens& in, range length, std::string_view bad_length) {
  array_length out;
  // `N` or `4 + 4` stops with `bad_length`; a lone integer literal too large for the reader stops
  // with the reader's error instead.
  if (length.size() != 1 || !is_integer_literal(in[length.begin])) {
    out.stop = std::string(bad_length);
    return out;
  }
  syntax_error error;
  if (!integer_literal_value(in[length.begin], length.begin, out.value, error)) out.stop = unwrap_message(error);
  return out;
}

bool has_type_params(const generics& g) {
  return std::any_of(g.params.begin(), g.params.end(),
                     [](const generic_param& p) { return p.kind == param_kind::type; });
}

bool declares_lifetime(const tokens& in, const generics& g, std::string_view name) {
  return std::any_of(g.params.begin(), g.params.end(), [&](const generic_param& p) {
    return p.kind == param_kind::lifetime && lifetime_name(in, p.name) == name;
  });
}

std::string fresh_lifetime(const tokens& in, std::string_view base) {
  const auto used = [&](std::string_view name) {
    // The whole declaration is scanned, so a lifetime introduced inside a field type, as in
    // `for<'x>`, counts too. Comparing `i + 1` keeps an empty input from wrapping around.
    for (std::size_t i = 0; i + 1 < in.size(); ++i) {
      if (is_punct(in[i], '\'') && in[i].joint && in[i + 1].kind == token_kind::ident && unraw(in[i + 1].text) == name)
        return true;
    }
    return false;
  };
  std::string name(base);
  // With `x` and `x1` both taken, the result is `'x2`.
  for (int n = 1; used(name); ++n) name = std::string(base) + std::to_string(n);
  return "'" + name;
}

std::string unwrap_message(const syntax_error& error) {
  return "called `Result::unwrap()` on an `Err` value: " + error.message;
}

}  // namespace varlo
