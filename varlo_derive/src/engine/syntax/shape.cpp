#include <algorithm>

#include "syntax/cursor.hpp"

namespace varlo {

namespace {

// The close of the group opening at `r.begin` when that group is exactly the range `r`, else 0.
std::uint32_t whole_group(const tokens& in, range r) {
  const token& t = in[r.begin];
  if (t.kind != token_kind::open || t.jump <= 0) return 0;
  const std::uint64_t close = std::uint64_t(r.begin) + std::uint64_t(t.jump);
  if (close + 1 != r.end || in[close].kind != token_kind::close) return 0;
  return static_cast<std::uint32_t>(close);
}

}  // namespace

std::string_view unraw(std::string_view text) {
  return text.starts_with("r#") ? text.substr(2) : text;
}

std::string_view lifetime_name(const tokens& in, range r) {
  const cursor c{in, r.begin, std::min<std::uint32_t>(r.end, static_cast<std::uint32_t>(in.size())), {}};
  return peek_lifetime(c) ? unraw(in[through(c) + 1].text) : std::string_view{};
}

range strip_invisible(const tokens& in, range r) {
  while (!r.empty() && r.end <= in.size() && is_open(in[r.begin], delimiter::none)) {
    const std::uint32_t close = whole_group(in, r);
    if (close == 0) break;
    r = range{r.begin + 1, close};
  }
  return r;
}

type_shape classify_type(const tokens& in, range type) {
  type_shape out;
  if (type.empty() || type.end > in.size()) return out;
  const token& first = in[type.begin];
  if (is_punct(first, '&')) {
    // "&'a mut T": the lifetime and `mut` (a macro's lifetime in invisible groups) before the
    // referenced type; in "&&T" the second "&" starts it.
    out.kind = type_kind::reference;
    cursor c{in, type.begin + 1, type.end, {}};
    if (peek_lifetime(c)) bump(c, 2);
    eat_ident(c, "mut");
    out.inner = range{c.pos, type.end};
    return out;
  }
  const std::uint32_t close = whole_group(in, type);
  if (close == 0) return out;
  const range content{type.begin + 1, close};
  if (first.delim == delimiter::none) {
    out.kind = type_kind::group;
    out.inner = content;
  } else if (first.delim == delimiter::bracket) {
    out.kind = type_kind::slice;
    out.inner = content;
    for (std::uint32_t i = content.begin; i < close;) {
      const token& t = in[i];
      if (is_punct(t, ';')) {
        out.kind = type_kind::array;
        out.inner = range{content.begin, i};
        out.length = range{i + 1, close};
        break;
      }
      // A nested group is skipped whole; a jump that leaves this group is not followed.
      i += (t.kind == token_kind::open && t.jump > 0 && std::uint64_t(i) + t.jump < close) ? t.jump + 1 : 1;
    }
  }
  return out;
}

}  // namespace varlo
