#include "tokens/operators.hpp"

#include <cstdint>

namespace varlo {

namespace {

// For each ASCII punct, the bits of the puncts that may follow it within an operator, so that the
// printer's question per token is two lookups rather than a walk of the table.
struct operator_pairs {
  std::uint64_t after[128][2] = {};
};

constexpr operator_pairs make_operator_pairs() {
  operator_pairs p;
  for (const operator_def& op : operators) {
    for (std::size_t k = 0; k + 1 < op.text.size(); ++k) {
      const auto second = static_cast<unsigned>(op.text[k + 1]);
      p.after[static_cast<unsigned>(op.text[k])][second >> 6] |= std::uint64_t(1) << (second & 63);
    }
  }
  return p;
}

constexpr operator_pairs pairs = make_operator_pairs();

}  // namespace

bool forms_operator(char first, char second) {
  const auto a = static_cast<unsigned char>(first);
  const auto b = static_cast<unsigned char>(second);
  return a < 128 && b < 128 && ((pairs.after[a][b >> 6] >> (b & 63)) & 1) != 0;
}

}  // namespace varlo
