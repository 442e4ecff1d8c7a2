#include <limits>

#include "syntax/cursor.hpp"

namespace varlo {

namespace {

// The tokens up to one of `stops`, as `skip_until` finds them.
range range_until(cursor& c, std::string_view stops) {
  const std::uint32_t begin = c.pos;
  skip_until(c, stops);
  return range{begin, c.pos};
}

// What an attribute's brackets hold: its path (the helper's name from a `path` fragment too), and
// what follows it (nothing, "= value" or one group), inside "unsafe(..)" and `meta` fragments.
void locate_attr_content(const tokens& in, range r, attribute& a) {
  r = strip_invisible(in, r);
  if (r.size() >= 3 && is_ident(in[r.begin], "unsafe") && is_open(in[r.begin + 1], delimiter::paren) &&
      after_group(in, r.begin + 1) == r.end) {
    r = strip_invisible(in, range{r.begin + 2, r.end - 1});
  }
  std::uint32_t pos = r.begin;
  while (pos < r.end && !is_punct(in[pos], '=') && !(in[pos].kind == token_kind::open && !is_invisible(in[pos]))) {
    pos = after_group(in, pos);
  }
  a.path = strip_invisible(in, range{r.begin, pos});
  a.args = range{pos, r.end};
}

// Outer and inner attributes, each "#" or "#!" and a bracket group.
bool locate_attrs(cursor& c, std::vector<attribute>* out) {
  while (peek_punct(c, '#')) {
    const std::uint32_t start = peek_index(c);
    attribute a;
    bump(c);
    a.inner = eat_punct(c, '!');
    if (!peek_group(c, delimiter::bracket)) return fail(c, "expected `[`");
    const std::uint32_t open = peek_index(c);
    locate_attr_content(c.in, range{open + 1, after_group(c.in, open) - 1}, a);
    if (a.path.empty()) return fail_at(c, open, after_group(c.in, open) - 1, "expected attribute path");
    bump(c);
    a.all = range{start, c.pos};
    if (out != nullptr) out->push_back(a);
  }
  return true;
}

// A visibility, possibly none, into `out`: "pub", "pub(crate)", "pub(in path)" (any other group
// after `pub` is a tuple field's type), or the empty invisible group of a macro's `vis` fragment.
void locate_vis(cursor& c, range& out) {
  out.begin = c.pos;
  skip_empty_groups(c);
  if (eat_ident(c, "pub") && peek_group(c, delimiter::paren)) {
    const cursor g = enter(c, peek_index(c));
    const bool word = peek_ident(g, "crate") || peek_ident(g, "self") || peek_ident(g, "super");
    if (peek_ident(g, "in") || (word && g.end == peek_index(g) + 1)) bump(c);
  }
  out.end = c.pos;
}

// "a: T, pub b: U" (with `named`) or "T, pub U", up to the end of the group, into `out`.
bool locate_fields(cursor g, bool named, std::vector<field>& out, syntax_error& error) {
  while (!at_end(g)) {
    field& f = out.emplace_back();
    bool ok = locate_attrs(g, &f.attrs);
    if (ok) locate_vis(g, f.vis);
    if (ok && named) {
      f.name = peek_index(g);
      ok = (peek_kind(g, token_kind::ident) || fail(g, "expected field name")) && (bump(g), true);
      ok = ok && ((!peek_op(g, "::") && eat_punct(g, ':')) || fail(g, "expected `:`"));
    }
    // The type, up to the "," that ends it.
    if (ok) f.type = range_until(g, ",");
    ok = ok && (peek_index(cursor{g.in, f.type.begin, f.type.end, {}}) < f.type.end || fail(g, "expected type"));
    if (!ok || (!at_end(g) && !eat_punct(g, ',') && !fail(g, named ? "expected `,` or `}`" : "expected `,` or `)`"))) {
      error = g.error;
      return false;
    }
  }
  return true;
}

// One generic parameter up to the "," or ">" that ends it: attributes, then a lifetime, "const N: T"
// or a type parameter, with bounds and default.
bool locate_param(cursor& c, generic_param& g) {
  const std::uint32_t start = c.pos;
  if (!locate_attrs(c, nullptr)) return false;
  g.attrs = range{start, c.pos};
  const std::uint32_t name = c.pos;
  if (peek_lifetime(c)) {
    g.kind = param_kind::lifetime;
    bump(c, 2);
    g.name = range{name, c.pos};
  } else {
    g.kind = eat_ident(c, "const") ? param_kind::constant : param_kind::type;
    if (!peek_kind(c, token_kind::ident)) return fail(c, "expected generic parameter");
    g.name = range{peek_index(c), peek_index(c) + 1};
    bump(c);
  }
  g.bounds = range{c.pos, c.pos};
  if (!peek_op(c, "::") && eat_punct(c, ':')) g.bounds = range_until(c, g.kind == param_kind::lifetime ? ",>" : ",=>");
  g.without_default = range{start, c.pos};
  g.default_value = range{c.pos, c.pos};
  if (g.kind != param_kind::lifetime && eat_punct(c, '=')) g.default_value = range_until(c, ",>");
  g.declared = range{start, c.pos};
  return true;
}

// "<...>": the parameters split at their commas.
bool locate_generics(cursor& c, generics& out) {
  out.lt = peek_index(c);
  bump(c);
  const std::uint32_t written = c.pos;
  while (!peek_punct(c, '>')) {
    if (at_end(c)) return fail(c, "expected `,` or `>`");
    generic_param g;
    if (!locate_param(c, g)) return false;
    if (peek_punct(c, ',')) g.comma = peek_index(c);
    if (!eat_punct(c, ',') && !peek_punct(c, '>')) return fail(c, "expected `,` or `>`");
    out.params.push_back(g);
  }
  out.params_written = range{written, c.pos};
  out.gt = peek_index(c);
  bump(c);
  return true;
}

// "where ..." up to the body's "{" or the ";" that ends the item.
void locate_where(cursor& c, generics& out) {
  if (!peek_ident(c, "where")) return;
  out.where_token = peek_index(c);
  bump(c);
  out.where_predicates = range_until(c, "{;");
}

// The fields of the body group at the cursor, then past it.
bool locate_body(cursor& c, bool named, derive_input& out) {
  if (!locate_fields(enter(c, peek_index(c)), named, out.fields, c.error)) return false;
  bump(c);
  return true;
}

// From the item keyword of a struct, enum or union through its body.
bool locate_adt(cursor& c, derive_input& out) {
  const bool is_struct = peek_ident(c, "struct");
  const bool is_enum = peek_ident(c, "enum");
  if (!is_struct && !is_enum && !peek_ident(c, "union")) return fail(c, "expected one of: `struct`, `enum`, `union`");
  const std::uint32_t keyword = peek_index(c);
  bump(c);
  const token* name = peek(c);
  if (name == nullptr || name->kind != token_kind::ident) {
    // `union` is a keyword only before a name.
    return is_struct || is_enum ? fail(c, "expected identifier")
                                : fail_at(c, keyword, keyword, "expected one of: `struct`, `enum`, `union`");
  }
  out.name = peek_index(c);
  bump(c);
  if (peek_punct(c, '<') && !locate_generics(c, out.gen)) return false;
  locate_where(c, out.gen);
  if (!is_struct) {
    out.kind = is_enum ? data_kind::enumeration : data_kind::union_;
    if (!peek_group(c, delimiter::brace)) return fail(c, "expected `{`");
    if (is_enum) bump(c);
    return is_enum || locate_body(c, true, out);
  }
  if (peek_group(c, delimiter::brace)) return locate_body(c, true, out);
  if (!out.gen.where_token && peek_group(c, delimiter::paren)) {
    out.kind = data_kind::tuple;
    if (!locate_body(c, false, out)) return false;
    locate_where(c, out.gen);
    return eat_punct(c, ';') || fail(c, "expected `;`");
  }
  out.kind = data_kind::unit;
  if (eat_punct(c, ';')) return true;
  return out.gen.where_token ? fail(c, "expected `{` or `;`") : fail(c, "expected one of: `where`, `{`, `(`, `;`");
}

}  // namespace

bool parse_derive_input(const tokens& in, derive_input& out, syntax_error& error) {
  out = derive_input{};
  const std::size_t most = std::numeric_limits<std::uint32_t>::max() - 1;
  const auto end = static_cast<std::uint32_t>(in.size() < most ? in.size() : most);
  if (!check_groups(in, range{0, end}, 0, true, error)) return false;
  cursor c{in, 0, end, {}};
  bool ok = locate_attrs(c, &out.attrs);
  if (ok) locate_vis(c, out.vis);
  ok = ok && locate_adt(c, out);
  if (ok && !at_end(c)) {
    const std::uint32_t i = peek_index(c);
    ok = fail_at(c, i, after_group(in, i) - 1, "unexpected token");
  }
  if (!ok) error = c.error;
  return ok;
}

}  // namespace varlo
