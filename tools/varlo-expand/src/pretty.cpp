#include "pretty.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

#include "tokens/operators.hpp"
#include "tokens/printer.hpp"

namespace varlo {

namespace {

// Index of the next visible token at or after `i`, or `toks.size()`.
std::size_t next_visible(token_span toks, std::size_t i) {
  while (i < toks.size() && !is_visible(toks[i])) ++i;
  return i;
}

// How an operator wants to be spaced in the pretty layout; a binary one is spaced only after an
// operand ("a - b" against "-x", "&x").
enum class op_space : std::uint8_t { none, after, both, binary, angle_open, angle_close };

struct op_entry {
  std::string_view text;
  op_space space;
};

op_space spacing_of(std::string_view op) {
  if (op == "," || op == ";" || op == ":") return op_space::after;
  if (op == "<") return op_space::angle_open;
  if (op == ">") return op_space::angle_close;
  if (op == "-" || op == "*" || op == "&" || op == "|" || op == "&&") return op_space::binary;
  if (op == "::" || op == ".." || op == "..." || op == "..=") return op_space::none;
  if (op.size() > 1) return op_space::both;
  return std::string_view("=+/%^@").find(op[0]) != std::string_view::npos ? op_space::both : op_space::none;
}

// The first operator of a joint run, as the compiler splits it, but for "<<" and ">>", which in
// types are two angle brackets, and "<-", which the layout spaces as "<" and "-".
op_entry match_op(std::string_view run) {
  for (const operator_def& op : operators) {
    if (op.text == "<<" || op.text == ">>" || op.text == "<-") continue;
    if (run.starts_with(op.text)) return {op.text, spacing_of(op.text)};
  }
  return {run.substr(0, 1), spacing_of(run.substr(0, 1))};
}

bool is_spaced_keyword(const token& t) {
  constexpr std::string_view keywords[] = {"as",   "dyn", "else", "for",    "if",     "impl", "in",    "let",  "match",
                                           "move", "mut", "ref",  "return", "unsafe", "use",  "where", "while"};
  if (t.kind != token_kind::ident) return false;
  for (std::string_view k : keywords) {
    if (t.text == k) return true;
  }
  return false;
}

// What was printed last, as far as the space before the next token is concerned.
enum class left : std::uint8_t {
  start,         // line start or after an open delimiter: never a space
  word,          // identifier or literal
  keyword,       // "impl", "for", "mut", ...: a space even before "(", "[" and "::"
  lifetime,      // the name of a lifetime: a space before "[" as in "&'a [u8]"
  close,         // ")", "]", "}"
  glued,         // a joint punct inside an operator: nothing may separate it from the next
  quote,         // the "'" of a lifetime
  op_none,       // ".", "::", "!", "#", unary "&", "<", ...
  op_spaced,     // ",", ";", ":", "=", "->", binary operators: a space after
  angle_close,   // ">" of generic arguments: a space before a word only
  impl_generics  // ">" closing the parameters after "impl" or "for": a space before a path
};

// The pretty layout's state: line and indentation, what was printed last, and the open groups
// and angle brackets that decide where a "," or ";" ends a line.
struct layout {
  std::string out;
  unsigned level = 0;
  bool line_start = true;
  bool empty_brace = false;
  left last = left::start;
  left run_end = left::op_none;  // what the punct run being printed leaves behind
  struct group {
    delimiter delim;
    bool attribute;
    std::size_t angle_base;  // the group's first entry in `angles`
  };
  std::vector<group> groups;
  std::vector<bool> angles;  // open angle brackets, innermost last: whether they follow "impl"/"for"
};

std::size_t angle_base(const layout& l) {
  return l.groups.empty() ? 0 : l.groups.back().angle_base;
}

void newline(layout& l) {
  if (l.line_start) return;
  l.out += '\n';
  l.line_start = true;
}

void emit(layout& l, const token& t, bool space) {
  if (l.line_start) {
    l.out.append(4 * l.level, ' ');
    l.line_start = false;
  } else if (space) {
    l.out += ' ';
  }
  l.out += token_text(t);
}

bool is_operand(left x) {
  return x == left::word || x == left::lifetime || x == left::close;
}

// Splits the joint run of puncts from `i` into operators, keeps the angle brackets in step, and
// returns the spacing of the first; `run_end` receives what the last leaves behind.
op_space start_run(layout& l, token_span toks, std::size_t i, bool after_impl) {
  char run[16];
  std::size_t n = 0;
  for (std::size_t j = i; j < toks.size() && n < sizeof run && toks[j].kind == token_kind::punct; ++j) {
    if (toks[j].ch == '\'' && j > i) break;
    run[n++] = toks[j].ch;
    if (!toks[j].joint) break;
  }
  const std::string_view text(run, n);
  op_space first = op_space::none;
  for (std::size_t at = 0; at < text.size();) {
    const op_entry e = match_op(text.substr(at));
    op_space space = e.space;
    if (space == op_space::binary) space = at == 0 && is_operand(l.last) ? op_space::both : op_space::none;
    if (at == 0) first = space;
    left after = space == op_space::both || space == op_space::after ? left::op_spaced : left::op_none;
    if (space == op_space::angle_open) {
      l.angles.push_back(at == 0 && after_impl);
    } else if (space == op_space::angle_close) {
      after = left::angle_close;
      if (l.angles.size() > angle_base(l)) {
        if (l.angles.back()) after = left::impl_generics;
        l.angles.pop_back();
      }
    }
    l.run_end = after;
    at += e.text.size();
  }
  return first;
}

bool space_before_punct(const layout& l, op_space first, const token& t) {
  switch (l.last) {
    case left::start:
    case left::glued:
    case left::quote: return false;
    case left::op_spaced: return true;
    case left::impl_generics: return t.ch != ',' && t.ch != '>' && t.ch != ';';
    case left::keyword:
      return !(t.ch == '<' || t.ch == ',' || t.ch == ';' || t.ch == '.' || t.ch == '?' || (t.ch == ':' && !t.joint));
    default: return first == op_space::both;
  }
}

bool space_before_word(left last) {
  return last != left::start && last != left::glued && last != left::quote && last != left::op_none;
}

bool space_before_open(left last) {
  return last == left::keyword || last == left::lifetime || last == left::op_spaced || last == left::impl_generics;
}

// A "," ends a line in a brace group (struct literal fields), not in generics written inside it.
bool line_ends_at_comma(const layout& l) {
  return !l.groups.empty() && l.groups.back().delim == delimiter::brace && l.angles.size() == angle_base(l);
}

bool line_ends_at_semicolon(const layout& l) {
  return l.groups.empty() || l.groups.back().delim == delimiter::brace;
}

void pretty_punct(layout& l, token_span toks, std::size_t i, bool mandatory) {
  const token& t = toks[i];
  bool space = mandatory;
  if (l.last != left::glued) {
    const bool after_impl = l.last == left::keyword && t.ch == '<' && i > 0 &&
                            (is_ident(toks[i - 1], "impl") || is_ident(toks[i - 1], "for"));
    const left before = l.last;
    const op_space first = start_run(l, toks, i, after_impl);
    if (t.ch == '\'') {
      space = space || space_before_word(before);
    } else {
      space = space || space_before_punct(l, first, t);
    }
  }
  emit(l, t, space);
  const bool run_goes_on =
      t.joint && i + 1 < toks.size() && toks[i + 1].kind == token_kind::punct && toks[i + 1].ch != '\'';
  if (t.ch == '\'' && t.joint) {
    l.last = left::quote;
  } else if (run_goes_on) {
    l.last = left::glued;
  } else {
    l.last = l.run_end;
    if (t.ch == ',' && line_ends_at_comma(l)) newline(l);
    if (t.ch == ';' && line_ends_at_semicolon(l)) newline(l);
  }
}

void pretty_open(layout& l, token_span toks, std::size_t i, bool mandatory) {
  const token& t = toks[i];
  const bool space = t.delim == delimiter::brace ? l.last != left::start : mandatory || space_before_open(l.last);
  const bool attribute =
      t.delim == delimiter::bracket && i > 0 &&
      (is_punct(toks[i - 1], '#') || (i > 1 && is_punct(toks[i - 1], '!') && is_punct(toks[i - 2], '#')));
  emit(l, t, space);
  l.groups.push_back({t.delim, attribute, l.angles.size()});
  l.last = left::start;
  if (t.delim != delimiter::brace) return;
  ++l.level;
  const std::size_t next = next_visible(toks, i + 1);
  l.empty_brace = next < toks.size() && toks[next].kind == token_kind::close;
  if (!l.empty_brace) newline(l);
}

void pretty_close(layout& l, token_span toks, std::size_t i) {
  const token& t = toks[i];
  const bool attribute = !l.groups.empty() && l.groups.back().attribute;
  if (!l.groups.empty()) {
    l.angles.resize(l.groups.back().angle_base);
    l.groups.pop_back();
  }
  if (t.delim == delimiter::brace) {
    if (l.level > 0) --l.level;
    if (!l.empty_brace) newline(l);
  }
  l.empty_brace = false;
  emit(l, t, false);
  l.last = left::close;
  const std::size_t next = next_visible(toks, i + 1);
  if (next >= toks.size()) return;
  if (attribute && line_ends_at_semicolon(l)) newline(l);
  if (t.delim != delimiter::brace) return;
  const token& n = toks[next];
  const bool continues = n.kind == token_kind::close || is_ident(n, "else") ||
                         (n.kind == token_kind::punct && (n.ch == ',' || n.ch == ';' || n.ch == '.' || n.ch == '?'));
  if (continues) return;
  newline(l);
  if (l.groups.empty()) l.out += '\n';  // a blank line between items
}

}  // namespace

std::string print_pretty(token_span all) {
  // The layout looks at neighbours, which must be the printed ones; this tool-side printer can
  // afford the copy.
  tokens shown;
  shown.reserve(all.size());
  for (const token& t : all) {
    if (is_visible(t)) shown.push_back(t);
  }
  const token_span toks(shown);
  layout l;
  const token* prev = nullptr;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const token& t = toks[i];
    const bool mandatory = prev && needs_space(*prev, t, toks.subspan(i + 1));
    switch (t.kind) {
      case token_kind::ident:
      case token_kind::literal:
        emit(l, t, mandatory || space_before_word(l.last));
        l.last = l.last == left::quote ? left::lifetime : is_spaced_keyword(t) ? left::keyword : left::word;
        break;
      case token_kind::punct: pretty_punct(l, toks, i, mandatory); break;
      case token_kind::open: pretty_open(l, toks, i, mandatory); break;
      case token_kind::close: pretty_close(l, toks, i); break;
    }
    prev = &t;
  }
  return l.out;
}

}  // namespace varlo
