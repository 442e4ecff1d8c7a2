#include <algorithm>

#include "syntax/internal.hpp"

namespace varlo {

namespace {

// The close of the group opening at `open` when that group is exactly the range `r`, else 0.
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
  std::uint32_t i = r.begin;
  const std::uint32_t end = std::min<std::uint32_t>(r.end, static_cast<std::uint32_t>(in.size()));
  while (i < end && is_open(in[i], delimiter::none)) ++i;
  if (i + 1 >= end || !is_punct(in[i], '\'') || in[i + 1].kind != token_kind::ident) return {};
  return unraw(in[i + 1].text);
}

type_shape classify_type(const tokens& in, range type) {
  type_shape out;
  if (type.empty() || type.end > in.size()) return out;
  const token& first = in[type.begin];
  if (is_punct(first, '&')) {
    out.kind = type_kind::reference;
    std::uint32_t i = type.begin + 1;
    // In "&&T" the second "&" starts the referenced type, itself a reference.
    if (i < type.end && !is_punct(in[i], '&')) {
      i += lifetime_length(in, i, type.end);
      if (i < type.end && is_ident(in[i], "mut")) ++i;
    }
    out.inner = range{i, type.end};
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
