#include <algorithm>
#include <iterator>

#include "syntax/internal.hpp"

namespace varlo {

namespace {

// The strict and reserved words of every edition, which cannot name anything unless raw. The words
// that the 2018 edition added (`async`, `await`, `dyn`, `try`) are identifiers in a 2015 crate, and
// a derive cannot know the edition: the grammar reads them as names wherever their keyword
// meaning does not apply.
constexpr std::string_view keywords[] = {
    "as",    "break",    "const",  "continue", "crate",   "else",     "enum",   "extern", "false", "fn",
    "for",   "if",       "impl",   "in",       "let",     "loop",     "match",  "mod",    "move",  "mut",
    "pub",   "ref",      "return", "self",     "Self",    "static",   "struct", "super",  "trait", "true",
    "type",  "unsafe",   "use",    "where",    "while",   "abstract", "become", "box",    "do",    "final",
    "macro", "override", "priv",   "typeof",   "unsized", "virtual",  "yield",  "_",
};

// Whether token `i` lies in what `p` may read.
bool in_bounds(const parser& p, std::uint32_t i) {
  return i < p.end && i < p.in.size();
}

// The tokens an error at the cursor points at: the current token (a whole group), else the close
// of the group being read, else the last token.
void error_position(const parser& p, std::uint32_t& first, std::uint32_t& last) {
  first = last = call_site;
  if (in_bounds(p, p.pos)) {
    first = last = p.pos;
    if (const std::uint32_t close = group_close(p, p.pos); close != 0) last = close;
  } else if (p.end < p.in.size() && p.in[p.end].kind == token_kind::close) {
    first = last = p.end;
  } else if (!p.in.empty()) {
    first = last = static_cast<std::uint32_t>(std::min<std::size_t>(p.end, p.in.size()) - 1);
  }
}

}  // namespace

bool is_keyword(std::string_view word) {
  return std::find(std::begin(keywords), std::end(keywords), word) != std::end(keywords);
}

parser enter_group(const parser& outer, std::uint32_t open) {
  const std::uint32_t close = group_close(outer, open);
  if (close == 0) return parser{outer.in, open, open, outer.depth + 1, {}, outer.nesting};
  return parser{outer.in, open + 1, close, outer.depth + 1, {}, outer.nesting};
}

std::uint32_t group_close(const parser& p, std::uint32_t open) {
  if (!in_bounds(p, open)) return 0;
  const token& t = p.in[open];
  if (t.kind != token_kind::open || t.jump <= 0) return 0;
  const std::uint64_t close = std::uint64_t(open) + std::uint64_t(t.jump);
  if (close >= p.end || close >= p.in.size()) return 0;
  const token& c = p.in[close];
  if (c.kind != token_kind::close || c.delim != t.delim || c.jump != -t.jump) return 0;
  return static_cast<std::uint32_t>(close);
}

const token* peek(const parser& p, std::uint32_t ahead) {
  const std::uint64_t i = std::uint64_t(p.pos) + ahead;
  if (i >= p.end || i >= p.in.size()) return nullptr;
  return &p.in[i];
}

bool peek_punct(const parser& p, char c, std::uint32_t ahead) {
  const token* t = peek(p, ahead);
  return t != nullptr && is_punct(*t, c);
}

bool peek_op(const parser& p, std::string_view op, std::uint32_t ahead) {
  for (std::uint32_t i = 0; i < op.size(); ++i) {
    const token* t = peek(p, ahead + i);
    if (t == nullptr || !is_punct(*t, op[i])) return false;
    if (i + 1 < op.size() && !t->joint) return false;
  }
  return !op.empty();
}

bool peek_ident(const parser& p, std::string_view s, std::uint32_t ahead) {
  const token* t = peek(p, ahead);
  return t != nullptr && is_ident(*t, s);
}

bool eat_punct(parser& p, char c) {
  if (!peek_punct(p, c)) return false;
  ++p.pos;
  return true;
}

bool eat_op(parser& p, std::string_view op) {
  if (!peek_op(p, op)) return false;
  p.pos += static_cast<std::uint32_t>(op.size());
  return true;
}

bool eat_ident(parser& p, std::string_view s) {
  if (!peek_ident(p, s)) return false;
  ++p.pos;
  return true;
}

bool fail(parser& p, std::string_view what) {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  error_position(p, first, last);
  return fail_at(p, first, last, "expected " + std::string(what));
}

bool fail_at(parser& p, std::uint32_t first, std::uint32_t last, std::string message) {
  // The first error is the precise one; whatever gives up after it only passes it on.
  if (p.error.message.empty()) p.error = syntax_error{first, last, std::move(message)};
  return false;
}

bool too_deep(parser& p) {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  error_position(p, first, last);
  return fail_at(p, first, last, "nesting too deep");
}

bool peek_group(const parser& p, delimiter d, std::uint32_t ahead) {
  const token* t = peek(p, ahead);
  return t != nullptr && is_open(*t, d);
}

bool peek_any_group(const parser& p, std::uint32_t ahead) {
  const token* t = peek(p, ahead);
  return t != nullptr && t->kind == token_kind::open;
}

bool peek_literal(const parser& p, std::uint32_t ahead) {
  const token* t = peek(p, ahead);
  return t != nullptr && t->kind == token_kind::literal;
}

std::uint32_t lifetime_length(const tokens& in, std::uint64_t i, std::uint32_t end) {
  const std::uint64_t limit = std::min<std::uint64_t>(end, in.size());
  // The invisible groups that wrap the lifetime open one after another and close right after it.
  std::uint64_t j = i;
  while (j < limit && is_open(in[j], delimiter::none)) ++j;
  if (j + 1 >= limit || !is_punct(in[j], '\'') || in[j + 1].kind != token_kind::ident) return 0;
  // Keywords cannot name a lifetime, except the two that rustc reserves for it.
  const std::string& name = in[j + 1].text;
  if (is_keyword(name) && name != "static" && name != "_") return 0;
  const std::uint64_t wraps = j - i;
  if (j + 2 + wraps > limit) return 0;
  for (std::uint64_t o = i; o < j; ++o) {
    const std::uint64_t close = j + 2 + (j - 1 - o);
    if (in[o].jump <= 0 || o + std::uint64_t(in[o].jump) != close || in[close].kind != token_kind::close) return 0;
  }
  return static_cast<std::uint32_t>(2 + 2 * wraps);
}

std::uint32_t lifetime_length(const parser& p, std::uint32_t ahead) {
  return lifetime_length(p.in, std::uint64_t(p.pos) + ahead, p.end);
}

bool peek_lifetime(const parser& p, std::uint32_t ahead) {
  return lifetime_length(p, ahead) != 0;
}

bool peek_label(const parser& p, std::uint32_t ahead) {
  const std::uint32_t length = lifetime_length(p, ahead);
  if (length == 0) return false;
  const std::uint32_t name = ahead + length / 2;
  return !peek_ident(p, "static", name) && !peek_ident(p, "_", name);
}

void skip_lifetime(parser& p) {
  p.pos += lifetime_length(p);
}

const token* peek_literal_through(const parser& p, std::uint32_t& length, std::uint32_t ahead) {
  std::uint32_t wraps = 0;
  while (peek_group(p, delimiter::none, ahead + wraps)) ++wraps;
  const token* t = peek(p, ahead + wraps);
  if (t == nullptr || t->kind != token_kind::literal) return nullptr;
  for (std::uint32_t k = 0; k < wraps; ++k) {
    if (group_close(p, p.pos + ahead + k) != p.pos + ahead + 2 * wraps - k) return nullptr;
  }
  length = 1 + 2 * wraps;
  return t;
}

bool peek_name(const parser& p, std::uint32_t ahead) {
  const token* t = peek(p, ahead);
  return t != nullptr && t->kind == token_kind::ident && !is_keyword(t->text);
}

bool peek_path_start(const parser& p, std::uint32_t ahead) {
  const token* t = peek(p, ahead);
  if (t == nullptr || t->kind != token_kind::ident) return false;
  return !is_keyword(t->text) || t->text == "self" || t->text == "Self" || t->text == "super" || t->text == "crate" ||
         t->text == "$crate";
}

bool peek_single_bar(const parser& p) {
  return peek_punct(p, '|') && !peek_op(p, "||") && !peek_op(p, "|=");
}

bool peek_single_eq(const parser& p) {
  return peek_punct(p, '=') && !peek_op(p, "==") && !peek_op(p, "=>");
}

bool peek_single_colon(const parser& p) {
  return peek_punct(p, ':') && !peek_op(p, "::");
}

bool skip_tree(parser& p) {
  if (!in_bounds(p, p.pos)) return fail(p, "a token");
  if (p.in[p.pos].kind == token_kind::open) {
    const std::uint32_t close = group_close(p, p.pos);
    if (close == 0) return fail(p, "a balanced group");
    p.pos = close + 1;
    return true;
  }
  if (p.in[p.pos].kind == token_kind::close) return fail(p, "a balanced group");
  ++p.pos;
  return true;
}

bool expect_end(parser& p) {
  if (at_end(p)) return true;
  std::uint32_t last = p.pos;
  if (const std::uint32_t close = group_close(p, p.pos); close != 0) last = close;
  return fail_at(p, p.pos, last, "unexpected token");
}

bool lift(parser& outer, parser& inner) {
  if (inner.error.message.empty()) fail(inner, "valid syntax");
  if (outer.error.message.empty()) outer.error = std::move(inner.error);
  return false;
}

bool eat_lifetime(parser& p) {
  if (!peek_lifetime(p)) return fail(p, "lifetime");
  skip_lifetime(p);
  return true;
}

bool eat_name(parser& p, std::string_view what, std::uint32_t* at) {
  if (!peek_name(p)) return fail(p, what);
  if (at != nullptr) *at = p.pos;
  ++p.pos;
  return true;
}

}  // namespace varlo
