// Pwrite: `TryIntoCtx<Endian>` for `&Name` writing the fields in order, and for `Name` by value.
#include "derives/derives.hpp"
#include "derives/impl_header.hpp"

namespace varlo {

namespace {

// The statements that write one field, each ending in ";".
constexpr template_text write_array = R"(
    for __varlo_i in 0..$length {
      __varlo_dst.gwrite_with(&self.$accessor[__varlo_i], __varlo_offset, $context)?;
    } ;)";
constexpr template_text write_slice_reference = "__varlo_dst.gwrite_with(self.$accessor, __varlo_offset, ())? ;";
constexpr template_text write_reference = "__varlo_dst.gwrite_with(self.$accessor, __varlo_offset, $context)? ;";
constexpr template_text write_value = "__varlo_dst.gwrite_with(&self.$accessor, __varlo_offset, $context)? ;";
// A packed struct's fields may be unaligned, so they are read by value before a reference is taken.
constexpr template_text write_packed_array = R"(
    {
      let __varlo_arr = self.$accessor;
      for __varlo_i in 0..$length {
        __varlo_dst.gwrite_with(&__varlo_arr[__varlo_i], __varlo_offset, $context)?;
      }
    } ;)";
constexpr template_text write_packed_value =
    "__varlo_dst.gwrite_with(&{ self.$accessor }, __varlo_offset, $context)? ;";

// The statements' templates, prepared once per expansion.
struct write_templates {
  prepared_template<write_array> array = prepare<write_array>();
  prepared_template<write_slice_reference> slice_reference = prepare<write_slice_reference>();
  prepared_template<write_reference> reference = prepare<write_reference>();
  prepared_template<write_value> value = prepare<write_value>();
  prepared_template<write_packed_array> packed_array = prepare<write_packed_array>();
  prepared_template<write_packed_value> packed_value = prepare<write_packed_value>();
};

// Appends the statement that writes one field with `context`, chosen by the field's type
// (invisible groups looked through): an array element by element, a reference as it is, a slice
// reference with the unit context; or gives the stop of an array whose length cannot be read.
std::optional<expansion> write_field(tokens& out, const write_templates& t, const model& m, const field_model& f,
                                     token_span context) {
  switch (f.bare_shape.kind) {
    case type_kind::array: {
      if (auto stop = length_stop(f.bare_length)) return stop;
      const token length = make_usize(f.bare_length.value, m.texts);
      if (m.packed) {
        fill(out, t.packed_array, hole<"length">(one(length)), hole<"accessor">(one(f.accessor)),
             hole<"context">(context));
      } else {
        fill(out, t.array, hole<"length">(one(length)), hole<"accessor">(one(f.accessor)), hole<"context">(context));
      }
      return std::nullopt;
    }
    case type_kind::reference:
      // A slice is written with the unit context; only a malformed attribute still reports here.
      if (f.slice_reference && !(f.ctx && f.ctx->malformed)) {
        fill(out, t.slice_reference, hole<"accessor">(one(f.accessor)));
      } else {
        fill(out, t.reference, hole<"accessor">(one(f.accessor)), hole<"context">(context));
      }
      return std::nullopt;
    default:
      if (m.packed) {
        fill(out, t.packed_value, hole<"accessor">(one(f.accessor)), hole<"context">(context));
      } else {
        fill(out, t.value, hole<"accessor">(one(f.accessor)), hole<"context">(context));
      }
      return std::nullopt;
  }
}

// The three predicates that let `&'a T` be written with the library's error type.
void borrowed_entry(tokens& out, token_span lifetime, token_span t) {
  fill<
      "&$lifetime $T: ::varlo::ctx::TryIntoCtx<::varlo::Endian>, "
      "::varlo::Error: ::std::convert::From<<&$lifetime $T as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error>, "
      "<&$lifetime $T as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>">(
      out, hole<"lifetime">(lifetime), hole<"T">(t));
}

// The same three predicates for `T` itself, in the by-value item.
void by_value_entry(tokens& out, token_span t) {
  fill<
      "$T: ::varlo::ctx::TryIntoCtx<::varlo::Endian>, "
      "::varlo::Error: ::std::convert::From<<$T as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error>, "
      "<$T as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::Error: ::std::convert::From<varlo::Error>">(out,
                                                                                                      hole<"T">(t));
}

constexpr template_text method_head = R"(
    type Error = ::varlo::Error;
    #[inline]
    fn try_into_ctx(self, __varlo_dst: &mut [u8], ctx: ::varlo::Endian)
        -> ::varlo::export::result::Result<usize, Self::Error>)";

// The where clause of the borrowed item: the entries of the type parameters, then the
// declaration's own predicates.
tokens borrowed_where(const model& m, token_span lifetime) {
  if (!has_type_params(m.gen)) {
    const tokens own = declared_where(m, false);
    return own.empty() ? own : filled<"where $own">(hole<"own">(own));
  }
  const tokens entries =
      type_param_predicates(m, commas::between, [&](tokens& out, token_span t) { borrowed_entry(out, lifetime, t); });
  return filled<"where $entries $own">(hole<"entries">(entries), hole<"own">(declared_where(m, true)));
}

// The where clause of the by-value item, which defers to the borrowed one.
tokens by_value_where(const model& m, const tokens& args) {
  if (m.gen.params.empty()) {
    const tokens own = declared_where(m, false);
    return own.empty() ? own : filled<"where $own">(hole<"own">(own));
  }
  if (!has_type_params(m.gen)) {
    return filled<"where Self: ::std::marker::Copy, $own">(hole<"own">(declared_where(m, false)));
  }
  // Names the borrowed item, which the method calls by name, so a generic write that cannot reach
  // it fails to compile rather than calling itself.
  const tokens any = make_lifetime(fresh_lifetime(m, "b"));
  return filled<
      "where Self: ::std::marker::Copy, $entries, for<$any> &$any $name $args: "
      "::varlo::ctx::TryIntoCtx<::varlo::Endian, Error = ::varlo::Error> $own">(
      hole<"entries">(type_param_predicates(m, commas::between, by_value_entry)), hole<"any">(any),
      hole<"name">(one(m.in[m.name])), hole<"args">(args), hole<"own">(declared_where(m, true)));
}

}  // namespace

expansion impl_try_into_ctx(const model& m) {
  const write_templates templates;
  tokens writes;
  writes.reserve(m.fields.size() * (templates.value.t.toks.size() + 4));
  // The writes are in the borrowed item, where `Self` is the reference: a context that says `Self`
  // means the struct.
  const tokens path = self_path(m);
  tokens scratch;
  for (const field_model& f : m.fields) {
    const token_span context = self_meaning(context_of(m, f), path, scratch);
    if (auto stop = write_field(writes, templates, m, f, context)) return std::move(*stop);
  }

  const tokens lifetime = make_lifetime(borrow_lifetime(m));
  const tokens head = filled<method_head>();
  const tokens args = type_args(m);
  // In the borrowed item `Self` is the reference, so the declaration's `Self` becomes the struct.
  const tokens self = self_type(m);
  tokens items = filled<R"(
      impl<$lifetime, $params> ::varlo::ctx::TryIntoCtx<::varlo::Endian> for &$lifetime $name $args $where {
        $head {
          use ::varlo::Pwrite;
          let __varlo_offset = &mut 0;
          $writes
          ::varlo::export::result::Result::Ok(*__varlo_offset)
        }
      })">(hole<"lifetime">(lifetime), hole<"params">(replace_self(declared_params(m), self)),
           hole<"name">(one(m.in[m.name])), hole<"args">(args),
           hole<"where">(replace_self(borrowed_where(m, lifetime), self)), hole<"head">(head), hole<"writes">(writes));
  fill<R"(
      impl $generics ::varlo::ctx::TryIntoCtx<::varlo::Endian> for $name $args $where {
        $head {
          <&Self as ::varlo::ctx::TryIntoCtx<::varlo::Endian>>::try_into_ctx(&self, __varlo_dst, ctx)
        }
      })">(items, hole<"generics">(declared_generics(m)), hole<"name">(one(m.in[m.name])), hole<"args">(args),
           hole<"where">(by_value_where(m, args)), hole<"head">(head));
  return {std::move(items), std::nullopt};
}

}  // namespace varlo
