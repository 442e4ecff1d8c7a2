#include "syntax/internal.hpp"

namespace varlo {

namespace {

// "(A, B) -> C" after a segment such as `Fn`.
bool parse_parenthesized_args(parser& p) {
  const bool ok = in_group(p, [](parser& g) {
    while (!at_end(g)) {
      if (!parse_type_with(g, true)) return false;
      if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `)`");
    }
    return true;
  });
  if (!ok) return false;
  return !eat_op(p, "->") || parse_type_with(p, false);
}

// One generic argument: a lifetime, a type, a const argument or an associated item constraint
// (`Item = u8`, `Item: Copy`, `Assoc<'a> = T`).
bool parse_generic_arg(parser& p) {
  if (const std::uint32_t length = lifetime_length(p); length != 0) {
    // A lifetime followed by "+" starts a trait object: `Box<'a + Tr>`.
    if (peek_punct(p, '+', length)) return parse_type_with(p, true);
    p.pos += length;
    return true;
  }
  if (peek_literal(p) || peek_group(p, delimiter::brace) || peek_punct(p, '-') || peek_ident(p, "true") ||
      peek_ident(p, "false")) {
    return parse_const_arg(p);
  }
  // A macro's fragment: a type, a path (which "+" bounds may follow), or an expression, literal or
  // block that stands as a const argument. Which of them it was only the compiler knows, and it
  // has read the fragment already.
  if (peek_group(p, delimiter::none)) return skip_tree(p) && parse_more_bounds(p, true);
  if (!peek_name(p) || peek_dyn(p)) return parse_type_with(p, true);
  bool plain = true;
  if (!parse_path_segment(p, path_style::type, &plain)) return false;
  if (peek_single_eq(p)) {
    ++p.pos;
    return parse_type_with(p, true);
  }
  if (peek_single_colon(p)) {
    ++p.pos;
    return parse_bounds(p, bounds_mode::any, false);
  }
  // Not a constraint: the segment began a type path.
  while (eat_op(p, "::")) {
    if (!parse_path_segment(p, path_style::type, &plain)) return false;
  }
  if (plain && peek_punct(p, '!') && peek_any_group(p, 1) && !peek_group(p, delimiter::none, 1)) {
    ++p.pos;
    return skip_tree(p);
  }
  return parse_more_bounds(p, true);
}

}  // namespace

bool parse_path_segment(parser& p, path_style style, bool* plain) {
  if (!peek_path_start(p)) return fail(p, "identifier");
  ++p.pos;
  if (style == path_style::plain) return true;
  if (peek_op(p, "::") && peek_punct(p, '<', 2)) {
    p.pos += 2;
    *plain = false;
    return parse_generic_args(p);
  }
  if (style != path_style::type) return true;
  if (peek_op(p, "::") && peek_group(p, delimiter::paren, 2)) p.pos += 2;
  if (peek_punct(p, '<')) {
    *plain = false;
    return parse_generic_args(p);
  }
  if (peek_group(p, delimiter::paren)) {
    *plain = false;
    return parse_parenthesized_args(p);
  }
  return true;
}

bool parse_path_with(parser& p, path_style style, bool* plain) {
  bool local = true;
  bool* simple = plain != nullptr ? plain : &local;
  *simple = true;
  // A macro's `path` fragment arrives in an invisible group.
  if (peek_group(p, delimiter::none)) {
    nesting n(p);
    if (!n.ok) return too_deep(p);
    return in_group(p, [&](parser& g) { return parse_path_with(g, style, simple) && expect_end(g); });
  }
  eat_op(p, "::");
  if (!parse_path_segment(p, style, simple)) return false;
  while (eat_op(p, "::")) {
    if (!parse_path_segment(p, style, simple)) return false;
  }
  return true;
}

bool parse_path(parser& p) {
  return parse_path_with(p, path_style::plain);
}

bool parse_qualified_path(parser& p, path_style style) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  if (!eat_punct(p, '<')) return fail(p, "`<`");
  if (!parse_type_with(p, true)) return false;
  if (eat_ident(p, "as") && !parse_path_with(p, path_style::type)) return false;
  if (!eat_punct(p, '>')) return fail(p, "`as` or `>`");
  if (!eat_op(p, "::")) return fail(p, "`::`");
  bool plain = true;
  if (!parse_path_segment(p, style, &plain)) return false;
  while (eat_op(p, "::")) {
    if (!parse_path_segment(p, style, &plain)) return false;
  }
  return true;
}

bool parse_generic_args(parser& p) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  if (!eat_punct(p, '<')) return fail(p, "`<`");
  while (!eat_punct(p, '>')) {
    if (!parse_generic_arg(p)) return false;
    if (!eat_punct(p, ',') && !peek_punct(p, '>')) return fail(p, "`,` or `>`");
  }
  return true;
}

bool parse_const_arg(parser& p) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  if (peek_group(p, delimiter::brace)) return parse_block(p);
  if (peek_group(p, delimiter::none)) {
    return in_group(p, [](parser& g) { return parse_expr_with(g, 0) && expect_end(g); });
  }
  if (peek_literal(p) || peek_ident(p, "true") || peek_ident(p, "false")) {
    ++p.pos;
    return true;
  }
  if (eat_punct(p, '-')) {
    std::uint32_t length = 0;
    if (peek_literal_through(p, length) == nullptr) return fail(p, "literal");
    p.pos += length;
    return true;
  }
  if (!peek_name(p)) return fail(p, "const argument: a literal, a block or an identifier");
  ++p.pos;
  if (peek_op(p, "::") || peek_punct(p, '<')) {
    return fail_at(p, p.pos - 1, p.pos, "expressions must be enclosed in braces to be used as const generic arguments");
  }
  return true;
}

}  // namespace varlo
