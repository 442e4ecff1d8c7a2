#include "model/model.hpp"

#include "model/packed.hpp"

namespace varlo {

namespace {

token make_accessor(std::size_t position, text_arena& texts) {
  token t;
  t.kind = token_kind::literal;
  t.text = texts.join({decimal(position).view()});
  return t;
}

array_length length_of(const tokens& in, const type_shape& shape, text_arena& texts) {
  array_length out;
  if (shape.kind != type_kind::array) return out;
  const range length = shape.length;
  if (length.size() != 1) return out;
  syntax_error error;
  out.literal = integer_literal_value(in[length.begin], length.begin, out.value, error);
  // An integer literal that does not fit gives the reader's error; any other token is no literal.
  if (!out.literal && is_integer_literal(in[length.begin])) out.reader_error = unwrap_message(error, texts);
  return out;
}

field_model model_field(const tokens& in, const field& f, std::size_t position, text_arena& texts) {
  field_model out;
  out.syntax = &f;
  out.accessor = f.name ? in[*f.name] : make_accessor(position, texts);
  out.ctx = custom_ctx(in, f, texts);
  out.type = f.type;
  out.shape = classify_type(in, f.type);
  out.length = length_of(in, out.shape, texts);
  out.bare_type = strip_invisible(in, f.type);
  // Most types come without a macro's groups, and then the two readings are one.
  if (out.bare_type.begin == f.type.begin) {
    out.bare_shape = out.shape;
    out.bare_length = out.length;
  } else {
    out.bare_shape = classify_type(in, out.bare_type);
    out.bare_length = length_of(in, out.bare_shape, texts);
  }
  out.slice_reference =
      out.bare_shape.kind == type_kind::reference && classify_type(in, out.bare_shape.inner).kind == type_kind::slice;
  return out;
}

// The name of the lifetime the declaration writes at token `i` ("'" and an identifier), or empty.
std::string_view lifetime_at(const tokens& in, std::size_t i) {
  const auto at = static_cast<std::uint32_t>(i);
  return lifetime_name(in, range{at, at + 2});
}

// The n in `name` when it is fresh_lifetime's candidate n for `base` (`base` for 0, else `base`
// and n in decimal) and n <= `most`, else a number past `most`.
std::size_t candidate_number(std::string_view name, std::string_view base, std::size_t most) {
  if (!name.starts_with(base)) return most + 1;
  const std::string_view digits = name.substr(base.size());
  // Candidates carry no leading zero, so for base "x" neither `x0` nor `x01` can collide with one.
  if (!digits.empty() && digits[0] == '0') return most + 1;
  std::size_t n = 0;
  for (const char c : digits) {
    // Stopping once n passes `most` keeps a long run of digits from overflowing.
    if (!is_digit(c) || n > most) return most + 1;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

}  // namespace

model build_model(const tokens& in, const derive_input& d, text_arena& texts) {
  model m{in, texts, d.name, d.gen, d.kind, {}, {}};
  m.fields.reserve(d.fields.size());
  for (std::size_t i = 0; i < d.fields.size(); ++i) m.fields.push_back(model_field(in, d.fields[i], i, texts));
  token ctx;
  ctx.kind = token_kind::ident;
  ctx.text = "ctx";
  m.ctx_ident.push_back(ctx);
  m.packed = is_packed(in, d);
  return m;
}

bool has_type_params(const generics& g) {
  for (const generic_param& p : g.params) {
    if (p.kind == param_kind::type) return true;
  }
  return false;
}

// Looks only at the generic parameters, unlike fresh_lifetime, which also counts lifetimes used
// elsewhere.
bool declares_lifetime(const model& m, std::string_view name) {
  for (const generic_param& p : m.gen.params) {
    if (p.kind == param_kind::lifetime && lifetime_name(m.in, p.name) == name) return true;
  }
  return false;
}

std::string_view fresh_lifetime(const model& m, std::string_view base) {
  // Of the first count + 1 candidates, for the count of lifetimes written anywhere in the
  // declaration, one is free: a second pass marks those taken.
  std::size_t count = 0;
  for (std::size_t i = 0; i < m.in.size(); ++i) count += !lifetime_at(m.in, i).empty();
  std::vector<std::uint8_t> taken(count + 1, 0);
  for (std::size_t i = 0; i < m.in.size(); ++i) {
    const std::string_view name = lifetime_at(m.in, i);
    if (name.empty()) continue;
    const std::size_t n = candidate_number(name, base, count);
    if (n <= count) taken[n] = 1;
  }
  std::size_t n = 0;
  while (taken[n]) ++n;
  return n == 0 ? m.texts.join({"'", base}) : m.texts.join({"'", base, decimal(n).view()});
}

std::string_view unwrap_message(const syntax_error& error, text_arena& texts) {
  return texts.join({"called `Result::unwrap()` on an `Err` value: ", error.message});
}

}  // namespace varlo
