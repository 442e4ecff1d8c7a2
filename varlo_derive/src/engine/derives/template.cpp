#include "derives/template.hpp"

namespace varlo {

namespace {

// Builds the tokens of a template as the lexer finds them.
struct token_sink {
  template_tokens& out;

  void word(token_kind kind, std::string_view text) {
    token& t = out.toks.emplace_back();
    t.kind = kind;
    t.text = text;
  }
  void hole(std::string_view name) {
    // What fills the hole is not ours to fuse with.
    if (!out.toks.empty() && out.toks.back().kind == token_kind::punct) out.toks.back().joint = false;
    out.holes.push_back(static_cast<std::uint32_t>(out.toks.size()));
    word(token_kind::ident, name);
  }
  void lifetime(std::string_view name) {
    // A joint "'" and its name, one token to the compiler.
    token& t = out.toks.emplace_back();
    t.kind = token_kind::punct;
    t.ch = '\'';
    t.joint = true;
    word(token_kind::ident, name);
  }
  void open(delimiter d) {
    token& t = out.toks.emplace_back();
    t.kind = token_kind::open;
    t.delim = d;
  }
  void close(delimiter d) {
    token& t = out.toks.emplace_back();
    t.kind = token_kind::close;
    t.delim = d;
  }
  void punct(char c, bool joint) {
    token& t = out.toks.emplace_back();
    t.kind = token_kind::punct;
    t.ch = c;
    t.joint = joint;
  }
};

// Appends `t`, linking a close to its open through the stack of open groups (a template's groups
// are balanced and at most max_template_depth deep, as its compile-time check found).
void push_linked(tokens& out, std::size_t* open, unsigned& depth, const token& t) {
  out.push_back(t);
  if (t.kind == token_kind::open) {
    open[depth++] = out.size() - 1;
  } else if (t.kind == token_kind::close) {
    link_group(out, open[--depth]);
  }
}

}  // namespace

template_tokens lex_template(std::string_view text) {
  template_tokens out;
  // One allocation for the common case: a template has fewer tokens than characters.
  out.toks.reserve(text.size() / 2 + 4);
  token_sink sink{out};
  template_lexing::lex(text, sink);
  return out;
}

void fill_holes(tokens& out, const template_tokens& t, const std::uint8_t* arg, const token_span* args) {
  std::size_t open[max_template_depth];
  unsigned depth = 0;
  std::size_t next_hole = 0;
  for (std::size_t i = 0; i < t.toks.size(); ++i) {
    if (next_hole == t.holes.size() || t.holes[next_hole] != i) {
      push_linked(out, open, depth, t.toks[i]);
      continue;
    }
    // A copied group is linked already; only its end needs the joint rule.
    append_piece(out, args[arg[next_hole++]]);
  }
}

void fill_text(tokens& out, std::string_view text, const std::uint8_t* arg, const token_span* args) {
  fill_holes(out, lex_template(text), arg, args);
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
  std::vector<std::uint32_t> open;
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
      open.push_back(static_cast<std::uint32_t>(out.size() - 1));
    } else if (t.kind == token_kind::close && !open.empty()) {
      link_group(out, open.back());
      open.pop_back();
    }
  }
  return out;
}

token make_usize(std::uint64_t value, text_arena& texts) {
  token t;
  t.kind = token_kind::literal;
  t.text = texts.join({decimal(value).view(), "usize"});
  return t;
}

tokens make_lifetime(std::string_view lifetime) {
  tokens out(2);
  out[0].kind = token_kind::punct;
  out[0].ch = '\'';
  out[0].joint = true;
  out[1].kind = token_kind::ident;
  out[1].text = lifetime.substr(1);
  return out;
}

}  // namespace varlo
