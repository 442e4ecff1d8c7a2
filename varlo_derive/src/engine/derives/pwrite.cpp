// Pwrite: `TryIntoCtx<Endian>` for `&Name` writing the fields in order, and for `Name` by value.
#include "derives/derives.hpp"
#include "derives/pieces.hpp"

namespace varlo {

namespace {

// The statements that write one field, each ending in ";", prepared once per expansion.
struct write_templates {
  template_tokens array = prepare(R"(
      for __varlo_i in 0..$length {
        __varlo_dst.gwrite_with(&self.$accessor[__varlo_i], __varlo_offset, $context)?;
      } ;)");
  template_tokens slice_reference = prepare("__varlo_dst.gwrite_with(self.$accessor, __varlo_offset, ())? ;");
  template_tokens reference = prepare("__varlo_dst.gwrite_with(self.$accessor, __varlo_offset, $context)? ;");
  template_tokens value = prepare("__varlo_dst.gwrite_with(&self.$accessor, __varlo_offset, $context)? ;");
};

// Appends the statement that writes one field, chosen by the field's type (invisible groups looked
// through): an array element by element, a reference as it is, a slice reference with the unit
// context; or gives the stop of an array whose length cannot be read.
std::optional<std::string> write_field(tokens& out, const write_templates& t, const model& m, const field_model& f) {
  const token_span context = context_of(m, f);
  switch (f.bare_shape.kind) {
    case type_kind::array: {
      if (auto stop = length_stop(f.bare_length, "Pwrite derive with bad array constexpr")) return stop;
      const token length = make_usize(f.bare_length.value);
      fill(out, t.array, {{"length", one(length)}, {"accessor", f.accessor}, {"context", context}});
      return std::nullopt;
    }
    case type_kind::reference:
      // A slice is written with the unit context; only a malformed attribute still reports here.
      if (f.slice_reference && !(f.ctx && f.ctx->malformed)) {
        fill(out, t.slice_reference, {{"accessor", f.accessor}});
      } else {
        fill(out, t.reference, {{"accessor", f.accessor}, {"context", context}});
      }
      return std::nullopt;
    default: fill(out, t.value, {{"accessor", f.accessor}, {"context", context}}); return std::nullopt;
  }
}

// The three predicates that let `&'a T` be written with the library's error type, `borrow` being
// "&'a" for the borrowed item and empty for the by-value one.
std::string param_entry(const std::string& borrow) {
  return borrow + " $T: ::varlo::ctx::TryIntoCtx<::varlo::Endian>, ::varlo::Error: ::std::convert::From<<" + borrow +
         " $T as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error>, <" + borrow +
         " $T as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>";
}

constexpr std::string_view method_head = R"(
    type Error = ::varlo::Error;
    #[inline]
    fn try_into_ctx(self, __varlo_dst: &mut [u8], ctx: ::varlo::Endian)
        -> ::varlo::export::result::Result<usize, Self::Error>)";

// The where clause of the borrowed item: the entries of the type parameters, then the
// declaration's own predicates.
tokens borrowed_where(const model& m, const std::string& lifetime) {
  if (!has_type_params(m.gen)) {
    const tokens own = declared_where(m, false);
    return own.empty() ? own : filled("where $own", {{"own", own}});
  }
  return filled("where $entries $own",
                {{"entries", type_param_predicates(m, param_entry("&" + lifetime))}, {"own", declared_where(m, true)}});
}

// The where clause of the by-value item, which defers to the borrowed one.
tokens by_value_where(const model& m, const tokens& args) {
  if (m.gen.params.empty()) {
    const tokens own = declared_where(m, false);
    return own.empty() ? own : filled("where $own", {{"own", own}});
  }
  if (!has_type_params(m.gen)) {
    return filled("where Self: ::std::marker::Copy, $own", {{"own", declared_where(m, false)}});
  }
  // Names the borrowed item, which the method calls by name, so a generic write that cannot reach
  // it fails to compile rather than calling itself.
  const tokens any = filled(fresh_lifetime(m, "b"));
  return filled(
      "where Self: ::std::marker::Copy, $entries, for<$any> &$any $name $args: "
      "::varlo::ctx::TryIntoCtx<::varlo::Endian, Error = ::varlo::Error> $own",
      {{"entries", type_param_predicates(m, param_entry(""))},
       {"any", any},
       {"name", one(m.in[m.name])},
       {"args", args},
       {"own", declared_where(m, true)}});
}

}  // namespace

expansion impl_try_into_ctx(const model& m) {
  const write_templates templates;
  tokens writes;
  writes.reserve(m.fields.size() * (templates.value.toks.size() + 4));
  for (const field_model& f : m.fields) {
    if (auto stop = write_field(writes, templates, m, f)) return stopped(std::move(*stop));
  }

  const std::string lifetime = borrow_lifetime(m);
  const tokens head = filled(method_head);
  const tokens args = type_args(m);
  // In the borrowed item `Self` is the reference, so the declaration's `Self` becomes the struct.
  const tokens self = self_type(m);
  tokens items = filled(R"(
      impl<$lifetime, $params> ::varlo::ctx::TryIntoCtx<::varlo::Endian> for &$lifetime $name $args $where {
        $head {
          use ::varlo::Pwrite;
          let __varlo_offset = &mut 0;
          $writes
          Ok(*__varlo_offset)
        }
      })",
                        {{"lifetime", filled(lifetime)},
                         {"params", replace_self(declared_params(m), self)},
                         {"name", one(m.in[m.name])},
                         {"args", args},
                         {"where", replace_self(borrowed_where(m, lifetime), self)},
                         {"head", head},
                         {"writes", writes}});
  fill(items, R"(
      impl $generics ::varlo::ctx::TryIntoCtx<::varlo::Endian> for $name $args $where {
        $head {
          <&Self as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::try_into_ctx(&self, __varlo_dst, ctx)
        }
      })",
       {{"generics", declared_generics(m)},
        {"name", one(m.in[m.name])},
        {"args", args},
        {"where", by_value_where(m, args)},
        {"head", head}});
  return {std::move(items), std::nullopt};
}

}  // namespace varlo
