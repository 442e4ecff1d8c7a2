#include "model/model.hpp"

#include <algorithm>

#include "model/packed.hpp"

namespace varlo {

namespace {

token make_accessor(std::size_t position, text_arena& texts) {
  token t;
  t.kind = token_kind::literal;
  t.text = texts.join({decimal(position).view()});
  return t;
}

array_length length_of(const tokens& in, const type_shape& shape) {
  array_length out;
  if (shape.kind != type_kind::array) return out;
  const range length = shape.length;
  if (length.size() != 1 || !is_integer_literal(in[length.begin])) return out;
  out.literal = true;
  syntax_error error;
  if (!integer_literal_value(in[length.begin], length.begin, out.value, error)) {
    out.literal = false;
    out.reader_error = unwrap_message(error);
  }
  return out;
}

field_model model_field(const tokens& in, const field& f, std::size_t position, text_arena& texts) {
  field_model out;
  out.syntax = &f;
  out.accessor = f.name ? in[*f.name] : make_accessor(position, texts);
  out.ctx = custom_ctx(in, f, texts);
  out.type = f.type;
  out.shape = classify_type(in, f.type);
  out.length = length_of(in, out.shape);
  out.bare_type = strip_invisible(in, f.type);
  out.bare_shape = classify_type(in, out.bare_type);
  out.bare_length = length_of(in, out.bare_shape);
  out.slice_reference =
      out.bare_shape.kind == type_kind::reference && classify_type(in, out.bare_shape.inner).kind == type_kind::slice;
  return out;
}

// The names of all lifetimes the declaration writes, sorted and unique, so a fresh name is found
// without rescanning the tokens per candidate.
std::vector<std::string_view> lifetime_names(const tokens& in) {
  std::vector<std::string_view> names;
  for (std::size_t i = 0; i + 1 < in.size(); ++i) {
    if (is_punct(in[i], '\'') && in[i].joint && in[i + 1].kind == token_kind::ident)
      names.push_back(unraw(in[i + 1].text));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace

model build_model(const tokens& in, const derive_input& d, text_arena& texts) {
  model m{in, texts, d.name, d.gen, d.kind, {}, lifetime_names(in), {}};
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
  return std::any_of(g.params.begin(), g.params.end(),
                     [](const generic_param& p) { return p.kind == param_kind::type; });
}

bool declares_lifetime(const model& m, std::string_view name) {
  return std::any_of(m.gen.params.begin(), m.gen.params.end(), [&](const generic_param& p) {
    return p.kind == param_kind::lifetime && lifetime_name(m.in, p.name) == name;
  });
}

std::string_view fresh_lifetime(const model& m, std::string_view base) {
  const auto used = [&](std::string_view name) {
    return std::binary_search(m.lifetimes.begin(), m.lifetimes.end(), name);
  };
  std::string name(base);
  for (std::size_t n = 1; used(name); ++n) name = std::string(base) + std::to_string(n);
  return m.texts.join({"'", name});
}

std::string unwrap_message(const syntax_error& error) {
  return "called `Result::unwrap()` on an `Err` value: " + error.message;
}

}  // namespace varlo
