/*
 * Each pass wraps neighbouring terms into groups, and the swaps make those groups the next pass's
 * terms until few enough remain.
 */
#include "derives/grouped_sum.hpp"

#include "derives/template.hpp"

namespace varlo {

tokens sum_in_groups(tokens terms, std::vector<std::uint32_t> starts, std::size_t most) {
  const auto group = prepare<"+ (0 $terms)">();
  tokens out;
  std::vector<std::uint32_t> next;
  // `most` must be at least 2, or a pass would never lower the count. With 2500 terms and 1000,
  // one pass leaves 3 groups.
  while (starts.size() > most) {
    out.clear();
    out.reserve(terms.size() + (starts.size() / most + 1) * group.t.toks.size());
    next.clear();
    for (std::size_t k = 0; k < starts.size(); k += most) {
      const std::size_t end = k + most < starts.size() ? starts[k + most] : terms.size();
      next.push_back(static_cast<std::uint32_t>(out.size()));
      fill(out, group, hole<"terms">(token_span(terms).subspan(starts[k], end - starts[k])));
    }
    terms.swap(out);
    starts.swap(next);
  }
  return terms;
}

}  // namespace varlo
