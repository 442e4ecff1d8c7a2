#include "expand/expand.hpp"

#include "derives/common.hpp"
#include "derives/generators.hpp"

namespace varlo {

namespace {

using generator = expansion (*)(const tokens&, std::uint32_t, field_list, const generics&);

// Enums, unions and unit structs have no field list to read or write.
expansion dispatch(const tokens& in, const derive_input& d, std::string_view derive, generator generate) {
  if (d.kind == data_kind::enumeration || d.kind == data_kind::union_) {
    return stopped(std::string(derive) + " can only be derived for structs");
  }
  if (d.kind == data_kind::unit) return stopped(std::string(derive) + " can not be derived for unit structs");
  return generate(in, d.name, d.fields, d.gen);
}

expansion impl_try_from_ctx(const tokens& in, const derive_input& d) {
  return dispatch(in, d, "Pread", impl_struct);
}
expansion impl_pwrite(const tokens& in, const derive_input& d) {
  return dispatch(in, d, "Pwrite", impl_try_into_ctx);
}
expansion impl_size_with(const tokens& in, const derive_input& d) {
  return dispatch(in, d, "SizeWith", size_with);
}
expansion impl_from_ctx(const tokens& in, const derive_input& d) {
  return dispatch(in, d, "IOread", impl_cread_struct);
}
expansion impl_iowrite(const tokens& in, const derive_input& d) {
  return dispatch(in, d, "IOwrite", impl_into_ctx);
}

}  // namespace

expansion expand(derive_id derive, const tokens& input) {
  derive_input d;
  syntax_error error;
  if (!parse_derive_input(input, d, error)) return stopped(unwrap_message(error));
  switch (derive) {
    case derive_id::pread: return impl_try_from_ctx(input, d);
    case derive_id::pwrite: return impl_pwrite(input, d);
    case derive_id::size_with: return impl_size_with(input, d);
    case derive_id::ioread: return impl_from_ctx(input, d);
    case derive_id::iowrite: return impl_iowrite(input, d);
  }
  return stopped("unknown derive");
}

}  // namespace varlo
