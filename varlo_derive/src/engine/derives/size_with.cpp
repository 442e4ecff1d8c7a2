// SizeWith: `SizeWith<Endian>`, the sum of the fields' sizes, an array as length times element size.
#include "model/attr.hpp"
#include "derives/common.hpp"
#include "derives/generators.hpp"

namespace varlo {

expansion size_with(const tokens& in, std::uint32_t name, field_list fields, const generics& g) {
  std::vector<tokens> terms;
  terms.reserve(fields.size());
  const token ctx_ident = make_ident("ctx");
  for (const field& f : fields) {
    const std::optional<context_expr> ctx = custom_ctx(in, f);
    builder size_ctx;
    if (ctx) {
      put(size_ctx, "&$", {ctx->toks});
    } else {
      put(size_ctx, one(ctx_ident));
    }
    const type_shape shape = classify_type(in, f.type);
    builder term;
    if (shape.kind == type_kind::array) {
      const array_length length = literal_length(in, shape.length, "SizeWith derive with bad array constexpr");
      if (length.stop) return stopped(*length.stop);
      put(term, "($ * <$>::size_with($))", {one(make_usize(length.value)), slice(in, shape.inner), size_ctx.out});
    } else {
      put(term, "<$>::size_with($)", {slice(in, f.type), size_ctx.out});
    }
    terms.push_back(std::move(term.out));
  }

  builder b;
  put(b, "impl");
  put_declared_generics(b, in, g);
  put(b, "::varlo::ctx::SizeWith<::varlo::Endian> for $", {one(in[name])});
  put_type_args(b, in, g);
  put_bounded_where(b, in, g, "::varlo::ctx::SizeWith<::varlo::Endian>");
  put(b, "{ #[inline] fn size_with(ctx: &::varlo::Endian) -> usize { 0");
  for (const tokens& term : terms) put(b, "+ $", {term});
  put(b, "} }");
  return {std::move(b.out), std::nullopt};
}

}  // namespace varlo
