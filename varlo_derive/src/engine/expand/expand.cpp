#include "expand/expand.hpp"

namespace varlo {

namespace {

using generator = expansion (*)(const model&);

// Enums, unions and unit structs have no field list to read or write. Every message that names the
// derive is made here, from its name in the table.
expansion dispatch(const model& m, derive_id id, generator generate) {
  const std::string_view derive = derive_table[static_cast<std::uint32_t>(id)].name;
  if (m.kind == data_kind::enumeration || m.kind == data_kind::union_) {
    return stopped(m.texts.join({derive, " can only be derived for structs"}));
  }
  if (m.kind == data_kind::unit) return stopped(m.texts.join({derive, " can not be derived for unit structs"}));
  expansion e = generate(m);
  if (e.stop && e.stop_after_name) e.stop = m.texts.join({derive, *e.stop});
  return e;
}

// The dispatchers that expand/derives.def names, one per derive.
expansion impl_try_from_ctx(const model& m) {
  return dispatch(m, derive_id::pread, impl_struct);
}

expansion impl_pwrite(const model& m) {
  return dispatch(m, derive_id::pwrite, impl_try_into_ctx);
}

expansion impl_size_with(const model& m) {
  return dispatch(m, derive_id::size_with, size_with);
}

expansion impl_from_ctx(const model& m) {
  return dispatch(m, derive_id::ioread, impl_cread_struct);
}

expansion impl_iowrite(const model& m) {
  return dispatch(m, derive_id::iowrite, impl_into_ctx);
}

// The expansion without its texts, which it keeps in `texts`.
expansion generate(derive_id derive, const tokens& input, text_arena& texts) {
  derive_input d;
  syntax_error error;
  if (!parse_derive_input(input, d, error)) return stopped(unwrap_message(error, texts));
  const model m = build_model(input, d, texts);
  // clang-format off
  switch (derive) {
#define VARLO_DERIVE(id, name, dispatcher, generator) \
    case derive_id::id: return dispatcher(m);
#include "expand/derives.def"
  }
  // clang-format on
  return stopped(texts.join({internal_error, "unknown derive"}));
}

}  // namespace

expansion expand(derive_id derive, const tokens& input) {
  text_arena texts;
  expansion e = generate(derive, input, texts);
  // The chunks move with the arena, so the views into them stay valid.
  e.texts = std::move(texts);
  return e;
}

}  // namespace varlo
