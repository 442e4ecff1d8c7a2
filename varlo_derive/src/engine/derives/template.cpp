#include "derives/template.hpp"

#include <vector>

#include "tokens/lexer.hpp"

namespace varlo {

namespace {

// Appends `t`, linking a close to its open through the stack of open groups.
void push(tokens& out, std::vector<std::size_t>& open, token t) {
  if (t.kind == token_kind::open) {
    open.push_back(out.size());
  } else if (t.kind == token_kind::close && !open.empty()) {
    const std::size_t at = open.back();
    open.pop_back();
    const auto distance = static_cast<std::int32_t>(out.size() - at);
    out[at].jump = distance;
    t.jump = -distance;
  }
  out.push_back(std::move(t));
}

}  // namespace

void append_piece(tokens& out, token_span piece) {
  append(out, piece);
  // A copied punct may have been joint with whatever followed it in the declaration; here it is
  // followed by tokens of ours, so it must not fuse with them into another operator.
  if (!piece.empty() && out.back().kind == token_kind::punct) out.back().joint = false;
}

void fill(tokens& out, std::string_view text, std::initializer_list<hole> holes) {
  tokens run;
  // One allocation for the common case: a template has fewer tokens than characters.
  run.reserve(text.size() / 2 + 4);
  lex_error error;
  if (!lex(text, run, error)) {
    throw template_fault("template does not lex (" + error.message + "): " + std::string(text));
  }
  if (holes.size() > 64) throw template_fault("template with more than 64 holes: " + std::string(text));
  std::uint64_t used = 0;
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < run.size(); ++i) {
    token& t = run[i];
    if (is_punct(t, '$')) {
      if (i + 1 == run.size() || run[i + 1].kind != token_kind::ident) {
        throw template_fault("template has a `$` without a hole name: " + std::string(text));
      }
      const std::string& name = run[++i].text;
      std::size_t k = 0;
      for (const hole& h : holes) {
        if (h.name == name) break;
        ++k;
      }
      if (k == holes.size())
        throw template_fault("template hole `$" + name + "` has no argument: " + std::string(text));
      used |= std::uint64_t(1) << k;
      const token_span piece = holes.begin()[k].toks;
      // A copied group is linked already; only its end needs the joint rule.
      for (const token& p : piece) out.push_back(p);
      if (!piece.empty() && out.back().kind == token_kind::punct) out.back().joint = false;
      continue;
    }
    t.source = call_site;
    t.jump = 0;
    if (t.kind == token_kind::punct && i + 1 < run.size() && is_punct(run[i + 1], '$')) t.joint = false;
    push(out, open, std::move(t));
  }
  for (std::size_t k = 0; k < holes.size(); ++k) {
    if ((used >> k & 1) == 0) {
      throw template_fault("template argument `" + std::string(holes.begin()[k].name) +
                           "` has no hole: " + std::string(text));
    }
  }
}

tokens filled(std::string_view text, std::initializer_list<hole> holes) {
  tokens out;
  fill(out, text, holes);
  return out;
}

tokens replace_self(token_span piece, token_span with) {
  tokens out;
  out.reserve(piece.size());
  std::vector<std::size_t> open;
  for (const token& t : piece) {
    if (!is_ident(t, "Self")) {
      push(out, open, t);
      continue;
    }
    for (const token& w : with) push(out, open, w);
    if (!with.empty() && out.back().kind == token_kind::punct) out.back().joint = false;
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
