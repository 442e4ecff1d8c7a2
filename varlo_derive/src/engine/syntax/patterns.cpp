#include "syntax/internal.hpp"

namespace varlo {

namespace {

// One pattern without top-level "|" alternatives.
bool parse_pattern_no_alt(parser& p);

// Whether the end of a range pattern may start at the cursor.
bool can_begin_range_end(const parser& p) {
  return peek_literal(p) || peek_punct(p, '-') || peek_punct(p, '<') || peek_op(p, "::") || peek_path_start(p) ||
         peek_group(p, delimiter::none);
}

// The end of a range pattern: a literal, "-" and a literal, or a path to a constant.
bool parse_range_end(parser& p) {
  if (eat_punct(p, '-')) {
    std::uint32_t length = 0;
    if (peek_literal_through(p, length) == nullptr) return fail(p, "literal");
    p.pos += length;
    return true;
  }
  if (peek_literal(p)) {
    ++p.pos;
    return true;
  }
  if (peek_group(p, delimiter::none)) {
    return in_group(p, [](parser& g) { return parse_expr_with(g, 0) && expect_end(g); });
  }
  if (peek_punct(p, '<')) return parse_qualified_path(p, path_style::expr);
  if (peek_path_start(p) || peek_op(p, "::")) return parse_path_with(p, path_style::expr);
  return fail(p, "end of the range pattern");
}

// What may follow a literal or a path to make it a range's start: "..=", "..", nothing.
bool parse_range_tail(parser& p) {
  if (peek_op(p, "...")) return fail_at(p, p.pos, p.pos + 2, "`...` range patterns are deprecated (use `..=`)");
  if (eat_op(p, "..=")) return parse_range_end(p);
  if (eat_op(p, "..") && can_begin_range_end(p)) return parse_range_end(p);
  return true;
}

// Patterns up to the end of a tuple, slice or tuple struct group, a trailing comma allowed.
bool parse_pattern_list(parser& g) {
  while (!at_end(g)) {
    if (!parse_pattern(g, true)) return false;
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,`");
  }
  return true;
}

// "[ref] [mut] name [@ pat]".
bool parse_binding(parser& p, bool subpattern) {
  eat_ident(p, "ref");
  eat_ident(p, "mut");
  if (!eat_name(p, "identifier")) return false;
  if (subpattern && eat_punct(p, '@')) return parse_pattern_no_alt(p);
  return true;
}

// The braces of "S { a, ref b, c: pat, 0: pat, .. }".
bool parse_field_patterns(parser& g) {
  while (!at_end(g)) {
    if (!parse_attrs(g, nullptr, false)) return false;
    if (peek_op(g, "..") && !peek_op(g, "..=") && !peek_op(g, "...")) {
      g.pos += 2;
      return at_end(g) || fail(g, "`}` after `..`");
    }
    const token* t = peek(g);
    const bool index = t != nullptr && t->kind == token_kind::literal;
    if (peek_ident(g, "ref") || peek_ident(g, "mut")) {
      if (!parse_binding(g, false)) return false;
    } else if (peek_name(g) || index) {
      ++g.pos;
      if (peek_single_colon(g)) {
        ++g.pos;
        if (!parse_pattern(g, true)) return false;
      } else if (index) {
        return fail(g, "`:`");
      }
    } else {
      return fail(g, "field pattern");
    }
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `}`");
  }
  return true;
}

// A path in pattern position and what may follow it.
bool parse_path_pattern(parser& p) {
  if (peek_punct(p, '<')) return parse_qualified_path(p, path_style::expr) && parse_range_tail(p);
  bool plain = true;
  if (!parse_path_with(p, path_style::expr, &plain)) return false;
  if (peek_group(p, delimiter::paren)) return in_group(p, parse_pattern_list);
  if (peek_group(p, delimiter::brace)) return in_group(p, parse_field_patterns);
  if (plain && peek_punct(p, '!') && peek_any_group(p, 1) && !peek_group(p, delimiter::none, 1)) {
    ++p.pos;
    return skip_tree(p);
  }
  return parse_range_tail(p);
}

// A single identifier binds, unless what follows makes it a path.
bool peek_binding(const parser& p) {
  return peek_name(p) && !peek_op(p, "::", 1) && !peek_group(p, delimiter::paren, 1) &&
         !peek_group(p, delimiter::brace, 1) && !peek_punct(p, '!', 1) && !peek_op(p, "..", 1);
}

bool parse_pattern_no_alt(parser& p) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  if (eat_punct(p, '&')) {
    eat_ident(p, "mut");
    return parse_pattern_no_alt(p);
  }
  if (peek_group(p, delimiter::paren) || peek_group(p, delimiter::bracket)) return in_group(p, parse_pattern_list);
  if (peek_group(p, delimiter::none)) {
    return in_group(p, [](parser& g) { return parse_pattern(g, true) && expect_end(g); });
  }
  if (eat_ident(p, "_") || eat_ident(p, "true") || eat_ident(p, "false")) return true;
  if (peek_op(p, "...")) return fail_at(p, p.pos, p.pos + 2, "`...` range patterns are deprecated (use `..=`)");
  if (eat_op(p, "..=")) return parse_range_end(p);
  if (eat_op(p, "..")) return !can_begin_range_end(p) || parse_range_end(p);
  if (peek_literal(p) || peek_punct(p, '-')) return parse_range_end(p) && parse_range_tail(p);
  if (peek_ident(p, "ref") || peek_ident(p, "mut") || peek_binding(p)) return parse_binding(p, true);
  if (peek_punct(p, '<') || peek_op(p, "::") || peek_path_start(p)) return parse_path_pattern(p);
  return fail(p, "pattern");
}

}  // namespace

bool parse_pattern(parser& p, bool top_alt) {
  if (top_alt && peek_single_bar(p)) ++p.pos;
  if (!parse_pattern_no_alt(p)) return false;
  while (top_alt) {
    if (peek_op(p, "||")) return fail_at(p, p.pos, p.pos + 1, "unexpected `||` in pattern (use a single `|`)");
    if (!peek_single_bar(p)) break;
    ++p.pos;
    if (!parse_pattern_no_alt(p)) return false;
  }
  return true;
}

}  // namespace varlo
