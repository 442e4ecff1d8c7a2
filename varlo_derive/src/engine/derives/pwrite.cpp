// Pwrite: `TryIntoCtx<Endian>` for `&Name` writing the fields in order, and for `Name` by value.
#include "model/attr.hpp"
#include "derives/common.hpp"
#include "derives/generators.hpp"

namespace varlo {

namespace {

// The statement that writes one field, chosen by the field's type (invisible groups looked through):
// an array element by element, a reference as it is, a slice reference with the unit context.
expansion impl_pwrite_field(const tokens& in, range type, const tokens& accessor,
                            const std::optional<context_expr>& ctx) {
  const type_shape shape = classify_type(in, peel_groups(in, type));
  const token ctx_ident = make_ident("ctx");
  const token_span context = context_or(ctx, ctx_ident);
  builder b;
  switch (shape.kind) {
    case type_kind::array: {
      const array_length length = literal_length(in, shape.length, "Pwrite derive with bad array constexpr");
      if (length.stop) return stopped(*length.stop);
      put(b, "for i in 0..$ { dst.gwrite_with(&self.$[i], offset, $)?; }",
          {one(make_usize(length.value)), accessor, context});
      break;
    }
    case type_kind::reference:
      if (classify_type(in, shape.inner).kind == type_kind::slice) {
        // A slice is written with the unit context; only a malformed attribute still reports here.
        if (ctx && ctx->malformed) {
          put(b, "dst.gwrite_with(self.$, offset, $)?", {accessor, ctx->toks});
        } else {
          put(b, "dst.gwrite_with(self.$, offset, ())?", {accessor});
        }
      } else {
        put(b, "dst.gwrite_with(self.$, offset, $)?", {accessor, context});
      }
      break;
    default: put(b, "dst.gwrite_with(&self.$, offset, $)?", {accessor, context}); break;
  }
  return {std::move(b.out), std::nullopt};
}

// The three predicates that let `&'a T` be written with the library's error type, `borrow` being
// "&'a" for the borrowed item and empty for the by-value one.
void put_param_entry(builder& b, const std::string& borrow, token_span id) {
  put(b,
      borrow + " $: ::varlo::ctx::TryIntoCtx<::varlo::Endian>, ::varlo::Error: ::std::convert::From<<" + borrow +
          " $ as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error>, <" + borrow +
          " $ as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>",
      {id, id, id});
}

// The entries of every type parameter, joined by ","; true when there was one.
bool put_param_entries(builder& b, const tokens& in, const generics& g, const std::string& borrow) {
  bool any = false;
  for (const generic_param& p : g.params) {
    if (p.kind != param_kind::type) continue;
    if (any) put(b, ",");
    put_param_entry(b, borrow, slice(in, p.name));
    any = true;
  }
  return any;
}

constexpr std::string_view method_head =
    "type Error = ::varlo::Error; #[inline] fn try_into_ctx(self, dst: &mut [u8], ctx: ::varlo::Endian) "
    "-> ::varlo::export::result::Result<usize, Self::Error>";

}  // namespace

expansion impl_try_into_ctx(const tokens& in, std::uint32_t name, field_list fields, const generics& g) {
  std::vector<tokens> writes;
  writes.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const tokens accessor = field_accessor(in, fields[i], i);
    expansion write = impl_pwrite_field(in, fields[i].type, accessor, custom_ctx(in, fields[i]));
    if (write.stop) return write;
    writes.push_back(std::move(write.items));
  }

  const token_span type_name = one(in[name]);
  const std::string lifetime = borrow_lifetime(in, g);
  builder b;
  const std::size_t declared = put_borrowed_head(b, in, name, g, lifetime, "::varlo::ctx::TryIntoCtx<::varlo::Endian>");
  bool clause = has_type_params(g);
  if (clause) {
    put(b, "where");
    put_param_entries(b, in, g, "&" + lifetime);
  }
  put_declared_where(b, in, g, clause);
  replace_self(b, declared, self_type(in, name, g));
  put(b, "{");
  put(b, method_head);
  put(b, "{ use ::varlo::Pwrite; let offset = &mut 0;");
  for (const tokens& write : writes) put(b, "$;", {write});
  put(b, "Ok(*offset) } }");

  put(b, "impl");
  put_declared_generics(b, in, g);
  put(b, "::varlo::ctx::TryIntoCtx<::varlo::Endian> for $", {type_name});
  put_type_args(b, in, g);
  clause = !g.params.empty();
  if (clause) {
    put(b, "where Self: ::std::marker::Copy,");
    if (put_param_entries(b, in, g, "")) {
      // Names the borrowed item, which the method calls by name, so a generic write that cannot
      // reach it fails to compile rather than calling itself.
      const std::string any = fresh_lifetime(in, "b");
      put(b, ", for<" + any + "> &" + any + " $", {type_name});
      put_type_args(b, in, g);
      put(b, ": ::varlo::ctx::TryIntoCtx<::varlo::Endian, Error = ::varlo::Error>");
    }
  }
  put_declared_where(b, in, g, clause);
  put(b, "{");
  put(b, method_head);
  put(b, "{ <&Self as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::try_into_ctx(&self, dst, ctx) } }");
  return {std::move(b.out), std::nullopt};
}

}  // namespace varlo
