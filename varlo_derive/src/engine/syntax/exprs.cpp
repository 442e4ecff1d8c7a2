#include <algorithm>
#include <iterator>

#include "syntax/internal.hpp"

namespace varlo {

namespace {

enum class op_kind : std::uint8_t {
  none,
  assign,
  range,
  bad_range,
  or_,
  and_,
  compare,
  bit_or,
  bit_xor,
  bit_and,
  shift,
  add,
  mul,
  cast
};

// Binding strength of each kind, loosest first; rustc's order.
constexpr int precedence(op_kind k) {
  switch (k) {
    case op_kind::none: return 0;
    case op_kind::assign: return 1;
    case op_kind::range:
    case op_kind::bad_range: return 2;
    case op_kind::or_: return 3;
    case op_kind::and_: return 4;
    case op_kind::compare: return 5;
    case op_kind::bit_or: return 6;
    case op_kind::bit_xor: return 7;
    case op_kind::bit_and: return 8;
    case op_kind::shift: return 9;
    case op_kind::add: return 10;
    case op_kind::mul: return 11;
    case op_kind::cast: return 12;
  }
  return 0;
}

constexpr int range_prec = precedence(op_kind::range);
constexpr int compare_prec = precedence(op_kind::compare);

struct binary_op {
  std::string_view text;
  op_kind kind;
};

// Longest first, so that no operator hides a longer one it begins; "=>" and "->" end an expression.
constexpr binary_op binary_ops[] = {
    {"<<=", op_kind::assign}, {">>=", op_kind::assign}, {"...", op_kind::bad_range}, {"..=", op_kind::range},
    {"..", op_kind::range},   {"&&", op_kind::and_},    {"||", op_kind::or_},        {"==", op_kind::compare},
    {"!=", op_kind::compare}, {"<=", op_kind::compare}, {">=", op_kind::compare},    {"<<", op_kind::shift},
    {">>", op_kind::shift},   {"+=", op_kind::assign},  {"-=", op_kind::assign},     {"*=", op_kind::assign},
    {"/=", op_kind::assign},  {"%=", op_kind::assign},  {"^=", op_kind::assign},     {"&=", op_kind::assign},
    {"|=", op_kind::assign},  {"=>", op_kind::none},    {"->", op_kind::none},       {"<", op_kind::compare},
    {">", op_kind::compare},  {"=", op_kind::assign},   {"+", op_kind::add},         {"-", op_kind::add},
    {"*", op_kind::mul},      {"/", op_kind::mul},      {"%", op_kind::mul},         {"^", op_kind::bit_xor},
    {"&", op_kind::bit_and},  {"|", op_kind::bit_or},
};

struct found_op {
  op_kind kind = op_kind::none;
  std::uint32_t length = 0;
};

// The binary operator at the cursor, if any, read longest first.
found_op peek_binary(const parser& p) {
  if (peek_ident(p, "as")) return {op_kind::cast, 1};
  for (const binary_op& op : binary_ops) {
    if (peek_op(p, op.text)) return {op.kind, static_cast<std::uint32_t>(op.text.size())};
  }
  return {};
}

bool parse_binary(parser& p, int min, unsigned flags, bool* block_like, op_kind* root = nullptr);
bool parse_range_rest(parser& p, found_op op, unsigned flags);

// "x" or "x.y": a tuple index, where "0.1" arrives as one float literal.
bool is_tuple_index(std::string_view text) {
  bool digits = false;
  bool dot = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && digits && !dot) {
      dot = true;
      digits = false;
    } else {
      return false;
    }
  }
  return digits;
}

// Comma-separated expressions up to the end of a group, a trailing comma allowed.
bool parse_expr_list(parser& g, std::string_view expected) {
  while (!at_end(g)) {
    if (!parse_expr_with(g, 0)) return false;
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, expected);
  }
  return true;
}

// "(a, b)" after a callee.
bool parse_call_args(parser& p) {
  return in_group(p, [](parser& g) { return parse_expr_list(g, "`,` or `)`"); });
}

// What follows a ".": a field, a tuple index, a method call or `await` (in a 2015 crate a field or
// a method of that name).
bool parse_member(parser& p) {
  const token* t = peek(p);
  if (t != nullptr && t->kind == token_kind::literal && is_tuple_index(t->text)) {
    ++p.pos;
    return true;
  }
  if (!eat_name(p, "field or method name")) return false;
  if (eat_op(p, "::")) {
    if (!peek_punct(p, '<')) return fail(p, "`<`");
    if (!parse_generic_args(p)) return false;
    if (!peek_group(p, delimiter::paren)) return fail(p, "`(`");
  }
  return !peek_group(p, delimiter::paren) || parse_call_args(p);
}

// "[]", "[a, b]", "[x; n]".
bool parse_array(parser& p) {
  return in_group(p, [](parser& g) {
    if (at_end(g)) return true;
    if (!parse_expr_with(g, 0)) return false;
    if (eat_punct(g, ';')) return parse_expr_with(g, 0) && expect_end(g);
    if (at_end(g)) return true;
    if (!eat_punct(g, ',')) return fail(g, "`,`, `;` or `]`");
    return parse_expr_list(g, "`,` or `]`");
  });
}

// The braces of "S { a: 1, b, 0: c, ..base }".
bool parse_struct_fields(parser& g) {
  while (!at_end(g)) {
    if (peek_op(g, "..") && !peek_op(g, "..=") && !peek_op(g, "...")) {
      // Without a base the rest is left out, as in a destructuring assignment.
      g.pos += 2;
      return at_end(g) || (parse_expr_with(g, 0) && expect_end(g));
    }
    if (!parse_attrs(g, nullptr, false)) return false;
    const token* t = peek(g);
    const bool index = t != nullptr && t->kind == token_kind::literal && is_tuple_index(t->text);
    if (!peek_name(g) && !index) return fail(g, "field name");
    ++g.pos;
    if (peek_single_colon(g)) {
      ++g.pos;
      if (!parse_expr_with(g, 0)) return false;
    } else if (index) {
      return fail(g, "`:`");
    }
    if (!at_end(g) && !eat_punct(g, ',')) return fail(g, "`,` or `}`");
  }
  return true;
}

// "|a, b: u8| body", "move || -> T { .. }", after any `async`.
bool parse_closure(parser& p, unsigned flags) {
  eat_ident(p, "move");
  if (!eat_punct(p, '|')) return fail(p, "`|`");
  while (!eat_punct(p, '|')) {
    if (!parse_attrs(p, nullptr, false) || !parse_pattern(p, false)) return false;
    if (peek_single_colon(p)) {
      ++p.pos;
      if (!parse_type_with(p, false)) return false;
    }
    if (!eat_punct(p, ',') && !peek_punct(p, '|')) return fail(p, "`,` or `|`");
  }
  if (eat_op(p, "->")) {
    if (!parse_type_with(p, false)) return false;
    return parse_block(p);
  }
  return parse_binary(p, precedence(op_kind::assign), flags & ~(stmt | stmt_macro), nullptr);
}

// A path in expression position, with what may follow it: a macro's group or a struct literal.
bool parse_path_expr(parser& p, unsigned flags, bool& block_like) {
  // A qualified path takes neither a macro's group nor a struct literal's braces.
  if (peek_punct(p, '<')) return parse_qualified_path(p, path_style::expr);
  bool plain = true;
  if (!parse_path_with(p, path_style::expr, &plain)) return false;
  if (plain && peek_punct(p, '!') && peek_any_group(p, 1) && !peek_group(p, delimiter::none, 1)) {
    ++p.pos;
    block_like = (flags & stmt_macro) != 0 && peek_group(p, delimiter::brace);
    return skip_tree(p);
  }
  if ((flags & no_struct) == 0 && peek_group(p, delimiter::brace)) return in_group(p, parse_struct_fields);
  return true;
}

// "'a: loop/while/for/{..}".
bool parse_labeled(parser& p) {
  skip_lifetime(p);
  if (!peek_single_colon(p)) return fail(p, "`:`");
  ++p.pos;
  if (peek_ident(p, "loop") || peek_ident(p, "while") || peek_ident(p, "for")) return parse_loop(p);
  if (peek_block(p)) return parse_block(p);
  return fail(p, "`loop`, `while`, `for` or a block after a label");
}

// An async block or closure at the cursor, rather than a 2015 path named `async`: `async` followed by
// `move`, "|" or a block, but not by the braces of a struct literal (`async { a: 1 }`).
bool peek_async_expr(const parser& p) {
  if (!peek_ident(p, "async")) return false;
  if (peek_ident(p, "move", 1) || peek_punct(p, '|', 1)) return true;
  if (!peek_group(p, delimiter::brace, 1)) return false;
  const token* first = peek(p, 2);
  const token* second = peek(p, 3);
  if (first == nullptr || second == nullptr || second->kind != token_kind::punct) return true;
  // A block never starts with "name:" or "name,"; a struct literal does.
  const bool field =
      (first->kind == token_kind::ident && !is_keyword(first->text)) || first->kind == token_kind::literal;
  const bool colon = second->ch == ':' && !(second->joint && peek_punct(p, ':', 4));
  return !(field && (colon || second->ch == ','));
}

// A primary expression that starts with a keyword, or `_`.
bool parse_keyword_atom(parser& p, unsigned flags, bool& block_like) {
  const std::string& word = peek(p)->text;
  if (word == "true" || word == "false" || word == "_") {
    ++p.pos;
    return true;
  }
  if (word == "if" || word == "match" || word == "loop" || word == "while" || word == "for") {
    block_like = true;
    if (word == "if") return parse_if(p);
    if (word == "match") return parse_match(p);
    return parse_loop(p);
  }
  if (word == "unsafe" || (word == "const" && peek_group(p, delimiter::brace, 1))) {
    ++p.pos;
    block_like = true;
    return parse_block(p);
  }
  if (word == "async") {
    ++p.pos;
    if (peek_ident(p, "move") && peek_group(p, delimiter::brace, 1)) ++p.pos;
    if (peek_block(p)) return parse_block(p);
    return parse_closure(p, flags);
  }
  if (word == "move") return parse_closure(p, flags);
  if (word == "return" || word == "break" || word == "continue") {
    ++p.pos;
    if (word != "return" && peek_label(p)) skip_lifetime(p);
    // Unlike `break`, `return` takes a block as its value even where struct literals may not
    // stand; the value itself is read free of the surrounding restrictions.
    if (word == "continue" || !can_begin_expr(p, word == "return" ? 0 : flags)) return true;
    return parse_binary(p, precedence(op_kind::assign), 0, nullptr);
  }
  if (word == "let") {
    if ((flags & let_chain) == 0) return fail(p, "expression, found `let` statement");
    ++p.pos;
    if (!parse_pattern(p, true)) return false;
    if (!peek_single_eq(p)) return fail(p, "`=`");
    ++p.pos;
    // The scrutinee binds tighter than "&&", which goes on to the next operand of the chain.
    return parse_binary(p, compare_prec, flags & ~let_chain, nullptr);
  }
  if (peek_path_start(p)) return parse_path_expr(p, flags, block_like);
  return fail(p, "expression");
}

// A primary expression; `block_like` is set for those that end a statement on their own.
bool parse_atom(parser& p, unsigned flags, bool& block_like) {
  const token* t = peek(p);
  if (t == nullptr) return fail(p, "expression");
  if (peek_label(p)) {
    block_like = true;
    return parse_labeled(p);
  }
  switch (t->kind) {
    case token_kind::literal: ++p.pos; return true;
    case token_kind::ident:
      if (!is_keyword(t->text) && !peek_async_expr(p)) return parse_path_expr(p, flags, block_like);
      return parse_keyword_atom(p, flags, block_like);
    case token_kind::open:
      switch (t->delim) {
        case delimiter::paren: return in_group(p, [](parser& g) { return parse_expr_list(g, "`,` or `)`"); });
        case delimiter::bracket: return parse_array(p);
        case delimiter::brace: block_like = true; return parse_block(p);
        case delimiter::none: return in_group(p, [](parser& g) { return parse_expr_with(g, 0) && expect_end(g); });
      }
      break;
    case token_kind::punct:
      if (t->ch == '|') return parse_closure(p, flags);
      if (t->ch == '<' || peek_op(p, "::")) return parse_path_expr(p, flags, block_like);
      if (peek_op(p, "..")) return parse_range_rest(p, peek_binary(p), flags);
      break;
    case token_kind::close: break;
  }
  return fail(p, "expression");
}

// An atom and its postfix operators: "?", ".field", ".method()", calls and indexing.
bool parse_postfix(parser& p, unsigned flags, bool& block_like) {
  bool atom_block = false;
  if (!parse_atom(p, flags, atom_block)) return false;
  // At the start of a statement a block-like expression ends there, unless a "." or "?" follows.
  bool ends = atom_block && (flags & stmt) != 0;
  while (true) {
    if (eat_punct(p, '?')) {
      ends = false;
    } else if (peek_punct(p, '.') && !peek_op(p, "..")) {
      ++p.pos;
      if (!parse_member(p)) return false;
      ends = false;
    } else if (!ends && peek_group(p, delimiter::paren)) {
      if (!parse_call_args(p)) return false;
    } else if (!ends && peek_group(p, delimiter::bracket)) {
      if (!in_group(p, [](parser& g) { return parse_expr_with(g, 0) && expect_end(g); })) return false;
    } else {
      break;
    }
  }
  block_like = ends;
  return true;
}

// Prefix operators "-", "!", "*", "&", "&mut", "&raw const|mut", then a postfix expression.
bool parse_unary(parser& p, unsigned flags, bool& block_like) {
  const bool borrow = peek_punct(p, '&');
  if (!borrow && !peek_punct(p, '-') && !peek_punct(p, '!') && !peek_punct(p, '*')) {
    return parse_postfix(p, flags, block_like);
  }
  nesting n(p);
  if (!n.ok) return too_deep(p);
  ++p.pos;
  if (borrow && peek_ident(p, "raw") && (peek_ident(p, "const", 1) || peek_ident(p, "mut", 1))) {
    p.pos += 2;
  } else if (borrow) {
    eat_ident(p, "mut");
  }
  // The operand keeps the statement's restriction, so "!{}[0]" does not index the block.
  bool operand_block = false;
  block_like = false;
  return parse_unary(p, flags, operand_block);
}

// A range operator at the cursor and its end, which only "..=" requires.
bool parse_range_rest(parser& p, found_op op, unsigned flags) {
  const std::uint32_t at = p.pos;
  const std::uint32_t last = at + op.length - 1;
  if (op.kind == op_kind::bad_range) return fail_at(p, at, last, "unexpected token: `...` (use `..=`)");
  p.pos += op.length;
  if (can_begin_expr(p, flags)) return parse_binary(p, range_prec + 1, flags, nullptr);
  return op.length == 2 || fail_at(p, at, last, "inclusive range with no end");
}

// Operators that bind at least as tightly as `min`, by precedence climbing; comparisons and
// ranges do not associate.
bool parse_binary(parser& p, int min, unsigned flags, bool* block_like, op_kind* root) {
  nesting n(p);
  if (!n.ok) return too_deep(p);
  int previous = 0;
  const found_op lead = peek_binary(p);
  if (lead.kind == op_kind::range || lead.kind == op_kind::bad_range) {
    // A range without a start may stand wherever an operand may.
    if (!parse_range_rest(p, lead, flags)) return false;
    previous = range_prec;
    if (root != nullptr) *root = op_kind::range;
  } else {
    bool ends = false;
    if (!parse_unary(p, flags, ends)) return false;
    if (ends) {
      if (block_like != nullptr) *block_like = true;
      return true;
    }
  }
  flags &= ~(stmt | stmt_macro);
  while (true) {
    const found_op op = peek_binary(p);
    const int prec = precedence(op.kind);
    if (op.kind == op_kind::none || prec < min) break;
    const std::uint32_t at = p.pos;
    const std::uint32_t last = at + op.length - 1;
    if (previous == range_prec) {
      // Nothing continues a range, as in rustc.
      if (op.kind != op_kind::range && op.kind != op_kind::bad_range) break;
      return fail_at(p, at, last, "range operators cannot be chained");
    }
    if (prec == previous && op.kind == op_kind::compare) {
      return fail_at(p, at, last, "comparison operators cannot be chained");
    }
    bool ok = true;
    switch (op.kind) {
      case op_kind::range:
      case op_kind::bad_range: ok = parse_range_rest(p, op, flags); break;
      case op_kind::assign:
        p.pos += op.length;
        ok = parse_binary(p, prec, flags, nullptr);
        break;
      case op_kind::cast:
        p.pos += op.length;
        ok = parse_type_with(p, false);
        break;
      default:
        p.pos += op.length;
        // Only "&&" joins the operands of a let chain.
        ok = parse_binary(p, prec + 1, op.kind == op_kind::and_ ? flags : flags & ~let_chain, nullptr);
        break;
    }
    if (!ok) return false;
    previous = prec;
    if (root != nullptr) *root = op.kind;
  }
  return true;
}

}  // namespace

bool parse_expr(parser& p) {
  return parse_expr_with(p, 0);
}

bool parse_expr_with(parser& p, unsigned flags, bool* block_like, bool* lazy) {
  if (block_like != nullptr) *block_like = false;
  op_kind root = op_kind::none;
  if (!parse_binary(p, precedence(op_kind::assign), flags, block_like, &root)) return false;
  if (lazy != nullptr) *lazy = root == op_kind::and_ || root == op_kind::or_;
  return true;
}

bool can_begin_expr(const parser& p, unsigned flags) {
  static constexpr std::string_view starters[] = {
      "self", "Self",   "super", "crate",  "true",  "false",    "if",    "match", "loop", "while",
      "for",  "unsafe", "move",  "return", "break", "continue", "async", "const", "let",  "_",
  };
  const token* t = peek(p);
  if (t == nullptr) return false;
  switch (t->kind) {
    case token_kind::literal: return true;
    case token_kind::close: return false;
    case token_kind::open: return t->delim != delimiter::brace || (flags & no_struct) == 0;
    case token_kind::ident:
      return !is_keyword(t->text) || std::find(std::begin(starters), std::end(starters), t->text) != std::end(starters);
    case token_kind::punct:
      switch (t->ch) {
        case '-':
        case '!':
        case '*':
        case '&':
        case '|':
        case '<': return true;
        case ':': return peek_op(p, "::");
        case '.': return peek_op(p, "..");
        case '\'': return peek_lifetime(p);
        default: return false;
      }
  }
  return false;
}

bool parse_condition(parser& p, unsigned flags) {
  return parse_expr_with(p, flags | let_chain);
}

}  // namespace varlo
