// A long sum of terms written in nested groups, for rustc walks a sum recursively and overflows
// its stack on one flat sum of a few thousand terms (SizeWith's, bench/README.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tokens/tokens.hpp"

namespace varlo {

// The terms of a sum ("+ a + b ..."), the k-th starting at `starts[k]`, in "+ (0 ...)" groups of
// `most` terms (the last group the rest), and the groups in groups of their own for as long as more
// than `most` stand side by side: no sum is longer than `most` terms, nor nests deeper than a few.
tokens sum_in_groups(tokens terms, std::vector<std::uint32_t> starts, std::size_t most);

}  // namespace varlo
