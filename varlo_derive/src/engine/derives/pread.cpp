// Pread: `TryFromCtx<'a, Endian>`, reading the fields in order at one running offset.
#include "derives/derives.hpp"
#include "derives/impl_header.hpp"

namespace varlo {

expansion impl_struct(const model& m) {
  // "name: __varlo_src.gread_with::<Type>(__varlo_offset, ctx)?," for each field, the type taken out
  // of any invisible groups.
  const auto field = prepare<"$accessor: __varlo_src.gread_with::<$type>(__varlo_offset, $context)? ,">();
  tokens fields;
  fields.reserve(m.fields.size() * (field.t.toks.size() + 4));
  for (const field_model& f : m.fields) {
    fill(fields, field, hole<"accessor">(one(f.accessor)), hole<"type">(slice(m.in, f.bare_type)),
         hole<"context">(context_of(m, f)));
  }
  // A declaration that names its own 'a is read with that lifetime, so it can borrow from the input.
  const tokens lifetime = declares_lifetime(m, "a") ? tokens{} : filled<"'a,">();
  const tokens args = type_args(m);
  const tokens bounds = type_param_predicates(m, commas::none, [](tokens& out, token_span t) {
    fill<
        "$T: ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian, Error = ::varlo::Error> + ::std::marker::Copy, "
        "::varlo::Error: ::std::convert::From<<$T as ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>>::Error>, "
        "<$T as ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>,">(
        out, hole<"T">(t));
  });
  return {filled<R"(
      impl<$lifetime $params> ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian> for $name $args
      where $bounds $name $args: 'a $where {
        type Error = ::varlo::Error;
        #[inline]
        fn try_from_ctx(__varlo_src: &'a [u8], ctx: ::varlo::Endian)
            -> ::varlo::export::result::Result<(Self, usize), Self::Error> {
          use ::varlo::Pread;
          let __varlo_offset = &mut 0;
          let __varlo_data = Self { $fields };
          ::varlo::export::result::Result::Ok((__varlo_data, *__varlo_offset))
        }
      })">(hole<"lifetime">(lifetime), hole<"params">(declared_params(m)), hole<"name">(one(m.in[m.name])),
           hole<"args">(args), hole<"bounds">(bounds), hole<"where">(declared_where(m, true)), hole<"fields">(fields)),
          std::nullopt};
}

}  // namespace varlo
