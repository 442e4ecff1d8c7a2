// The reader's cursor over a validated token buffer, and the scanner of the one expression that
// the compiler leaves unchecked. The compiler has parsed every declaration a derive is handed, so
// the reader locates what the derives read and leaves validation to it.
#pragma once

#include <cstdint>
#include <string_view>

#include "syntax/syntax.hpp"

namespace varlo {

// A position in [pos, end) of one group's content (or of the whole input). The cursor looks
// through invisible groups: a macro fragment arrives in one, and its tokens count as if written
// in place. Only the cursor's functions (here and in cursor.cpp) look into such groups; the
// reader's skips (`skip_until`) and the ranges it hands over take them whole.
struct cursor {
  const tokens& in;
  std::uint32_t pos = 0;
  std::uint32_t end = 0;
  syntax_error error;
};

// The cursor over the content of the group that opens at `open`.
cursor enter(const cursor& outer, std::uint32_t open);

// The index of the token `peek` finds: the next one that is not the delimiter of an invisible
// group, or `end`.
std::uint32_t peek_index(const cursor& c);
// The token `ahead` tokens on (a group counting as one), as `peek_index` finds it; nullptr past
// the end.
const token* peek(const cursor& c, std::uint32_t ahead = 0);
bool at_end(const cursor& c);
bool peek_kind(const cursor& c, token_kind kind, std::uint32_t ahead = 0);
bool peek_punct(const cursor& c, char ch, std::uint32_t ahead = 0);
bool peek_ident(const cursor& c, std::string_view s, std::uint32_t ahead = 0);
// A group with visible delimiters `d`.
bool peek_group(const cursor& c, delimiter d, std::uint32_t ahead = 0);
// "'" and an identifier: a lifetime or a label.
bool peek_lifetime(const cursor& c);
// An operator of several puncts ("::", "->", "..="), each joint to the next.
bool peek_op(const cursor& c, std::string_view op);

// Moves past the next token (a visible group whole), then out of the invisible groups that end
// there; the position stays before any invisible group that opens next, so that a range ending
// there holds none of it.
void bump(cursor& c, std::uint32_t count = 1);
bool eat_punct(cursor& c, char ch);
bool eat_ident(cursor& c, std::string_view s);
bool eat_op(cursor& c, std::string_view op);

// Moves past empty invisible groups at the position: a macro's `vis` fragment that holds nothing.
void skip_empty_groups(cursor& c);

// One past the invisible group that opens right at the position (a macro fragment handed over
// whole), or the position itself when none opens there.
std::uint32_t fragment_end(const cursor& c);

// The content of the invisible group that is the whole of `r`, or `r` when it is no such group.
range invisible_content(const tokens& in, range r);

// Records `message` ("expected ...") at the next token (a group whole) or, at the end, at the
// close of the group being read, and returns false.
bool fail(cursor& c, std::string_view message);
// Records `message` at tokens [first, last] unless an error is recorded already; returns false.
bool fail_at(cursor& c, std::uint32_t first, std::uint32_t last, std::string_view message);

// Checks that the groups of `r` pair their opens and closes, and that none nests deeper than
// max_depth counting `base` groups around `r`; with `skip_attrs` the content of attributes is not
// counted, as only the helper attribute's expression is read there, and checked on its own.
bool check_groups(const tokens& in, range r, unsigned base, bool skip_attrs, syntax_error& error);

// Moves past tokens up to one of `stops` at the top level ("," ";" "=" "{" and ">", the last
// closing a "<" opened before the cursor), counting "<" and ">" outside groups, "->" aside.
void skip_until(cursor& c, std::string_view stops);

// Moves past one expression, to the first token that cannot continue it; fails where no expression
// starts or one breaks off.
bool scan_expr(cursor& c);

// `scan_expr`, telling whether the expression's top level holds a binary operator (a range's
// among them) or a cast, where a prefix operator written before the expression would take only the
// first operand: "&" before `a * 2` means `(&a) * 2`. A leading range, a closure or a jump
// (`return`, `break`, ...) takes all that follows, so what stands there is not at the top level.
bool scan_expr(cursor& c, bool& loose);

}  // namespace varlo
