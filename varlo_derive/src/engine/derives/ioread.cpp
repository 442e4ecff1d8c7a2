// IOread: `FromCtx<Endian>`, reading the fields in order and advancing by each one's in-memory size.
#include "derives/derives.hpp"
#include "derives/pieces.hpp"

namespace varlo {

expansion impl_cread_struct(const model& m) {
  tokens fields;
  for (const field_model& f : m.fields) {
    const token_span context = context_of(m, f);
    const token_span type = slice(m.in, f.type);
    if (f.shape.kind == type_kind::array) {
      if (auto stop = length_stop(f.length, "IOread derive with bad array constexpr")) return stopped(*stop);
      const token length = make_usize(f.length.value);
      fill(fields, R"(
          $accessor: {
            let mut __tmp: $type = [0u8.into(); $length];
            for i in 0..__tmp.len() {
              __tmp[i] = src.cread_with(*offset, $context);
              *offset += ::varlo::export::mem::size_of::<$element>();
            }
            __tmp
          },)",
           {{"accessor", f.accessor},
            {"type", type},
            {"length", one(length)},
            {"context", context},
            {"element", slice(m.in, f.shape.inner)}});
    } else {
      fill(fields, R"(
          $accessor: {
            let res = src.cread_with::<$type>(*offset, $context);
            *offset += ::varlo::export::mem::size_of::<$type>();
            res
          },)",
           {{"accessor", f.accessor}, {"type", type}, {"context", context}});
    }
  }
  return {filled(R"(
      impl $generics ::varlo::ctx::FromCtx<::varlo::Endian> for $name $args $where {
        #[inline]
        fn from_ctx(src: &[u8], ctx: ::varlo::Endian) -> Self {
          use ::varlo::Cread;
          let offset = &mut 0;
          let data = Self { $fields };
          data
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
