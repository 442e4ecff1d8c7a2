#include "syntax/internal.hpp"

namespace varlo {

namespace {

// A plain or raw string literal, the form of an ABI name.
bool is_string_literal(const token& t) {
  return t.kind == token_kind::literal && !t.text.empty() &&
         (t.text[0] == '"' || (t.text[0] == 'r' && t.text.size() > 1 && (t.text[1] == '"' || t.text[1] == '#')));
}

// "()", "(T)", "(T,)", "(A, B)"; "(Tr) + Send" where a "+" may follow.
bool parse_paren_type(parser& p, bool allow_plus) {
  bool single = false;
  const bool ok = in_group(p, [&](parser& g) {
    for (unsigned count = 0; !at_end(g); ++count) {
      if (!parse_type_with(g, true)) return false;
      single = count == 0 && at_end(g);
      if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `)`");
    }
    return true;
  });
  return ok && (!single || parse_more_bounds(p, allow_plus));
}

// "[T]" or "[T; N]".
bool parse_bracket_type(parser& p) {
  return in_group(p, [](parser& g) {
    if (!parse_type_with(g, true)) return false;
    if (at_end(g)) return true;
    if (!eat_punct(g, ';')) return fail(g, "`;` or `]`");
    return parse_expr_with(g, 0) && expect_end(g);
  });
}

// The parameters of a function pointer type; "..." only last and only with an ABI.
bool parse_fn_pointer_params(parser& g, bool has_abi) {
  while (!at_end(g)) {
    if (!parse_attrs(g, nullptr, false)) return false;
    if ((peek_name(g) || peek_ident(g, "_")) && peek_punct(g, ':', 1) && !peek_op(g, "::", 1)) g.pos += 2;
    if (peek_op(g, "...")) {
      const std::uint32_t at = g.pos;
      g.pos += 3;
      if (!has_abi) return fail_at(g, at, at + 2, "only `extern` function pointer types may be C-variadic");
      eat_punct(g, ',');
      if (!at_end(g)) return fail_at(g, at, at + 2, "`...` must be the last parameter");
      return true;
    }
    if (!parse_type_with(g, true)) return false;
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `)`");
  }
  return true;
}

// "[unsafe] [extern ["abi"]] fn(params) [-> T]", after any "for<..>".
bool parse_fn_pointer(parser& p) {
  eat_ident(p, "unsafe");
  bool has_abi = false;
  if (eat_ident(p, "extern")) {
    has_abi = true;
    std::uint32_t length = 0;
    if (const token* abi = peek_literal_through(p, length); abi != nullptr) {
      if (!is_string_literal(*abi)) return fail(p, "an ABI string");
      p.pos += length;
    }
  }
  if (!eat_ident(p, "fn")) return fail(p, "`fn`");
  if (!peek_group(p, delimiter::paren)) return fail(p, "`(`");
  if (!in_group(p, [&](parser& g) { return parse_fn_pointer_params(g, has_abi); })) return false;
  return !eat_op(p, "->") || parse_type_with(p, false);
}

// The first keyword of a function pointer type after any binder.
bool peek_fn_pointer(const parser& p) {
  return peek_ident(p, "fn") || peek_ident(p, "unsafe") || peek_ident(p, "extern");
}

// A path type, a macro in type position, or a trait object without `dyn` such as `Tr + 'a`.
bool parse_path_type(parser& p, bool allow_plus) {
  bool plain = true;
  if (!parse_path_with(p, path_style::type, &plain)) return false;
  if (plain && peek_punct(p, '!') && peek_any_group(p, 1) && !peek_group(p, delimiter::none, 1)) {
    ++p.pos;
    return skip_tree(p);
  }
  return parse_more_bounds(p, allow_plus);
}

}  // namespace

// `dyn` as the keyword of a trait object, by the 2015 edition's rule, where `dyn` is a path too:
// followed by what can start a bound, but not by "::" or "<". In a later edition "dyn ::a::Tr"
// is a trait object and here a path, but both cover the same tokens.
bool peek_dyn(const parser& p) {
  if (!peek_ident(p, "dyn")) return false;
  if (peek_op(p, "::", 1) || peek_punct(p, '<', 1)) return false;
  return peek_lifetime(p, 1) || peek_punct(p, '?', 1) || peek_group(p, delimiter::paren, 1) ||
         peek_group(p, delimiter::none, 1) || peek_ident(p, "for", 1) || peek_path_start(p, 1) ||
         peek_ident(p, "use", 1);
}

bool parse_more_bounds(parser& p, bool allow_plus) {
  if (!allow_plus || !eat_punct(p, '+')) return true;
  return parse_bounds(p, bounds_mode::any, false);
}

bool parse_type(parser& p) {
  return parse_type_with(p, true);
}

bool parse_type_with(parser& p, bool allow_plus) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  // A trait object without `dyn` whose bounds start with a lifetime: `'a + Tr`.
  if (const std::uint32_t length = lifetime_length(p); length != 0 && allow_plus && peek_punct(p, '+', length)) {
    return parse_bounds(p, bounds_mode::some, false);
  }
  const token* t = peek(p);
  if (t == nullptr) return fail(p, "type");
  if (t->kind == token_kind::open) {
    switch (t->delim) {
      case delimiter::paren: return parse_paren_type(p, allow_plus);
      case delimiter::bracket: return parse_bracket_type(p);
      case delimiter::none:
        // A `path` fragment may go on to "+" bounds: `$p + Send`.
        return in_group(p, [](parser& g) { return parse_type_with(g, true) && expect_end(g); }) &&
               parse_more_bounds(p, allow_plus);
      case delimiter::brace: return fail(p, "type");
    }
  }
  if (t->kind == token_kind::punct) {
    switch (t->ch) {
      case '!': ++p.pos; return true;
      case '&':
        ++p.pos;
        skip_lifetime(p);
        eat_ident(p, "mut");
        return parse_type_with(p, false);
      case '*':
        ++p.pos;
        if (!eat_ident(p, "const") && !eat_ident(p, "mut")) {
          return fail(p, "`mut` or `const` keyword in raw pointer type");
        }
        return parse_type_with(p, false);
      case '<': return parse_qualified_path(p, path_style::type);
      case ':':
        if (peek_op(p, "::")) return parse_path_type(p, allow_plus);
        break;
      default: break;
    }
    return fail(p, "type");
  }
  if (t->kind != token_kind::ident) return fail(p, "type");
  if (t->text == "_") {
    ++p.pos;
    return true;
  }
  if (peek_fn_pointer(p)) return parse_fn_pointer(p);
  if (t->text == "for") {
    if (!parse_for_binder(p)) return false;
    if (peek_fn_pointer(p)) return parse_fn_pointer(p);
    // A trait object without `dyn`: `for<'a> Fn(&'a u8) + Send`.
    return parse_path_with(p, path_style::type) && parse_more_bounds(p, allow_plus);
  }
  if (t->text == "impl" || peek_dyn(p)) {
    ++p.pos;
    return parse_bounds(p, allow_plus ? bounds_mode::some : bounds_mode::one, t->text == "impl");
  }
  if (peek_path_start(p)) return parse_path_type(p, allow_plus);
  return fail(p, "type");
}

}  // namespace varlo
