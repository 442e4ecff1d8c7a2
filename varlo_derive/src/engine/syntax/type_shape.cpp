// A field type's outer shape, for the generators that treat arrays, slices and references apart.
#include "syntax/cursor.hpp"

namespace varlo {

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
  if (first.kind != token_kind::open) return out;
  const range content = invisible_content(in, type);
  if (content.begin != type.begin) return type_shape{type_kind::group, content, {}};
  if (!is_open(first, delimiter::bracket) || !is_whole_group(in, type.begin, type.end)) return out;
  const std::uint32_t close = type.end - 1;
  out = type_shape{type_kind::slice, range{type.begin + 1, close}, {}};
  for (std::uint32_t i = out.inner.begin; i < close; i = after_group(in, i)) {
    if (is_punct(in[i], ';')) return type_shape{type_kind::array, range{out.inner.begin, i}, range{i + 1, close}};
  }
  return out;
}

}  // namespace varlo
