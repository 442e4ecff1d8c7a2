#include "syntax/cursor.hpp"

#include <limits>
#include <vector>

#include "tokens/operators.hpp"

namespace varlo {

// Invisible groups are looked into here and nowhere else in the engine: every peek of the reader
// and of the scanner sees the token after any of their delimiters, and what else the reader and
// the model ask of such groups (their content, an empty one, where one ends) is asked here.

namespace {

// Whether `r` is one invisible group, its delimiters included.
bool is_invisible_group(const tokens& in, range r) {
  return is_whole_group(in, r.begin, r.end) && in[r.begin].delim == delimiter::none;
}

// Moves past the closes of the invisible groups that end at the position.
void leave_invisible(cursor& c) {
  while (c.pos < c.end && c.in[c.pos].kind == token_kind::close && c.in[c.pos].delim == delimiter::none) ++c.pos;
}

}  // namespace

std::uint32_t peek_index(const cursor& c) {
  std::uint32_t i = c.pos;
  while (i < c.end && is_invisible(c.in[i])) ++i;
  return i;
}

range invisible_content(const tokens& in, range r) {
  return is_invisible_group(in, r) ? range{r.begin + 1, r.end - 1} : r;
}

range strip_invisible(const tokens& in, range r) {
  while (is_invisible_group(in, r)) r = range{r.begin + 1, r.end - 1};
  return r;
}

void skip_empty_groups(cursor& c) {
  while (c.pos < c.end && is_open(c.in[c.pos], delimiter::none) && c.in[c.pos].jump == 1) c.pos += 2;
}

std::uint32_t fragment_end(const cursor& c) {
  return c.pos < c.end && is_open(c.in[c.pos], delimiter::none) ? after_group(c.in, c.pos) : c.pos;
}

cursor enter(const cursor& outer, std::uint32_t open) {
  return cursor{outer.in, open + 1, close_of(outer.in, open), {}};
}

const token* peek(const cursor& c, std::uint32_t ahead) {
  std::uint32_t i = peek_index(c);
  for (; ahead > 0 && i < c.end; --ahead) i = peek_index(cursor{c.in, after_group(c.in, i), c.end, {}});
  return i < c.end ? &c.in[i] : nullptr;
}

bool at_end(const cursor& c) {
  return peek_index(c) >= c.end;
}

bool peek_kind(const cursor& c, token_kind kind, std::uint32_t ahead) {
  const token* t = peek(c, ahead);
  return t != nullptr && t->kind == kind;
}

bool peek_punct(const cursor& c, char ch, std::uint32_t ahead) {
  const token* t = peek(c, ahead);
  return t != nullptr && is_punct(*t, ch);
}

bool peek_ident(const cursor& c, std::string_view s, std::uint32_t ahead) {
  const token* t = peek(c, ahead);
  return t != nullptr && is_ident(*t, s);
}

bool peek_group(const cursor& c, delimiter d, std::uint32_t ahead) {
  const token* t = peek(c, ahead);
  return t != nullptr && is_open(*t, d);
}

bool peek_lifetime(const cursor& c) {
  const token* name = peek(c, 1);
  return peek_punct(c, '\'') && name != nullptr && name->kind == token_kind::ident;
}

bool peek_op(const cursor& c, std::string_view op) {
  for (std::uint32_t k = 0; k < op.size(); ++k) {
    const token* t = peek(c, k);
    if (t == nullptr || !is_punct(*t, op[k]) || (k + 1 < op.size() && !t->joint)) return false;
  }
  return !op.empty();
}

void bump(cursor& c, std::uint32_t count) {
  for (; count > 0 && !at_end(c); --count) {
    c.pos = after_group(c.in, peek_index(c));
    leave_invisible(c);
  }
}

bool eat_punct(cursor& c, char ch) {
  return peek_punct(c, ch) && (bump(c), true);
}

bool eat_ident(cursor& c, std::string_view s) {
  return peek_ident(c, s) && (bump(c), true);
}

bool eat_op(cursor& c, std::string_view op) {
  return peek_op(c, op) && (bump(c, static_cast<std::uint32_t>(op.size())), true);
}

bool fail(cursor& c, std::string_view message) {
  // The token as written: a macro fragment's invisible group is pointed at whole.
  if (c.pos < c.end) return fail_at(c, c.pos, after_group(c.in, c.pos) - 1, message);
  // At the end: the close of the group being read, else the input's last token.
  const std::uint32_t at = c.end < c.in.size() ? c.end : (c.in.empty() ? call_site : c.end - 1);
  return fail_at(c, at, at, message);
}

bool fail_at(cursor& c, std::uint32_t first, std::uint32_t last, std::string_view message) {
  // The first error is the precise one; whatever gives up after it only passes it on.
  if (c.error.message.empty()) c.error = syntax_error{first, last, message};
  return false;
}

bool check_groups(const tokens& in, range r, unsigned base, bool skip_attrs, syntax_error& error) {
  std::vector<std::uint32_t> closes;                           // of the groups open around token i
  std::size_t attr = std::numeric_limits<std::size_t>::max();  // how many were open at an attribute's "["
  std::uint32_t i = r.begin;
  for (; i < r.end; ++i) {
    const token& t = in[i];
    if (t.kind == token_kind::open) {
      const std::uint64_t close = std::uint64_t(i) + std::uint64_t(t.jump > 0 ? t.jump : 0);
      const bool fits = t.jump > 0 && close < r.end && (closes.empty() || close < closes.back());
      if (!fits || in[close].kind != token_kind::close || in[close].delim != t.delim || in[close].jump != -t.jump) {
        break;
      }
      const bool outside = attr > closes.size();
      if (outside && skip_attrs && t.delim == delimiter::bracket && i > r.begin &&
          (is_punct(in[i - 1], '#') || (is_punct(in[i - 1], '!') && i > r.begin + 1 && is_punct(in[i - 2], '#')))) {
        attr = closes.size();
      } else if (outside && base + closes.size() + 1 > max_depth) {
        error = syntax_error{i, static_cast<std::uint32_t>(close), "nesting too deep"};
        return false;
      }
      closes.push_back(static_cast<std::uint32_t>(close));
    } else if (t.kind == token_kind::close) {
      if (closes.empty() || closes.back() != i) break;
      closes.pop_back();
      if (closes.size() == attr) attr = std::numeric_limits<std::size_t>::max();
    }
  }
  if (i == r.end && closes.empty()) return true;
  const std::uint32_t at = i < r.end ? i : r.begin;
  error = syntax_error{at, at, "unbalanced delimiters"};
  return false;
}

void skip_until(cursor& c, std::string_view stops) {
  const auto stop = [&](char ch) { return stops.find(ch) != std::string_view::npos; };
  const std::uint32_t begin = c.pos;
  int angles = 0;
  // An invisible group that opens here is skipped whole, like any group; one that the cursor is
  // inside ends on the way.
  for (leave_invisible(c); c.pos < c.end; c.pos = after_group(c.in, c.pos), leave_invisible(c)) {
    const token& t = c.in[c.pos];
    if (angles == 0 && t.kind == token_kind::punct && t.ch != '>' && stop(t.ch)) {
      // "=" stops alone, not as the start of "==" or "=>".
      if (t.ch != '=' || !t.joint || c.pos + 1 >= c.end || !forms_operator('=', c.in[c.pos + 1].ch)) return;
    }
    if (angles == 0 && is_open(t, delimiter::brace) && stop('{')) return;
    // A ">" that ends "->" closes nothing.
    const bool arrow = c.pos > begin && is_punct(c.in[c.pos - 1], '-') && c.in[c.pos - 1].joint;
    angles += is_punct(t, '<') ? 1 : (is_punct(t, '>') && !arrow ? -1 : 0);
    if (angles < 0 && stop('>')) return;
    if (angles < 0) angles = 0;
  }
}

}  // namespace varlo
