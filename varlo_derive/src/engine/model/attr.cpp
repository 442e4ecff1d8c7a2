#include "model/attr.hpp"

#include "syntax/cursor.hpp"

namespace varlo {

namespace {

// `text` quoted as a string literal, kept in `texts`.
std::string_view string_literal(std::string_view text, text_arena& texts) {
  std::size_t size = text.size() + 2;
  for (const char c : text) size += c == '"' || c == '\\' ? 1 : 0;
  char* const start = texts.make(size);
  char* out = start;
  *out++ = '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') *out++ = '\\';
    *out++ = c;
  }
  *out = '"';
  return {start, size};
}

// An item's name: identifiers joined by "::", with an optional leading "::". Any identifier counts,
// keywords too, so that `type = 1` is an unknown item rather than a syntax error.
bool locate_item_name(cursor& c, std::uint32_t& last) {
  eat_op(c, "::");
  do {
    const token* t = peek(c);
    if (t == nullptr || t->kind != token_kind::ident) return fail(c, "expected identifier");
    last = peek_index(c);
    bump(c);
  } while (eat_op(c, "::"));
  return true;
}

// Walks "(item, item, ...)" and leaves the last `ctx` expression in `expr`, with whether it is
// loose; false on the first error, which `c` holds, its message kept in `texts` when it names the
// item.
bool read_ctx_items(cursor& c, const attribute& a, std::optional<range>& expr, bool& loose, text_arena& texts) {
  const tokens& in = c.in;
  const bool list_form = a.args.size() >= 2 && in[a.args.begin].kind == token_kind::open &&
                         !is_invisible(in[a.args.begin]) && after_group(in, a.args.begin) == a.args.end;
  if (!list_form) {
    const std::uint32_t last = a.args.empty() ? a.path.end - 1 : a.args.end - 1;
    return fail_at(c, a.path.begin, last, "expected attribute arguments in parentheses: #[varlo(...)]");
  }
  cursor items = enter(c, a.args.begin);
  bool ok = true;
  while (ok && !at_end(items)) {
    const std::uint32_t first = peek_index(items);
    std::uint32_t last = first;
    if (!locate_item_name(items, last)) break;
    const bool single = first == last && in[first].kind == token_kind::ident;
    if (single && is_name(in[first], "ctx")) {
      if (!eat_punct(items, '=')) {
        ok = fail(items, "expected `=`");
        break;
      }
      const std::uint32_t begin = items.pos;
      ok = scan_expr(items, loose);
      // The expression's groups count from the attribute's own, which holds it.
      ok = ok && check_groups(in, range{begin, items.pos}, 1, false, items.error);
      if (ok) expr = range{begin, items.pos};
    } else if (single) {
      ok = fail_at(items, first, last, texts.join({"unrecognized attribute: ", in[first].text}));
    } else {
      ok = fail_at(items, first, last, "unrecognized and invalid attribute");
    }
    ok = ok && (at_end(items) || eat_punct(items, ',') || fail(items, "expected `,`"));
  }
  if (items.error.message.empty()) return true;
  c.error = items.error;
  return false;
}

}  // namespace

const attribute* get_attr(const tokens& in, std::string_view name, const field& f) {
  for (const attribute& a : f.attrs) {
    if (a.path.size() == 1 && is_name(in[a.path.begin], name)) return &a;
  }
  return nullptr;
}

std::optional<context_expr> custom_ctx(const tokens& in, const field& f, text_arena& texts) {
  const attribute* a = get_attr(in, "varlo", f);
  if (a == nullptr) return std::nullopt;
  cursor c{in, a->args.begin, a->args.end, {}};
  std::optional<range> expr;
  bool loose = false;
  if (!read_ctx_items(c, *a, expr, loose, texts)) return context_expr{error_tokens(c.error, texts), true};
  if (!expr) return std::nullopt;
  const token_span s = slice(in, *expr);
  return context_expr{tokens(s.begin(), s.end()), false, loose};
}

tokens error_tokens(const syntax_error& error, text_arena& texts) {
  // "::core::compile_error! { "message" }", made token by token: the proc-macro has no lexer.
  tokens out(10);
  const auto punct = [&](std::size_t i, char c, bool joint) {
    out[i].kind = token_kind::punct;
    out[i].ch = c;
    out[i].joint = joint;
  };
  punct(0, ':', true);
  punct(1, ':', false);
  out[2].text = "core";
  punct(3, ':', true);
  punct(4, ':', false);
  out[5].text = "compile_error";
  punct(6, '!', false);
  out[7].kind = token_kind::open;
  out[7].delim = delimiter::brace;
  out[8].kind = token_kind::literal;
  out[8].text = string_literal(error.message, texts);
  out[9].kind = token_kind::close;
  out[9].delim = delimiter::brace;
  link_group(out, 7);
  // The path takes the position of the error's first token and the group that of its last, so the
  // compiler underlines the whole offending syntax.
  for (token& t : out) t.source = error.first;
  for (std::size_t i = out.size() - 3; i < out.size(); ++i) out[i].source = error.last;
  return out;
}

}  // namespace varlo
