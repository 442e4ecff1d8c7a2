#include "model/attr.hpp"

#include "syntax/parser.hpp"

namespace varlo {

namespace {

std::string string_literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

// An item's name: identifiers joined by "::", with an optional leading "::". Any identifier counts,
// keywords too, so that `type = 1` is an unknown item rather than a syntax error.
bool parse_item_name(parser& p) {
  eat_op(p, "::");
  do {
    const token* t = peek(p);
    if (t == nullptr || t->kind != token_kind::ident) return fail(p, "identifier");
    ++p.pos;
  } while (eat_op(p, "::"));
  return true;
}

// Walks "(item, item, ...)" and leaves the last `ctx` expression in `expr`; false on the first error.
bool read_ctx_items(parser& p, const attribute& a, std::optional<range>& expr) {
  const tokens& in = p.in;
  const bool list_form = a.args.size() >= 2 && in[a.args.begin].kind == token_kind::open &&
                         in[a.args.begin].delim != delimiter::none &&
                         a.args.begin + in[a.args.begin].jump + 1 == a.args.end;
  if (!list_form) {
    const std::uint32_t last = a.args.empty() ? a.path.end - 1 : a.args.end - 1;
    return fail_at(p, a.path.begin, last, "expected attribute arguments in parentheses: #[varlo(...)]");
  }
  parser items = enter_group(p, a.args.begin);
  while (!at_end(items)) {
    const std::uint32_t first = items.pos;
    if (!parse_item_name(items)) break;
    const std::uint32_t last = items.pos - 1;
    const bool single = first == last && in[first].kind == token_kind::ident;
    if (single && in[first].text == "ctx") {
      if (!eat_punct(items, '=')) {
        fail(items, "`=`");
        break;
      }
      const std::uint32_t begin = items.pos;
      if (!parse_expr(items)) break;
      expr = range{begin, items.pos};
    } else if (single) {
      fail_at(items, first, last, "unrecognized attribute: " + in[first].text);
      break;
    } else {
      fail_at(items, first, last, "unrecognized and invalid attribute");
      break;
    }
    if (!at_end(items) && !eat_punct(items, ',')) {
      fail(items, "`,`");
      break;
    }
  }
  if (!items.error.message.empty()) {
    p.error = items.error;
    return false;
  }
  return true;
}

}  // namespace

const attribute* get_attr(const tokens& in, std::string_view name, const field& f) {
  for (const attribute& a : f.attrs) {
    if (a.path.size() == 1 && is_ident(in[a.path.begin], name)) return &a;
  }
  return nullptr;
}

std::optional<context_expr> custom_ctx(const tokens& in, const field& f) {
  const attribute* a = get_attr(in, "varlo", f);
  if (a == nullptr) return std::nullopt;
  parser p{in, a->args.begin, a->args.end, 0, {}};
  std::optional<range> expr;
  if (!read_ctx_items(p, *a, expr)) return context_expr{error_tokens(p.error), true};
  if (!expr) return std::nullopt;
  const token_span s = slice(in, *expr);
  return context_expr{tokens(s.begin(), s.end())};
}

tokens error_tokens(const syntax_error& error) {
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
  out[7].jump = 2;
  out[8].kind = token_kind::literal;
  out[8].text = string_literal(error.message);
  out[9].kind = token_kind::close;
  out[9].delim = delimiter::brace;
  out[9].jump = -2;
  // The path takes the position of the error's first token and the group that of its last, so the
  // compiler underlines the whole offending syntax.
  for (token& t : out) t.source = error.first;
  for (std::size_t i = out.size() - 3; i < out.size(); ++i) out[i].source = error.last;
  return out;
}

}  // namespace varlo
