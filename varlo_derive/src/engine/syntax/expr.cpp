#include <vector>

#include "syntax/cursor.hpp"
#include "tokens/operators.hpp"

namespace varlo {

namespace {

// Where the scan stands: the constructs waiting for their block (1 for an `if`), whether an
// operand comes next, whether the last operand may take a struct literal's braces, and whether a
// `return` lifted the rule that a "{" in a condition is its block. Of the expression's top level:
// whether a binary operator or a cast stands there, and whether a closure, a jump or a leading
// range took the rest of the expression as its own.
struct scan_state {
  std::vector<std::uint8_t> frames;  // bytes: a vector<bool> would cost the engine's build more
  bool operand = true;
  bool struct_ok = false;
  bool in_return = false;
  bool loose = false;
  bool taken = false;
  bool in_condition() const { return !frames.empty() && !in_return; }
  bool at_top() const { return frames.empty() && !taken; }
};

// A "=" at the cursor that is not part of "==", "=>", "..=", "<=" and the like.
bool lone_eq(const cursor& c) {
  const std::uint32_t i = peek_index(c);
  if (i >= c.end || !is_punct(c.in[i], '=')) return false;
  const bool before =
      i > 0 && c.in[i - 1].kind == token_kind::punct && c.in[i - 1].joint && forms_operator(c.in[i - 1].ch, '=');
  const bool after =
      c.in[i].joint && i + 1 < c.end && c.in[i + 1].kind == token_kind::punct && forms_operator('=', c.in[i + 1].ch);
  return !before && !after;
}

// Whether an operand may start at the cursor; in a condition a "{" is the block that ends it.
bool begins_operand(const cursor& c, bool in_condition) {
  const token* t = peek(c);
  if (t == nullptr || t->kind == token_kind::close) return false;
  if (t->kind == token_kind::open) return !(in_condition && t->delim == delimiter::brace);
  constexpr std::string_view starts = "'|-!*&<#:.";
  return t->kind != token_kind::punct || starts.find(t->ch) != std::string_view::npos;
}

// "<...>" from its "<": the arguments of a turbofish, of a type, or a qualified path's "<T as Tr>".
bool skip_angles(cursor& c) {
  bump(c);
  skip_until(c, ">");
  return eat_punct(c, '>') || fail(c, "expected `>`");
}

// A path from its first segment or "<T as Tr>": segments joined by "::", with "::<...>" arguments
// (and, in a `type`, "<...>" right after a segment).
bool skip_path(cursor& c, bool type) {
  // A leading "::" takes a segment, not "<...>".
  if (!peek_punct(c, '<') && eat_op(c, "::") && peek_punct(c, '<')) return fail(c, "expected identifier");
  while (true) {
    const bool segment = !peek_punct(c, '<');
    if (!segment && !skip_angles(c)) return false;
    if (segment && !peek_kind(c, token_kind::ident)) return fail(c, "expected identifier");
    if (segment) bump(c);
    if (!(type && peek_punct(c, '<')) && !eat_op(c, "::")) return true;
  }
}

// The type after `as`: references and pointers, a group, a function pointer or a path.
bool skip_cast_type(cursor& c) {
  while (true) {
    if (eat_punct(c, '&') || eat_punct(c, '*')) {
      if (peek_lifetime(c)) bump(c, 2);
      if (!eat_ident(c, "mut")) eat_ident(c, "const");
      continue;
    }
    const token* t = peek(c);
    if (t == nullptr) return fail(c, "expected type");
    if (t->kind == token_kind::open || is_punct(*t, '!') || is_ident(*t, "_")) {
      bump(c);
      return true;
    }
    if (!is_ident(*t, "fn") && !is_ident(*t, "unsafe") && !is_ident(*t, "extern")) {
      return t->kind == token_kind::ident || is_punct(*t, '<') || peek_op(c, "::") ? skip_path(c, true)
                                                                                   : fail(c, "expected type");
    }
    // "unsafe extern "C" fn(A) -> R", the return type going round again.
    while (!at_end(c) && !peek_ident(c, "fn")) bump(c);
    if (!eat_ident(c, "fn") || !peek_group(c, delimiter::paren)) return fail(c, "expected `fn(..)`");
    bump(c);
    if (!eat_op(c, "->")) return true;
  }
}

// What a keyword or a path starts in operand position, consumed.
bool scan_word(cursor& c, scan_state& s) {
  const std::string_view word = peek(c)->text;
  s.struct_ok = false;
  if (word == "if" || word == "while" || word == "match") {
    s.frames.push_back(word == "if");
    bump(c);
    return true;
  }
  if (word == "for" || word == "let") {
    // The pattern, up to `in`, or up to a "=" that is not part of "==", "=>", "..=" or "<=".
    bump(c);
    while (!at_end(c) && (word == "for" ? !peek_ident(c, "in") : !lone_eq(c))) bump(c);
    if (word == "for") s.frames.push_back(false);
    return eat_ident(c, "in") || eat_punct(c, '=') || fail(c, word == "for" ? "expected `in`" : "expected `=`");
  }
  if ((word == "loop" || word == "unsafe" || word == "const" || word == "try" || word == "async" || word == "move") &&
      peek_group(c, delimiter::brace, 1)) {
    bump(c, 2);
    s.operand = false;
    return true;
  }
  if ((word == "async" || word == "move" || word == "static") && (peek_punct(c, '|', 1) || peek_ident(c, "move", 1))) {
    bump(c);  // a closure, or `async move` and a block
    return true;
  }
  if (word == "return" || word == "break" || word == "continue" || word == "yield" || word == "become") {
    bump(c);
    s.taken = s.taken || s.frames.empty();
    if (word != "return" && peek_lifetime(c)) bump(c, 2);
    // `return` takes a block as its value even in a condition, and so does what its value holds.
    s.in_return = s.in_return || word == "return";
    s.operand = begins_operand(c, s.in_condition());
    return true;
  }
  // A path that a macro fragment hands over whole takes no struct literal's braces: the compiler
  // does not read such a group and the "{" after it as one, so neither do we.
  const std::uint32_t start = c.pos;
  const std::uint32_t fragment = fragment_end(c);
  if (!skip_path(c, false)) return false;
  s.operand = false;
  const bool macro_call = peek_punct(c, '!') && !peek_op(c, "!=") && peek_kind(c, token_kind::open, 1);
  if (macro_call) bump(c, 2);
  s.struct_ok = !macro_call && !(fragment > start && c.pos >= fragment);
  return true;
}

// One step in operand position: a prefix, an operand, or what starts one.
bool scan_operand(cursor& c, scan_state& s) {
  const token* t = peek(c);
  if (t == nullptr || is_punct(*t, ',')) return fail(c, "expected expression");
  if (t->kind == token_kind::ident || is_punct(*t, '<') || peek_op(c, "::")) return scan_word(c, s);
  s.struct_ok = false;
  if (t->kind == token_kind::open || t->kind == token_kind::literal) {
    bump(c);
    s.operand = false;
  } else if (peek_lifetime(c)) {
    bump(c, 2);  // a label: "'a: loop { .. }"
    return eat_punct(c, ':') || fail(c, "expected `:`");
  } else if (is_punct(*t, '#') && peek_group(c, delimiter::bracket, 1)) {
    bump(c, 2);  // an attribute on the expression
  } else if (eat_punct(c, '|')) {
    // Closure parameters up to the next "|": a "," there separates nothing of ours.
    while (!at_end(c) && !peek_punct(c, '|')) bump(c);
    if (!eat_punct(c, '|')) return fail(c, "expected `|`");
    if (!eat_op(c, "->")) {
      s.taken = s.taken || s.frames.empty();  // the body, to the expression's end
      return true;
    }
    skip_until(c, "{");
    if (!peek_group(c, delimiter::brace)) return fail(c, "expected `{`");
    bump(c);
    s.operand = false;
  } else if (eat_op(c, "..=") || eat_op(c, "..")) {
    s.taken = s.taken || s.frames.empty();
    s.operand = begins_operand(c, s.in_condition());
  } else if (eat_punct(c, '&')) {
    if (peek_ident(c, "raw") && (peek_ident(c, "const", 1) || peek_ident(c, "mut", 1))) bump(c);
    if (!eat_ident(c, "mut")) eat_ident(c, "const");
  } else if (!eat_punct(c, '-') && !eat_punct(c, '!') && !eat_punct(c, '*')) {
    return fail(c, "expected expression");
  }
  return true;
}

// One step after an operand: an operator, a postfix, the block a construct waits for; `done` when
// nothing continues the expression.
bool scan_operator(cursor& c, scan_state& s, bool& done) {
  const token* t = peek(c);
  if (t != nullptr && is_open(*t, delimiter::brace) && !s.frames.empty()) {
    // The block of an `if`, `while`, `match` or `for`, then an `else` of an `if`.
    const bool is_if = s.frames.back();
    s.frames.pop_back();
    s.in_return = false;
    bump(c);
    if (is_if && eat_ident(c, "else")) {
      // `else if` waits for its condition; a bare `else` waits for its block as a frame of its own.
      s.frames.push_back(eat_ident(c, "if"));
      s.operand = s.frames.back();
      if (!s.operand && !peek_group(c, delimiter::brace)) return fail(c, "expected `{` or `if`");
    }
  } else if (t != nullptr && t->kind == token_kind::open && (t->delim != delimiter::brace || s.struct_ok)) {
    bump(c);  // a call, an index or a struct literal's fields
  } else if (eat_punct(c, '?')) {
  } else if (!peek_op(c, "..") && eat_punct(c, '.')) {
    // A field, a tuple index, `await` or a method with its turbofish.
    if (!peek_kind(c, token_kind::ident) && !peek_kind(c, token_kind::literal))
      return fail(c, "expected field or method name");
    bump(c);
    if (eat_op(c, "::") && (!peek_punct(c, '<') || !skip_angles(c))) return fail(c, "expected `<`");
  } else if (eat_ident(c, "as")) {
    s.loose = s.loose || s.at_top();
    if (!skip_cast_type(c)) return false;
  } else {
    const bool range = peek_op(c, "..");
    std::uint32_t length = 0;
    for (const operator_def& op : operators) {
      if (length == 0 && op.binary && peek_op(c, op.text)) length = static_cast<std::uint32_t>(op.text.size());
    }
    done = length == 0;
    if (done) return s.frames.empty() || fail(c, "expected `{`");
    s.loose = s.loose || s.at_top();
    bump(c, length);
    s.operand = !range || begins_operand(c, s.in_condition());
  }
  s.struct_ok = false;
  return true;
}

}  // namespace

bool scan_expr(cursor& c, bool& loose) {
  scan_state s;
  bool done = false;
  while (!done) {
    if (!(s.operand ? scan_operand(c, s) : scan_operator(c, s, done))) return false;
  }
  loose = s.loose;
  return true;
}

bool scan_expr(cursor& c) {
  bool loose = false;
  return scan_expr(c, loose);
}

}  // namespace varlo
