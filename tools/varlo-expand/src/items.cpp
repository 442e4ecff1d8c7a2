/*
 * Finds the end of a declaration in one forward scan that jumps over whole groups, so the ";" in
 * "where [T; 4]: Copy" is never seen.
 */
#include "items.hpp"

namespace varlo_tool {

using varlo::after_group;
using varlo::token;
using varlo::token_kind;

std::uint32_t declaration_end(const varlo::tokens& toks, std::uint32_t i, std::uint32_t end) {
  unsigned angles = 0;
  while (i < end) {
    const token& t = toks[i];
    if (t.kind == token_kind::open) {
      if (t.delim == varlo::delimiter::brace && angles == 0) return after_group(toks, i);
      i = after_group(toks, i);
      continue;
    }
    // The ">" of "->" or "=>" closes no angle bracket: in "<F: Fn() -> u8>" only the last ">"
    // takes `angles` from 1 to 0.
    const bool arrow = i > 0 && toks[i - 1].kind == token_kind::punct && toks[i - 1].joint &&
                       (toks[i - 1].ch == '-' || toks[i - 1].ch == '=');
    if (varlo::is_punct(t, '<')) {
      ++angles;
    } else if (varlo::is_punct(t, '>') && !arrow) {
      if (angles > 0) --angles;
    } else if (varlo::is_punct(t, ';') && angles == 0) {
      return i + 1;
    }
    ++i;
  }
  return end;
}

}  // namespace varlo_tool
