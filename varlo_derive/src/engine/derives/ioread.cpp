// IOread: `FromCtx<Endian>`, reading the fields in order and advancing by each one's in-memory size.
#include "model/attr.hpp"
#include "derives/common.hpp"
#include "derives/generators.hpp"

namespace varlo {

expansion impl_cread_struct(const tokens& in, std::uint32_t name, field_list fields, const generics& g) {
  std::vector<tokens> inits;
  inits.reserve(fields.size());
  const token ctx_ident = make_ident("ctx");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const field& f = fields[i];
    const tokens accessor = field_accessor(in, f, i);
    const std::optional<context_expr> ctx = custom_ctx(in, f);
    const token_span context = context_or(ctx, ctx_ident);
    const token_span type = slice(in, f.type);
    const type_shape shape = classify_type(in, f.type);
    builder init;
    if (shape.kind == type_kind::array) {
      const array_length length = literal_length(in, shape.length, "IOread derive with bad array constexpr");
      if (length.stop) return stopped(*length.stop);
      put(init,
          "$: { let mut __tmp: $ = [0u8.into(); $]; for i in 0..__tmp.len() { "
          "__tmp[i] = src.cread_with(*offset, $); *offset += ::varlo::export::mem::size_of::<$>(); } __tmp }",
          {accessor, type, one(make_usize(length.value)), context, slice(in, shape.inner)});
    } else {
      put(init,
          "$: { let res = src.cread_with::<$>(*offset, $); "
          "*offset += ::varlo::export::mem::size_of::<$>(); res }",
          {accessor, type, context, type});
    }
    inits.push_back(std::move(init.out));
  }

  builder b;
  put(b, "impl");
  put_declared_generics(b, in, g);
  put(b, "::varlo::ctx::FromCtx<::varlo::Endian> for $", {one(in[name])});
  put_type_args(b, in, g);
  put_bounded_where(b, in, g, "::varlo::ctx::FromCtx<::varlo::Endian> + ::std::convert::From<u8> + ::std::marker::Copy",
                    true);
  put(b,
      "{ #[inline] fn from_ctx(src: &[u8], ctx: ::varlo::Endian) -> Self { "
      "use ::varlo::Cread; let offset = &mut 0; let data = Self {");
  for (const tokens& init : inits) put(b, "$,", {init});
  put(b, "}; data } }");
  return {std::move(b.out), std::nullopt};
}

}  // namespace varlo
