// IOwrite: `IntoCtx<Endian>` for `&Name` writing the fields in order and advancing by each one's
// in-memory size, and for `Name` by value.
#include "model/attr.hpp"
#include "derives/common.hpp"
#include "derives/generators.hpp"

namespace varlo {

namespace {

// What each type parameter must be for the fields to be written.
constexpr std::string_view into_ctx_bound = "::varlo::ctx::IntoCtx<::varlo::Endian> + ::std::marker::Copy";

constexpr std::string_view into_ctx_head = "#[inline] fn into_ctx(self, dst: &mut [u8], ctx: ::varlo::Endian)";

}  // namespace

expansion impl_into_ctx(const tokens& in, std::uint32_t name, field_list fields, const generics& g) {
  std::vector<tokens> writes;
  writes.reserve(fields.size());
  const token ctx_ident = make_ident("ctx");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const field& f = fields[i];
    const tokens accessor = field_accessor(in, f, i);
    const std::optional<context_expr> ctx = custom_ctx(in, f);
    const token_span context = context_or(ctx, ctx_ident);
    const type_shape shape = classify_type(in, f.type);
    builder write;
    if (shape.kind == type_kind::array) {
      put(write,
          "let size = ::varlo::export::mem::size_of::<$>(); for i in 0..self.$.len() { "
          "dst.cwrite_with(self.$[i], *offset, $); *offset += size; }",
          {slice(in, shape.inner), accessor, accessor, context});
    } else {
      put(write, "dst.cwrite_with(self.$, *offset, $); *offset += ::varlo::export::mem::size_of::<$>();",
          {accessor, context, slice(in, f.type)});
    }
    writes.push_back(std::move(write.out));
  }

  const token_span type_name = one(in[name]);
  const std::string lifetime = borrow_lifetime(in, g);
  builder b;
  const std::size_t declared = put_borrowed_head(b, in, name, g, lifetime, "::varlo::ctx::IntoCtx<::varlo::Endian>");
  put_bounded_where(b, in, g, into_ctx_bound);
  replace_self(b, declared, self_type(in, name, g));
  put(b, "{");
  put(b, into_ctx_head);
  put(b, "{ use ::varlo::Cwrite; let offset = &mut 0;");
  for (const tokens& write : writes) put(b, "$;", {write});
  put(b, "; } }");

  put(b, "impl");
  put_declared_generics(b, in, g);
  put(b, "::varlo::ctx::IntoCtx<::varlo::Endian> for $", {type_name});
  put_type_args(b, in, g);
  put_bounded_where(b, in, g, into_ctx_bound);
  put(b, "{");
  put(b, into_ctx_head);
  put(b, "{ (&self).into_ctx(dst, ctx) } }");
  return {std::move(b.out), std::nullopt};
}

}  // namespace varlo
