// IOwrite: `IntoCtx<Endian>` for `&Name` writing the fields in order and advancing by each one's
// in-memory size, and for `Name` by value.
#include "derives/derives.hpp"
#include "derives/pieces.hpp"

namespace varlo {

namespace {

// What each type parameter must be for the fields to be written.
constexpr std::string_view into_ctx_bound = "::varlo::ctx::IntoCtx<::varlo::Endian> + ::std::marker::Copy";

constexpr std::string_view into_ctx_head = "#[inline] fn into_ctx(self, __varlo_dst: &mut [u8], ctx: ::varlo::Endian)";

}  // namespace

expansion impl_into_ctx(const model& m) {
  // Each statement ends in ";", the array's loop too.
  const template_tokens array = prepare(R"(
      let __varlo_size = ::varlo::export::mem::size_of::<$element>();
      for __varlo_i in 0..self.$accessor.len() {
        __varlo_dst.cwrite_with(self.$accessor[__varlo_i], *__varlo_offset, $context);
        *__varlo_offset += __varlo_size;
      } ;)");
  const template_tokens value = prepare(R"(
      __varlo_dst.cwrite_with(self.$accessor, *__varlo_offset, $context);
      *__varlo_offset += ::varlo::export::mem::size_of::<$type>(); ;)");
  tokens writes;
  writes.reserve(m.fields.size() * (value.toks.size() + 8));
  for (const field_model& f : m.fields) {
    const token_span context = context_of(m, f);
    if (f.shape.kind == type_kind::array) {
      fill(writes, array, {{"element", slice(m.in, f.shape.inner)}, {"accessor", f.accessor}, {"context", context}});
    } else {
      fill(writes, value, {{"accessor", f.accessor}, {"context", context}, {"type", slice(m.in, f.type)}});
    }
  }

  const std::string lifetime = borrow_lifetime(m);
  const tokens head = filled(into_ctx_head);
  const tokens args = type_args(m);
  const tokens where = bounded_where(m, into_ctx_bound);
  // In the borrowed item `Self` is the reference, so the declaration's `Self` becomes the struct.
  const tokens self = self_type(m);
  tokens items = filled(R"(
      impl<$lifetime, $params> ::varlo::ctx::IntoCtx<::varlo::Endian> for &$lifetime $name $args $where {
        $head {
          use ::varlo::Cwrite;
          let __varlo_offset = &mut 0;
          $writes;
        }
      })",
                        {{"lifetime", filled(lifetime)},
                         {"params", replace_self(declared_params(m), self)},
                         {"name", one(m.in[m.name])},
                         {"args", args},
                         {"where", replace_self(where, self)},
                         {"head", head},
                         {"writes", writes}});
  fill(items, R"(
      impl $generics ::varlo::ctx::IntoCtx<::varlo::Endian> for $name $args $where {
        $head {
          (&self).into_ctx(__varlo_dst, ctx)
        }
      })",
       {{"generics", declared_generics(m)},
        {"name", one(m.in[m.name])},
        {"args", args},
        {"where", where},
        {"head", head}});
  return {std::move(items), std::nullopt};
}

}  // namespace varlo
