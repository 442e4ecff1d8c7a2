// The reader's cursor and the grammar entry points that other parts of the engine (the attribute
// reader) parse with. Every parse function consumes what it accepts and returns true, or records
// an error in the parser and returns false; after a false the cursor position is unspecified.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/syntax.hpp"

namespace varlo {

struct parser {
  const tokens& in;
  std::uint32_t pos = 0;
  std::uint32_t end = 0;  // one past the last token this parser may read
  unsigned depth = 0;     // the groups this parser reads inside, up to max_depth
  syntax_error error;
  unsigned nesting = 0;  // the grammar levels open on the way here, up to max_nesting
};

// A parser over the content of the group that opens at `open`, one level deeper than `outer`.
parser enter_group(const parser& outer, std::uint32_t open);

inline bool at_end(const parser& p) {
  return p.pos >= p.end;
}
// The token `ahead` positions on, or nullptr past the end.
const token* peek(const parser& p, std::uint32_t ahead = 0);
bool peek_punct(const parser& p, char c, std::uint32_t ahead = 0);
// An operator of several puncts such as "::", "->", "..=": all joint but the last.
bool peek_op(const parser& p, std::string_view op, std::uint32_t ahead = 0);
bool peek_ident(const parser& p, std::string_view s, std::uint32_t ahead = 0);
bool eat_punct(parser& p, char c);
bool eat_op(parser& p, std::string_view op);
bool eat_ident(parser& p, std::string_view s);

// Records "expected <what>" at the current token (or at the end of the group) and returns false.
bool fail(parser& p, std::string_view what);
// Records `message` as given, at tokens [first, last].
bool fail_at(parser& p, std::uint32_t first, std::uint32_t last, std::string message);

bool parse_expr(parser& p);  // one expression, stopping before a "," or the end
bool parse_type(parser& p);  // one type
bool parse_path(parser& p);  // a path as in an attribute: segments joined by "::", optional leading "::"

}  // namespace varlo
