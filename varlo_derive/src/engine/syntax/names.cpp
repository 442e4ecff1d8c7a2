// Names as the derives compare them: identifiers without their "r#", lifetimes without their "'".
#include "syntax/cursor.hpp"

namespace varlo {

std::string_view unraw(std::string_view text) {
  return text.starts_with("r#") ? text.substr(2) : text;
}

std::string_view lifetime_name(const tokens& in, range r) {
  const auto size = static_cast<std::uint32_t>(in.size());
  const cursor c{in, r.begin, r.end < size ? r.end : size, {}};
  return peek_lifetime(c) ? unraw(in[peek_index(c) + 1].text) : std::string_view{};
}

}  // namespace varlo
