// IOread: `FromCtx<Endian>`, reading the fields in order and advancing by each one's in-memory size.
#include "derives/derives.hpp"
#include "derives/impl_header.hpp"

namespace varlo {

expansion impl_cread_struct(const model& m) {
  // The zero element's type comes from the binding's annotation: the path call names no type and no
  // method, so neither a trait of the module's own with `into` or `from` nor `#![no_implicit_prelude]`
  // touches it, in fewer tokens than naming the element type would take. The loop runs to the length
  // as read, as a `len()` call would find a trait of the module's own with a `len` for arrays first.
  const auto array = prepare<R"(
      $accessor: {
        let mut __varlo_tmp: $type =
            [::varlo::export::convert::From::from(0u8); $length];
        for __varlo_i in 0..$length {
          __varlo_tmp[__varlo_i] = __varlo_src.cread_with(*__varlo_offset, $context);
          *__varlo_offset += ::varlo::export::mem::size_of::<$element>();
        }
        __varlo_tmp
      },)">();
  const auto value = prepare<R"(
      $accessor: {
        let __varlo_res = __varlo_src.cread_with::<$type>(*__varlo_offset, $context);
        *__varlo_offset += ::varlo::export::mem::size_of::<$type>();
        __varlo_res
      },)">();
  tokens fields;
  fields.reserve(m.fields.size() * (value.t.toks.size() + 8));
  for (const field_model& f : m.fields) {
    const token_span context = context_of(m, f);
    const token_span type = slice(m.in, f.type);
    if (f.shape.kind == type_kind::array) {
      if (auto stop = length_stop(f.length)) return std::move(*stop);
      const token length = make_usize(f.length.value, m.texts);
      fill(fields, array, hole<"accessor">(one(f.accessor)), hole<"type">(type), hole<"length">(one(length)),
           hole<"context">(context), hole<"element">(slice(m.in, f.shape.inner)));
    } else {
      fill(fields, value, hole<"accessor">(one(f.accessor)), hole<"type">(type), hole<"context">(context));
    }
  }
  const tokens bound = filled<
      "::varlo::ctx::FromCtx<::varlo::Endian> + ::std::convert::From<u8> + "
      "::std::marker::Copy">();
  return {filled<R"(
      impl $generics ::varlo::ctx::FromCtx<::varlo::Endian> for $name $args $where {
        #[inline]
        fn from_ctx(__varlo_src: &[u8], ctx: ::varlo::Endian) -> Self {
          use ::varlo::Cread;
          let __varlo_offset = &mut 0;
          let __varlo_data = Self { $fields };
          __varlo_data
        }
      })">(hole<"generics">(declared_generics(m)), hole<"name">(one(m.in[m.name])), hole<"args">(type_args(m)),
           hole<"where">(bounded_where(m, bound, true)), hole<"fields">(fields)),
          std::nullopt};
}

}  // namespace varlo
