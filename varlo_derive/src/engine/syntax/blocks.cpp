#include "syntax/internal.hpp"

namespace varlo {

namespace {

// "let pat [: T] [= expr [else { .. }]];", at `let`; inside a macro's `stmt` fragment, `fragment`,
// without the ";".
bool parse_let(parser& p, bool fragment) {
  ++p.pos;
  // Alternatives need parentheses here, unlike in `if let`.
  if (!parse_pattern(p, false)) return false;
  if (peek_single_colon(p)) {
    ++p.pos;
    if (!parse_type_with(p, true)) return false;
  }
  if (peek_single_eq(p)) {
    ++p.pos;
    bool lazy = false;
    if (!parse_expr_with(p, 0, nullptr, &lazy)) return false;
    if (peek_ident(p, "else")) {
      // The `else` must not read as the end of the initializer.
      const token& before = p.in[p.pos - 1];
      if (before.kind == token_kind::close && before.delim == delimiter::brace) {
        return fail_at(p, p.pos - 1, p.pos,
                       "right curly brace `}` before `else` in a `let...else` statement not allowed");
      }
      if (lazy)
        return fail_at(p, p.pos, p.pos, "a `&&` or `||` expression cannot be directly assigned in `let...else`");
      ++p.pos;
      if (!parse_block(p)) return false;
    }
  }
  if (fragment) return expect_end(p);
  return eat_punct(p, ';') || fail(p, "`;`");
}

bool parse_statements(parser& g);

// The content of a macro's `stmt` or `item` fragment.
bool parse_fragment_statement(parser& g) {
  const std::uint32_t start = g.pos;
  if (!parse_attrs(g, nullptr, false)) return false;
  if (peek_ident(g, "let")) return parse_let(g, true);
  g.pos = start;
  return parse_statements(g);
}

// An invisible group at the start of a statement that holds a `let` or an item: a macro's `stmt`
// or `item` fragment.
bool peek_statement_group(const parser& p) {
  if (!peek_group(p, delimiter::none)) return false;
  parser inner = enter_group(p, p.pos);
  return peek_ident(inner, "let") || peek_local_item(inner) || peek_punct(inner, '#');
}

// The statements of a block, inner attributes first; the last expression may go without ";".
bool parse_statements(parser& g) {
  if (!parse_attrs(g, nullptr, true)) return false;
  while (!at_end(g)) {
    if (eat_punct(g, ';')) continue;
    const std::uint32_t start = g.pos;
    if (!parse_attrs(g, nullptr, false)) return false;
    if (at_end(g) && g.pos != start) return fail(g, "statement after outer attribute");
    if (peek_ident(g, "let")) {
      if (!parse_let(g, false)) return false;
      continue;
    }
    if (peek_statement_group(g)) {
      if (!in_group(g, parse_fragment_statement)) return false;
      continue;
    }
    if (peek_local_item(g)) {
      if (!parse_local_item(g)) return false;
      continue;
    }
    bool block_like = false;
    if (!parse_expr_with(g, stmt | stmt_macro, &block_like)) return false;
    if (at_end(g) || eat_punct(g, ';') || block_like) continue;
    return fail(g, "`;` or `}`");
  }
  return true;
}

// The arms of a match: "pat [if guard] => body", separated by commas.
bool parse_match_arms(parser& g) {
  if (!parse_attrs(g, nullptr, true)) return false;
  while (!at_end(g)) {
    if (!parse_attrs(g, nullptr, false) || !parse_pattern(g, true)) return false;
    if (eat_ident(g, "if") && !parse_condition(g, 0)) return false;
    if (!eat_op(g, "=>")) return fail(g, "`=>`");
    // A block-like arm body needs no comma after it.
    bool block_like = false;
    if (!parse_expr_with(g, stmt, &block_like)) return false;
    if (eat_punct(g, ',') || at_end(g) || block_like) continue;
    return fail(g, "`,` or `}`");
  }
  return true;
}

// The qualifiers of a function: "[const] [async] [unsafe] [extern ["abi"]]"; how many there are
// before `fn`, or -1 when no `fn` follows.
int fn_qualifiers(const parser& p) {
  std::uint32_t i = 0;
  if (peek_ident(p, "const", i)) ++i;
  if (peek_ident(p, "async", i)) ++i;
  if (peek_ident(p, "unsafe", i)) ++i;
  if (peek_ident(p, "extern", i)) {
    ++i;
    std::uint32_t length = 0;
    if (peek_literal_through(p, length, i) != nullptr) i += length;
  }
  return peek_ident(p, "fn", i) ? static_cast<int>(i) : -1;
}

// "pat: T" parameters of a function declared inside a block, where `self` has no place.
bool parse_fn_params(parser& g) {
  while (!at_end(g)) {
    if (!parse_attrs(g, nullptr, false) || !parse_pattern(g, false)) return false;
    if (!peek_single_colon(g)) return fail(g, "`:`");
    ++g.pos;
    if (!parse_type_with(g, true)) return false;
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `)`");
  }
  return true;
}

// "fn name<..>(params) [-> T] [where ..] { .. }", from its qualifiers.
bool parse_fn(parser& p) {
  p.pos += static_cast<std::uint32_t>(fn_qualifiers(p)) + 1;
  generics scratch;
  if (!eat_name(p, "identifier")) return false;
  if (peek_punct(p, '<') && !parse_generics(p, scratch)) return false;
  if (!peek_group(p, delimiter::paren)) return fail(p, "`(`");
  if (!in_group(p, parse_fn_params)) return false;
  if (eat_op(p, "->") && !parse_type_with(p, true)) return false;
  if (peek_ident(p, "where") && !parse_where(p, scratch)) return false;
  return parse_block(p);
}

// "const NAME: T = expr;" and "static [mut] NAME: T = expr;".
bool parse_const_or_static(parser& p) {
  const bool is_const = eat_ident(p, "const");
  if (!is_const) {
    ++p.pos;
    eat_ident(p, "mut");
  }
  if (!(is_const && eat_ident(p, "_")) && !eat_name(p, "identifier")) return false;
  if (!peek_single_colon(p)) return fail(p, "`:`");
  ++p.pos;
  if (!parse_type_with(p, true)) return false;
  if (!peek_single_eq(p)) return fail(p, "`=`");
  ++p.pos;
  if (!parse_expr_with(p, 0)) return false;
  return eat_punct(p, ';') || fail(p, "`;`");
}

// "type Name<..> [where ..] = T [where ..];".
bool parse_type_alias(parser& p) {
  ++p.pos;
  generics scratch;
  if (!eat_name(p, "identifier")) return false;
  if (peek_punct(p, '<') && !parse_generics(p, scratch)) return false;
  if (peek_ident(p, "where") && !parse_where(p, scratch)) return false;
  if (!peek_single_eq(p)) return fail(p, "`=`");
  ++p.pos;
  if (!parse_type_with(p, true)) return false;
  if (peek_ident(p, "where") && !parse_where(p, scratch)) return false;
  return eat_punct(p, ';') || fail(p, "`;`");
}

// Items whose inside the reader does not need (use, mod, impl, trait, extern blocks, macro_rules!):
// everything up to their ";" or through their body's braces.
bool skip_item(parser& p) {
  while (!at_end(p)) {
    if (eat_punct(p, ';')) return true;
    const bool body = peek_group(p, delimiter::brace);
    if (!skip_tree(p)) return false;
    if (body) return true;
  }
  return fail(p, "`;` or `{`");
}

}  // namespace

bool peek_block(const parser& p) {
  return peek_group(p, delimiter::brace);
}

bool parse_block(parser& p) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  if (!peek_block(p)) return fail(p, "`{`");
  return in_group(p, parse_statements);
}

bool parse_if(parser& p) {
  while (eat_ident(p, "if")) {
    if (!parse_condition(p, no_struct) || !parse_block(p)) return false;
    if (!eat_ident(p, "else")) return true;
    if (peek_block(p)) return parse_block(p);
    if (!peek_ident(p, "if")) return fail(p, "`{` or `if`");
  }
  return fail(p, "`if`");
}

bool parse_match(parser& p) {
  if (!eat_ident(p, "match")) return fail(p, "`match`");
  if (!parse_expr_with(p, no_struct)) return false;
  if (!peek_block(p)) return fail(p, "`{`");
  return in_group(p, parse_match_arms);
}

bool parse_loop(parser& p) {
  if (eat_ident(p, "loop")) return parse_block(p);
  if (eat_ident(p, "while")) return parse_condition(p, no_struct) && parse_block(p);
  if (!eat_ident(p, "for")) return fail(p, "`loop`, `while` or `for`");
  if (!parse_pattern(p, true)) return false;
  if (!eat_ident(p, "in")) return fail(p, "`in`");
  return parse_expr_with(p, no_struct) && parse_block(p);
}

bool peek_local_item(const parser& p) {
  static constexpr std::string_view item_words[] = {"pub",    "fn",   "struct", "enum", "use",
                                                    "static", "type", "trait",  "impl", "mod"};
  for (const std::string_view w : item_words) {
    if (peek_ident(p, w)) return true;
  }
  if (peek_group(p, delimiter::none) && (group_close(p, p.pos) == p.pos + 1 || peek_ident(p, "pub", 1))) return true;
  if (peek_ident(p, "const")) return !peek_group(p, delimiter::brace, 1);
  if (peek_ident(p, "unsafe") || peek_ident(p, "async")) {
    return fn_qualifiers(p) >= 0 || peek_ident(p, "impl", 1) || peek_ident(p, "trait", 1) || peek_ident(p, "extern", 1);
  }
  if (peek_ident(p, "extern")) return true;
  if (peek_ident(p, "union")) return peek_name(p, 1);
  return peek_ident(p, "macro_rules") && peek_punct(p, '!', 1);
}

bool parse_local_item(parser& p) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  range vis;
  if (!parse_vis(p, vis)) return false;
  if (peek_adt(p)) {
    derive_input scratch;
    return parse_adt(p, scratch);
  }
  if (fn_qualifiers(p) >= 0) return parse_fn(p);
  if (peek_ident(p, "const") || peek_ident(p, "static")) return parse_const_or_static(p);
  if (peek_ident(p, "type")) return parse_type_alias(p);
  static constexpr std::string_view skipped[] = {"use", "mod", "impl", "trait", "extern", "unsafe", "macro_rules"};
  for (const std::string_view w : skipped) {
    if (peek_ident(p, w)) return skip_item(p);
  }
  return fail(p, "item");
}

}  // namespace varlo
