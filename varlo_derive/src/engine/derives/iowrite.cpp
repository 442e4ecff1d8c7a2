// IOwrite: `IntoCtx<Endian>` for `&Name` writing the fields in order and advancing by each one's
// in-memory size, and for `Name` by value.
#include "derives/derives.hpp"
#include "derives/impl_header.hpp"

namespace varlo {

expansion impl_into_ctx(const model& m) {
  // Each statement ends in ";", the array's loop too. The length is the slice's own: a method call
  // would find a trait of the module's own with a `len` for arrays first.
  const auto array = prepare<R"(
      let __varlo_size = ::varlo::export::mem::size_of::<$element>();
      for __varlo_i in 0.. <[_]>::len(&self.$accessor) {
        __varlo_dst.cwrite_with(self.$accessor[__varlo_i], *__varlo_offset, $context);
        *__varlo_offset += __varlo_size;
      } ;)">();
  // A packed struct's array is copied out first: indexing it in place would borrow it unaligned.
  const auto packed_array = prepare<R"(
      let __varlo_size = ::varlo::export::mem::size_of::<$element>();
      let __varlo_arr = self.$accessor;
      for __varlo_i in 0.. <[_]>::len(&__varlo_arr) {
        __varlo_dst.cwrite_with(__varlo_arr[__varlo_i], *__varlo_offset, $context);
        *__varlo_offset += __varlo_size;
      } ;)">();
  const auto value = prepare<R"(
      __varlo_dst.cwrite_with(self.$accessor, *__varlo_offset, $context);
      *__varlo_offset += ::varlo::export::mem::size_of::<$type>(); ;)">();
  tokens writes;
  writes.reserve(m.fields.size() * (value.t.toks.size() + 8));
  // The writes are in the borrowed item, where `Self` is the reference: a type or a context that
  // says `Self` means the struct.
  const tokens path = self_path(m);
  tokens scratch_context;
  tokens scratch_type;
  for (const field_model& f : m.fields) {
    const token_span context = self_meaning(context_of(m, f), path, scratch_context);
    if (f.shape.kind == type_kind::array) {
      const token_span element = self_meaning(slice(m.in, f.shape.inner), path, scratch_type);
      if (m.packed) {
        fill(writes, packed_array, hole<"element">(element), hole<"accessor">(one(f.accessor)),
             hole<"context">(context));
      } else {
        fill(writes, array, hole<"element">(element), hole<"accessor">(one(f.accessor)), hole<"context">(context));
      }
    } else {
      fill(writes, value, hole<"accessor">(one(f.accessor)), hole<"context">(context),
           hole<"type">(self_meaning(slice(m.in, f.type), path, scratch_type)));
    }
  }

  const tokens lifetime = make_lifetime(borrow_lifetime(m));
  const tokens head = filled<"#[inline] fn into_ctx(self, __varlo_dst: &mut [u8], ctx: ::varlo::Endian)">();
  const tokens args = type_args(m);
  // What each type parameter must be for the fields to be written.
  const tokens where = bounded_where(m, filled<"::varlo::ctx::IntoCtx<::varlo::Endian> + ::std::marker::Copy">());
  // In the borrowed item `Self` is the reference, so the declaration's `Self` becomes the struct.
  const tokens self = self_type(m);
  tokens items = filled<R"(
      impl<$lifetime, $params> ::varlo::ctx::IntoCtx<::varlo::Endian> for &$lifetime $name $args $where {
        $head {
          use ::varlo::Cwrite;
          let __varlo_offset = &mut 0;
          $writes;
        }
      })">(hole<"lifetime">(lifetime), hole<"params">(replace_self(declared_params(m), self)),
           hole<"name">(one(m.in[m.name])), hole<"args">(args), hole<"where">(replace_self(where, self)),
           hole<"head">(head), hole<"writes">(writes));
  // The borrowed item by its trait's path: a method call would find a method of the struct's own
  // named `into_ctx` first.
  fill<R"(
      impl $generics ::varlo::ctx::IntoCtx<::varlo::Endian> for $name $args $where {
        $head {
          <&Self as ::varlo::ctx::IntoCtx<::varlo::Endian>>::into_ctx(&self, __varlo_dst, ctx)
        }
      })">(items, hole<"generics">(declared_generics(m)), hole<"name">(one(m.in[m.name])), hole<"args">(args),
           hole<"where">(where), hole<"head">(head));
  return {std::move(items), std::nullopt};
}

}  // namespace varlo
