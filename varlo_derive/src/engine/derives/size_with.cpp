// SizeWith: `SizeWith<Endian>`, the sum of the fields' sizes, an array as length times element size.
#include "derives/derives.hpp"
#include "derives/pieces.hpp"

namespace varlo {

expansion size_with(const model& m) {
  tokens terms;
  for (const field_model& f : m.fields) {
    // The method's context is a reference; a field's own expression is a value.
    const tokens context = f.ctx ? filled("&$expr", {{"expr", f.ctx->toks}}) : m.ctx_ident;
    if (f.shape.kind == type_kind::array) {
      if (auto stop = length_stop(f.length, "SizeWith derive with bad array constexpr")) return stopped(*stop);
      const token length = make_usize(f.length.value);
      fill(terms, "+ ($length * <$element>::size_with($context))",
           {{"length", one(length)}, {"element", slice(m.in, f.shape.inner)}, {"context", context}});
    } else {
      fill(terms, "+ <$type>::size_with($context)", {{"type", slice(m.in, f.type)}, {"context", context}});
    }
  }
  return {filled(R"(
      impl $generics ::varlo::ctx::SizeWith<::varlo::Endian> for $name $args $where {
        #[inline]
        fn size_with(ctx: &::varlo::Endian) -> usize {
          0 $terms
        }
      })",
                 {{"generics", declared_generics(m)},
                  {"name", one(m.in[m.name])},
                  {"args", type_args(m)},
                  {"where", bounded_where(m, "::varlo::ctx::SizeWith<::varlo::Endian>")},
                  {"terms", terms}}),
          std::nullopt};
}

}  // namespace varlo
