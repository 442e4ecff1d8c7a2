#include "model/packed.hpp"

namespace varlo {

bool is_packed(const tokens& in, const derive_input& d) {
  for (const attribute& a : d.attrs) {
    if (a.path.size() != 1 || !is_name(in[a.path.begin], "repr")) continue;
    if (a.args.size() < 2 || !is_open(in[a.args.begin], delimiter::paren)) continue;
    // The items of the list at its top level: `packed` alone or before its `(N)`.
    const std::uint32_t close = close_of(in, a.args.begin);
    for (std::uint32_t i = a.args.begin + 1; i < close; i = after_group(in, i)) {
      if (is_name(in[i], "packed") && (i == a.args.begin + 1 || is_punct(in[i - 1], ','))) return true;
    }
  }
  return false;
}

}  // namespace varlo
