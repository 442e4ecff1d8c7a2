#include <algorithm>
#include <limits>

#include "syntax/internal.hpp"

namespace varlo {

namespace {

// What an attribute's brackets hold: a path and its arguments, possibly inside "unsafe(..)" or
// inside the invisible group of a macro's `meta` fragment.
bool parse_attr_content(parser& g, attribute& a) {
  nesting n(g);
  if (!n.ok) return too_deep(g);
  const bool wrapped = peek_group(g, delimiter::none) && group_close(g, g.pos) + 1 == g.end;
  if (wrapped || (peek_ident(g, "unsafe") && peek_group(g, delimiter::paren, 1))) {
    if (!wrapped) ++g.pos;
    return in_group(g, [&](parser& inner) { return parse_attr_content(inner, a); }) && expect_end(g);
  }
  const std::uint32_t path = g.pos;
  if (!parse_path(g)) return false;
  a.path = range{path, g.pos};
  const std::uint32_t args = g.pos;
  if (peek_single_eq(g)) {
    ++g.pos;
    if (!parse_expr(g)) return false;
  } else if (peek_any_group(g) && !peek_group(g, delimiter::none)) {
    skip_tree(g);
  }
  a.args = range{args, g.pos};
  if (at_end(g)) return true;
  return a.args.empty() ? fail(g, "`::`, `=`, `(`, `[`, `{` or `]`") : fail(g, "`]`");
}

// An invisible group that holds a visibility: the `vis` fragment of a macro, which may be empty.
bool peek_vis_group(const parser& p) {
  if (!peek_group(p, delimiter::none)) return false;
  return group_close(p, p.pos) == p.pos + 1 || peek_ident(p, "pub", 1);
}

// "pub(crate)", "pub(self)", "pub(super)", "pub(in path)"; any other group after `pub` is a type.
bool peek_restriction(const parser& p) {
  if (!peek_group(p, delimiter::paren)) return false;
  if (peek_ident(p, "in", 1)) return true;
  const bool word = peek_ident(p, "crate", 1) || peek_ident(p, "self", 1) || peek_ident(p, "super", 1);
  return word && group_close(p, p.pos) == p.pos + 2;
}

// "a: T, pub b: U" up to the end of the braces, into `out`.
bool parse_named_fields(parser& g, std::vector<field>& out) {
  while (!at_end(g)) {
    field f;
    if (!parse_attrs(g, &f.attrs, false) || !parse_vis(g, f.vis)) return false;
    std::uint32_t name = 0;
    if (!eat_name(g, "field name", &name)) return false;
    f.name = name;
    if (!peek_single_colon(g)) return fail(g, "`:`");
    ++g.pos;
    f.type.begin = g.pos;
    if (!parse_type(g)) return false;
    f.type.end = g.pos;
    out.push_back(std::move(f));
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `}`");
  }
  return true;
}

// "T, pub U" up to the end of the parentheses, into `out`.
bool parse_tuple_fields(parser& g, std::vector<field>& out) {
  while (!at_end(g)) {
    field f;
    if (!parse_attrs(g, &f.attrs, false) || !parse_vis(g, f.vis)) return false;
    f.type.begin = g.pos;
    if (!parse_type(g)) return false;
    f.type.end = g.pos;
    out.push_back(std::move(f));
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `)`");
  }
  return true;
}

// The variants of an enum, checked and dropped: the model keeps no variants.
bool parse_variants(parser& g) {
  std::vector<field> fields;
  while (!at_end(g)) {
    range vis;
    if (!parse_attrs(g, nullptr, false) || !parse_vis(g, vis)) return false;
    if (!vis.empty()) return fail_at(g, vis.begin, vis.end - 1, "visibility qualifiers are not permitted here");
    if (!eat_name(g, "variant name")) return false;
    fields.clear();
    if (peek_group(g, delimiter::brace)) {
      if (!in_group(g, [&](parser& body) { return parse_named_fields(body, fields); })) return false;
    } else if (peek_group(g, delimiter::paren)) {
      if (!in_group(g, [&](parser& body) { return parse_tuple_fields(body, fields); })) return false;
    }
    if (peek_single_eq(g)) {
      ++g.pos;
      if (!parse_expr(g)) return false;
    }
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `}`");
  }
  return true;
}

// What follows a struct's generics: where clause and body in the order each form puts them.
bool parse_struct_body(parser& p, derive_input& out) {
  const auto named = [&](parser& g) { return parse_named_fields(g, out.fields); };
  if (peek_ident(p, "where")) {
    if (!parse_where(p, out.gen)) return false;
    if (peek_group(p, delimiter::brace)) return in_group(p, named);
    out.kind = data_kind::unit;
    return eat_punct(p, ';') || fail(p, "`{` or `;`");
  }
  if (peek_group(p, delimiter::brace)) return in_group(p, named);
  if (peek_group(p, delimiter::paren)) {
    out.kind = data_kind::tuple;
    if (!in_group(p, [&](parser& g) { return parse_tuple_fields(g, out.fields); })) return false;
    if (peek_ident(p, "where") && !parse_where(p, out.gen)) return false;
    return eat_punct(p, ';') || fail(p, "`;`");
  }
  out.kind = data_kind::unit;
  return eat_punct(p, ';') || fail(p, "one of: `where`, `{`, `(`, `;`");
}

}  // namespace

bool parse_attrs(parser& p, std::vector<attribute>* out, bool inner) {
  while (peek_punct(p, '#')) {
    const std::uint32_t start = p.pos;
    const bool bang = peek_punct(p, '!', 1);
    if (bang != inner) {
      if (inner) return true;
      return fail_at(p, start, start + 1, "an inner attribute is not permitted in this context");
    }
    p.pos += bang ? 2 : 1;
    if (!peek_group(p, delimiter::bracket)) return fail(p, "`[`");
    attribute a;
    a.inner = bang;
    if (!in_group(p, [&](parser& g) { return parse_attr_content(g, a); })) return false;
    a.all = range{start, p.pos};
    if (out != nullptr) out->push_back(a);
  }
  return true;
}

bool parse_vis(parser& p, range& out) {
  out.begin = p.pos;
  if (peek_vis_group(p)) {
    range inner;
    if (!in_group(p, [&](parser& g) { return parse_vis(g, inner) && expect_end(g); })) return false;
  } else if (eat_ident(p, "pub") && peek_restriction(p)) {
    const bool ok = in_group(p, [](parser& g) {
      if (eat_ident(g, "in")) return parse_path(g) && expect_end(g);
      ++g.pos;
      return true;
    });
    if (!ok) return false;
  }
  out.end = p.pos;
  return true;
}

bool peek_adt(const parser& p) {
  return peek_ident(p, "struct") || peek_ident(p, "enum") || (peek_ident(p, "union") && peek_name(p, 1));
}

bool parse_adt(parser& p, derive_input& out) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  const bool is_struct = peek_ident(p, "struct");
  const bool is_enum = peek_ident(p, "enum");
  if (!peek_adt(p)) return fail(p, "one of: `struct`, `enum`, `union`");
  ++p.pos;
  if (!eat_name(p, "identifier", &out.name)) return false;
  if (peek_punct(p, '<') && !parse_generics(p, out.gen)) return false;
  if (is_struct) {
    out.kind = data_kind::named;
    return parse_struct_body(p, out);
  }
  if (peek_ident(p, "where") && !parse_where(p, out.gen)) return false;
  if (!peek_group(p, delimiter::brace)) return fail(p, "`{`");
  if (is_enum) {
    out.kind = data_kind::enumeration;
    return in_group(p, parse_variants);
  }
  out.kind = data_kind::union_;
  if (!in_group(p, [&](parser& g) { return parse_named_fields(g, out.fields); })) return false;
  if (out.fields.empty()) return fail_at(p, out.name, out.name, "unions cannot have zero fields");
  return true;
}

bool parse_derive_input(const tokens& in, derive_input& out, syntax_error& error) {
  const auto end =
      static_cast<std::uint32_t>(std::min<std::size_t>(in.size(), std::numeric_limits<std::uint32_t>::max() - 1));
  parser p{in, 0, end, 0, {}};
  out = derive_input{};
  const bool ok = parse_attrs(p, &out.attrs, false) && parse_vis(p, out.vis) && parse_adt(p, out) && expect_end(p);
  if (!ok) error = p.error;
  return ok;
}

}  // namespace varlo
