#include "derives/template.hpp"

namespace varlo {

namespace {

[[noreturn]] void fault(std::string_view what, std::string_view text) {
  throw template_fault(std::string(what) + ": " + std::string(text));
}

bool is_word_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool is_word_char(char c) {
  return is_word_start(c) || is_digit(c);
}

bool is_space(char c) {
  return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// Appends a token of `kind` with the text `text[begin, end)`.
void push_word(tokens& out, token_kind kind, std::string_view text, std::size_t begin, std::size_t end) {
  token& t = out.emplace_back();
  t.kind = kind;
  t.text.assign(text.substr(begin, end - begin));
}

// Appends `t`, linking a close to its open through the stack of open groups (a template's groups
// are checked balanced and at most max_template_depth deep when it is prepared).
void push_linked(tokens& out, std::size_t* open, unsigned& depth, const token& t) {
  out.push_back(t);
  token& pushed = out.back();
  if (t.kind == token_kind::open) {
    open[depth++] = out.size() - 1;
  } else if (t.kind == token_kind::close) {
    const std::size_t at = open[--depth];
    const auto distance = static_cast<std::int32_t>(out.size() - 1 - at);
    out[at].jump = distance;
    pushed.jump = -distance;
  }
}

}  // namespace

template_tokens prepare(std::string_view text) {
  template_tokens out;
  out.text = text;
  // One allocation for the common case: a template has fewer tokens than characters.
  out.toks.reserve(text.size() / 2 + 4);
  unsigned depth = 0;
  delimiter open[max_template_depth];
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const std::size_t start = i;
    if (is_space(c)) {
      ++i;
    } else if (is_word_start(c)) {
      while (i < text.size() && is_word_char(text[i])) ++i;
      push_word(out.toks, token_kind::ident, text, start, i);
    } else if (is_digit(c)) {
      // An integer with its suffix ("0u8", "16usize"); a "." after it is a punct of its own.
      while (i < text.size() && is_word_char(text[i])) ++i;
      push_word(out.toks, token_kind::literal, text, start, i);
    } else if (c == '$') {
      ++i;
      if (i == text.size() || !is_word_start(text[i])) fault("template has a `$` without a hole name", text);
      while (i < text.size() && is_word_char(text[i])) ++i;
      if (!out.toks.empty() && out.toks.back().kind == token_kind::punct) out.toks.back().joint = false;
      out.holes.push_back(static_cast<std::uint32_t>(out.toks.size()));
      push_word(out.toks, token_kind::ident, text, start + 1, i);
    } else if (c == '\'') {
      // A lifetime: a joint "'" and its name, one token to the compiler.
      ++i;
      if (i == text.size() || !is_word_start(text[i])) fault("template has a `'` without a lifetime name", text);
      token& t = out.toks.emplace_back();
      t.kind = token_kind::punct;
      t.ch = '\'';
      t.joint = true;
      const std::size_t name = i;
      while (i < text.size() && is_word_char(text[i])) ++i;
      push_word(out.toks, token_kind::ident, text, name, i);
    } else if (c == '(' || c == '[' || c == '{') {
      if (depth == max_template_depth) fault("template nests too deep", text);
      token& t = out.toks.emplace_back();
      t.kind = token_kind::open;
      t.delim = c == '(' ? delimiter::paren : c == '[' ? delimiter::bracket : delimiter::brace;
      open[depth++] = t.delim;
      ++i;
    } else if (c == ')' || c == ']' || c == '}') {
      const delimiter d = c == ')' ? delimiter::paren : c == ']' ? delimiter::bracket : delimiter::brace;
      if (depth == 0 || open[depth - 1] != d) fault("template does not lex (unbalanced delimiters)", text);
      --depth;
      token& t = out.toks.emplace_back();
      t.kind = token_kind::close;
      t.delim = d;
      ++i;
    } else if (is_punct_char(c) && !(c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*'))) {
      ++i;
      // Joint as the compiler has it: another punct follows at once, other than a lifetime's "'".
      const char next = i < text.size() ? text[i] : ' ';
      token& t = out.toks.emplace_back();
      t.kind = token_kind::punct;
      t.ch = c;
      t.joint = next != '\'' && is_punct_char(next);
    } else {
      fault("template does not lex (only words, integers, puncts and delimiters)", text);
    }
  }
  if (depth != 0) fault("template does not lex (unclosed delimiter)", text);
  return out;
}

void fill(tokens& out, const template_tokens& t, std::initializer_list<hole> holes) {
  if (holes.size() > 64) fault("template with more than 64 holes", t.text);
  std::uint64_t used = 0;
  std::size_t open[max_template_depth];
  unsigned depth = 0;
  std::size_t next_hole = 0;
  for (std::size_t i = 0; i < t.toks.size(); ++i) {
    if (next_hole == t.holes.size() || t.holes[next_hole] != i) {
      push_linked(out, open, depth, t.toks[i]);
      continue;
    }
    ++next_hole;
    const std::string& name = t.toks[i].text;
    std::size_t k = 0;
    for (const hole& h : holes) {
      if (h.name == name) break;
      ++k;
    }
    if (k == holes.size()) fault("template hole `$" + name + "` has no argument", t.text);
    used |= std::uint64_t(1) << k;
    // A copied group is linked already; only its end needs the joint rule.
    append_piece(out, holes.begin()[k].toks);
  }
  for (std::size_t k = 0; k < holes.size(); ++k) {
    if ((used >> k & 1) == 0) {
      fault("template argument `" + std::string(holes.begin()[k].name) + "` has no hole", t.text);
    }
  }
}

void fill(tokens& out, std::string_view text, std::initializer_list<hole> holes) {
  fill(out, prepare(text), holes);
}

tokens filled(std::string_view text, std::initializer_list<hole> holes) {
  tokens out;
  fill(out, text, holes);
  return out;
}

void append_piece(tokens& out, token_span piece) {
  append(out, piece);
  // A copied punct may have been joint with whatever followed it in the declaration; here it is
  // followed by tokens of ours, so it must not fuse with them into another operator.
  if (!piece.empty() && out.back().kind == token_kind::punct) out.back().joint = false;
}

tokens replace_self(token_span piece, token_span with) {
  tokens out;
  out.reserve(piece.size());
  std::vector<std::size_t> open;
  for (const token& t : piece) {
    if (!is_ident(t, "Self")) {
      out.push_back(t);
    } else {
      for (const token& w : with) out.push_back(w);
      if (!with.empty() && out.back().kind == token_kind::punct) out.back().joint = false;
      continue;
    }
    // Groups of `piece` around a `Self` grow by what replaces it, so their jumps are made again.
    if (t.kind == token_kind::open) {
      open.push_back(out.size() - 1);
    } else if (t.kind == token_kind::close && !open.empty()) {
      const std::size_t at = open.back();
      open.pop_back();
      const auto distance = static_cast<std::int32_t>(out.size() - 1 - at);
      out[at].jump = distance;
      out.back().jump = -distance;
    }
  }
  return out;
}

token make_usize(std::uint64_t value) {
  token t;
  t.kind = token_kind::literal;
  t.text = std::to_string(value) + "usize";
  return t;
}

}  // namespace varlo
