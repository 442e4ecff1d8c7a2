// What the model asks of a located piece: a type's shape, a name, an integer literal's value.
#include <limits>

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

constexpr std::string_view integer_suffixes[] = {"u8", "u16", "u32", "u64", "u128", "usize",
                                                 "i8", "i16", "i32", "i64", "i128", "isize"};

// The value of a hex digit or less, or -1.
int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The radix and the digits (separators included) of an integer literal; false for any other
// literal, such as a float ("1.0", "1e3", "1f32") or a prefix without digits ("0x").
bool split_integer(std::string_view text, unsigned& radix, std::string_view& digits) {
  radix = 10;
  std::size_t begin = 0;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    radix = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    begin = 2;
  } else if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  std::size_t end = begin;
  bool any = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '_') continue;
    const int v = digit_value(c);
    // A decimal literal's letters start its suffix or make it a float.
    if (v < 0 || (radix == 10 && v >= 10)) break;
    if (v >= static_cast<int>(radix)) return false;
    any = true;
  }
  digits = text.substr(begin, end - begin);
  const std::string_view suffix = text.substr(end);
  if (!any) return false;
  if (suffix.empty()) return true;
  for (const std::string_view known : integer_suffixes) {
    if (suffix == known) return true;
  }
  return false;
}

}  // namespace

std::string_view unraw(std::string_view text) {
  return text.starts_with("r#") ? text.substr(2) : text;
}

std::string_view lifetime_name(const tokens& in, range r) {
  const auto size = static_cast<std::uint32_t>(in.size());
  const cursor c{in, r.begin, r.end < size ? r.end : size, {}};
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
  if (close == 0 || (first.delim != delimiter::none && first.delim != delimiter::bracket)) return out;
  out.kind = first.delim == delimiter::none ? type_kind::group : type_kind::slice;
  out.inner = range{type.begin + 1, close};
  for (std::uint32_t i = out.inner.begin; out.kind == type_kind::slice && i < close;) {
    const token& t = in[i];
    if (is_punct(t, ';')) {
      out = type_shape{type_kind::array, range{out.inner.begin, i}, range{i + 1, close}};
      break;
    }
    // A nested group is skipped whole; a jump that leaves this group is not followed.
    i += (t.kind == token_kind::open && t.jump > 0 && std::uint64_t(i) + t.jump < close) ? t.jump + 1 : 1;
  }
  return out;
}

bool is_integer_literal(const token& t) {
  unsigned radix = 0;
  std::string_view digits;
  return t.kind == token_kind::literal && split_integer(t.text, radix, digits);
}

bool integer_literal_value(const token& t, std::uint32_t index, std::uint64_t& value, syntax_error& error) {
  unsigned radix = 0;
  std::string_view digits;
  if (t.kind != token_kind::literal || !split_integer(t.text, radix, digits)) {
    error = syntax_error{index, index, "expected integer literal"};
    return false;
  }
  std::uint64_t v = 0;
  for (const char c : digits) {
    if (c == '_') continue;
    const auto d = static_cast<std::uint64_t>(digit_value(c));
    if (v > (std::numeric_limits<std::uint64_t>::max() - d) / radix) {
      error = syntax_error{index, index, "integer literal is too large for usize"};
      return false;
    }
    v = v * radix + d;
  }
  value = v;
  return true;
}

}  // namespace varlo
