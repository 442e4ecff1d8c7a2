// SizeWith: `SizeWith<Endian>`, the sum of the fields' sizes, an array as length times element size.
#include <cstdint>

#include "derives/derives.hpp"
#include "derives/grouped_sum.hpp"
#include "derives/impl_header.hpp"

namespace varlo {

namespace {

// rustc walks a sum recursively, some frames per term, and overflows its stack on one flat sum of
// a few thousand terms (bench/README.md): up to this many terms the sum stays flat, past it they go
// in groups of this many.
constexpr std::size_t flat_sum = 1000;

}  // namespace

expansion size_with(const model& m) {
  const auto array = prepare<"+ ($length * <$element>::size_with($context))">();
  const auto value = prepare<"+ <$type>::size_with($context)">();
  const auto reference = prepare<"&$expr">();
  const auto loose_reference = prepare<"&($expr)">();
  tokens terms;
  terms.reserve(m.fields.size() * (value.t.toks.size() + 4));
  // Where each term starts, for a sum too long to stay flat.
  const bool grouped = m.fields.size() > flat_sum;
  std::vector<std::uint32_t> starts;
  if (grouped) starts.reserve(m.fields.size());
  tokens context;
  for (const field_model& f : m.fields) {
    if (grouped) starts.push_back(static_cast<std::uint32_t>(terms.size()));
    // The method's context is a reference; a field's own expression is a value, in parentheses
    // where the "&" would otherwise take its first operand alone.
    context.clear();
    if (f.ctx && f.ctx->loose) {
      fill(context, loose_reference, hole<"expr">(f.ctx->toks));
    } else if (f.ctx) {
      fill(context, reference, hole<"expr">(f.ctx->toks));
    } else {
      append(context, m.ctx_ident);
    }
    if (f.shape.kind == type_kind::array) {
      if (auto stop = length_stop(f.length)) return std::move(*stop);
      const token length = make_usize(f.length.value, m.texts);
      fill(terms, array, hole<"length">(one(length)), hole<"element">(slice(m.in, f.shape.inner)),
           hole<"context">(context));
    } else {
      fill(terms, value, hole<"type">(slice(m.in, f.type)), hole<"context">(context));
    }
  }
  if (grouped) terms = sum_in_groups(std::move(terms), std::move(starts), flat_sum);
  return {filled<R"(
      impl $generics ::varlo::ctx::SizeWith<::varlo::Endian> for $name $args $where {
        #[inline]
        fn size_with(ctx: &::varlo::Endian) -> usize {
          0 $terms
        }
      })">(hole<"generics">(declared_generics(m)), hole<"name">(one(m.in[m.name])), hole<"args">(type_args(m)),
           hole<"where">(bounded_where(m, filled<"::varlo::ctx::SizeWith<::varlo::Endian>">())), hole<"terms">(terms)),
          std::nullopt};
}

}  // namespace varlo
