// Pread: `TryFromCtx<'a, Endian>`, reading the fields in order at one running offset.
#include "model/attr.hpp"
#include "derives/common.hpp"
#include "derives/generators.hpp"

namespace varlo {

namespace {

// "name: src.gread_with::<Type>(offset, ctx)?", the type taken out of any invisible groups.
tokens impl_field(const tokens& in, const tokens& accessor, range type, const std::optional<context_expr>& ctx) {
  const token ctx_ident = make_ident("ctx");
  builder b;
  put(b, "$: src.gread_with::<$>(offset, $)?",
      {accessor, slice(in, peel_groups(in, type)), context_or(ctx, ctx_ident)});
  return std::move(b.out);
}

}  // namespace

expansion impl_struct(const tokens& in, std::uint32_t name, field_list fields, const generics& g) {
  std::vector<tokens> inits;
  inits.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const tokens accessor = field_accessor(in, fields[i], i);
    inits.push_back(impl_field(in, accessor, fields[i].type, custom_ctx(in, fields[i])));
  }

  const token_span type_name = one(in[name]);
  builder b;
  // A declaration that names its own 'a is read with that lifetime, so it can borrow from the input.
  put(b, declares_lifetime(in, g, "a") ? "impl<" : "impl<'a,");
  put_params(b, in, g);
  put(b, "> ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian> for $", {type_name});
  put_type_args(b, in, g);
  put(b, "where");
  for (const generic_param& p : g.params) {
    if (p.kind != param_kind::type) continue;
    const token_span id = slice(in, p.name);
    put(b,
        "$: ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian, Error = ::varlo::Error> + ::std::marker::Copy, "
        "::varlo::Error: ::std::convert::From<<$ as ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>>::Error>, "
        "<$ as ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>,",
        {id, id, id});
  }
  put(b, "$", {type_name});
  put_type_args(b, in, g);
  put(b, ": 'a");
  put_declared_where(b, in, g, true);
  put(b,
      "{ type Error = ::varlo::Error; #[inline] fn try_from_ctx(src: &'a [u8], ctx: ::varlo::Endian) "
      "-> ::varlo::export::result::Result<(Self, usize), Self::Error> { "
      "use ::varlo::Pread; let offset = &mut 0; let data = Self {");
  for (const tokens& init : inits) put(b, "$,", {init});
  put(b, "}; Ok((data, *offset)) } }");
  return {std::move(b.out), std::nullopt};
}

}  // namespace varlo
