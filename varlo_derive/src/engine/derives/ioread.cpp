// IOread: `FromCtx<Endian>`, reading the fields in order and advancing by each one's in-memory size.
#include "derives/derives.hpp"
#include "derives/pieces.hpp"

namespace varlo {

expansion impl_cread_struct(const model& m) {
  const template_tokens array = prepare(R"(
      $accessor: {
        let mut __varlo_tmp: $type = [0u8.into(); $length];
        for __varlo_i in 0..__varlo_tmp.len() {
          __varlo_tmp[__varlo_i] = __varlo_src.cread_with(*__varlo_offset, $context);
          *__varlo_offset += ::varlo::export::mem::size_of::<$element>();
        }
        __varlo_tmp
      },)");
  const template_tokens value = prepare(R"(
      $accessor: {
        let __varlo_res = __varlo_src.cread_with::<$type>(*__varlo_offset, $context);
        *__varlo_offset += ::varlo::export::mem::size_of::<$type>();
        __varlo_res
      },)");
  tokens fields;
  fields.reserve(m.fields.size() * (value.toks.size() + 8));
  for (const field_model& f : m.fields) {
    const token_span context = context_of(m, f);
    const token_span type = slice(m.in, f.type);
    if (f.shape.kind == type_kind::array) {
      if (auto stop = length_stop(f.length, "IOread derive with bad array constexpr")) return stopped(*stop);
      const token length = make_usize(f.length.value);
      fill(fields, array,
           {{"accessor", f.accessor},
            {"type", type},
            {"length", one(length)},
            {"context", context},
            {"element", slice(m.in, f.shape.inner)}});
    } else {
      fill(fields, value, {{"accessor", f.accessor}, {"type", type}, {"context", context}});
    }
  }
  return {filled(R"(
      impl $generics ::varlo::ctx::FromCtx<::varlo::Endian> for $name $args $where {
        #[inline]
        fn from_ctx(__varlo_src: &[u8], ctx: ::varlo::Endian) -> Self {
          use ::varlo::Cread;
          let __varlo_offset = &mut 0;
          let __varlo_data = Self { $fields };
          __varlo_data
        }
      })",
                 {{"generics", declared_generics(m)},
                  {"name", one(m.in[m.name])},
                  {"args", type_args(m)},
                  {"where", bounded_where(m,
                                          "::varlo::ctx::FromCtx<::varlo::Endian> + ::std::convert::From<u8> + "
                                          "::std::marker::Copy",
                                          true)},
                  {"fields", fields}}),
          std::nullopt};
}

}  // namespace varlo
