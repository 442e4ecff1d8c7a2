#include "derives/builder.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "tokens/lexer.hpp"

namespace varlo {

namespace {

void push(builder& b, token t) {
  if (t.kind == token_kind::open) {
    b.open.push_back(static_cast<std::uint32_t>(b.out.size()));
  } else if (t.kind == token_kind::close && !b.open.empty()) {
    const std::uint32_t at = b.open.back();
    b.open.pop_back();
    const auto distance = static_cast<std::int32_t>(b.out.size() - at);
    b.out[at].jump = distance;
    t.jump = -distance;
  }
  b.out.push_back(std::move(t));
}

}  // namespace

void put(builder& b, token_span piece) {
  append(b.out, piece);
  // A copied punct may have been joint with whatever followed it in the declaration; here it is
  // followed by tokens of ours, so it must not fuse with them into another operator.
  if (!piece.empty() && b.out.back().kind == token_kind::punct) b.out.back().joint = false;
}

void put(builder& b, std::string_view run, std::initializer_list<token_span> holes) {
  b.scratch.clear();
  lex_error error;
  // Runs are the generators' own text, so one that does not lex is a bug in a generator; the C
  // entry point turns the exception into an internal-error stop.
  if (!lex(run, b.scratch, error, false)) throw std::logic_error("generator text does not lex: " + std::string(run));
  const token_span* hole = holes.begin();
  for (std::size_t i = 0; i < b.scratch.size(); ++i) {
    token& t = b.scratch[i];
    if (is_punct(t, '$')) {
      if (hole != holes.end()) put(b, *hole++);
      continue;
    }
    t.source = call_site;
    t.jump = 0;
    if (t.kind == token_kind::punct && i + 1 < b.scratch.size() && is_punct(b.scratch[i + 1], '$')) {
      t.joint = false;
    }
    push(b, std::move(t));
  }
}

void replace_self(builder& b, std::size_t from, token_span with) {
  const auto tail_begin = b.out.begin() + static_cast<std::ptrdiff_t>(from);
  if (std::none_of(tail_begin, b.out.end(), [](const token& t) { return is_ident(t, "Self"); })) return;
  tokens tail(std::make_move_iterator(tail_begin), std::make_move_iterator(b.out.end()));
  b.out.resize(from);
  for (token& t : tail) {
    if (!is_ident(t, "Self")) {
      push(b, std::move(t));
      continue;
    }
    for (const token& w : with) push(b, w);
    if (!with.empty() && b.out.back().kind == token_kind::punct) b.out.back().joint = false;
  }
}

token make_ident(std::string_view name) {
  token t;
  t.kind = token_kind::ident;
  t.text = name;
  return t;
}

token make_literal(std::string text) {
  token t;
  t.kind = token_kind::literal;
  t.text = std::move(text);
  return t;
}

token make_usize(std::uint64_t value) {
  return make_literal(std::to_string(value) + "usize");
}

token make_unsuffixed(std::uint64_t value) {
  return make_literal(std::to_string(value));
}

}  // namespace varlo
