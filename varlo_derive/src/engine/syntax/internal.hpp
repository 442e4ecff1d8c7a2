// Grammar functions that the reader's files share: cursor helpers beyond parser.hpp and the entry
// of each grammar area, with the switches that only the reader itself needs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "syntax/parser.hpp"

namespace varlo {

// The grammar levels (a type inside a type, an operand inside an operator) that may be open at
// once. The common shapes cost the grammar one to four levels a group, so groups that nest within
// max_depth read; chains without groups (`&&&&T`, `- - -1`) stop here.
inline constexpr unsigned max_nesting = 4 * max_depth;

// Holds one level of grammar nesting while it lives; `ok` is false once the limit is passed.
struct nesting {
  parser& p;
  bool ok;
  explicit nesting(parser& q) : p(q), ok(++q.nesting <= max_nesting) {}
  ~nesting() { --p.nesting; }
  nesting(const nesting&) = delete;
  nesting& operator=(const nesting&) = delete;
};

// Records the nesting error at the current token and returns false.
bool too_deep(parser& p);

// ---- cursor (syntax_cursor.cpp)

// The close of the group opening at `open`, or 0 when `open` is no group that closes inside `p`.
std::uint32_t group_close(const parser& p, std::uint32_t open);
bool peek_group(const parser& p, delimiter d, std::uint32_t ahead = 0);
bool peek_any_group(const parser& p, std::uint32_t ahead = 0);
bool peek_literal(const parser& p, std::uint32_t ahead = 0);
// "'" followed by an identifier that is no keyword but `static` or `_`: a lifetime or a label. A
// macro's `lifetime` fragment arrives inside invisible groups, which count as part of it.
bool peek_lifetime(const parser& p, std::uint32_t ahead = 0);
// The tokens of the lifetime `ahead` of the cursor, its invisible groups included; 0 for none.
std::uint32_t lifetime_length(const parser& p, std::uint32_t ahead = 0);
// The same over a token buffer: the lifetime at `i` that ends by `end`.
std::uint32_t lifetime_length(const tokens& in, std::uint64_t i, std::uint32_t end);
// Moves past the lifetime at the cursor, if any.
void skip_lifetime(parser& p);
// A lifetime that may name a label: not 'static or '_.
bool peek_label(const parser& p, std::uint32_t ahead = 0);
// The literal `ahead` of the cursor, bare or inside the invisible groups of a macro's `literal` or
// `expr` fragment, with the tokens it covers in `length`; nullptr for none.
const token* peek_literal_through(const parser& p, std::uint32_t& length, std::uint32_t ahead = 0);
// An identifier that may name something: no keyword, not "_".
bool peek_name(const parser& p, std::uint32_t ahead = 0);
// An identifier that may start a path: a name, or self, Self, super, crate, $crate.
bool peek_path_start(const parser& p, std::uint32_t ahead = 0);
// A single "|" that is not the start of "||" or "|=".
bool peek_single_bar(const parser& p);
// A single "=" that is not the start of "==" or "=>".
bool peek_single_eq(const parser& p);
// A single ":" that is not the start of "::".
bool peek_single_colon(const parser& p);
bool is_keyword(std::string_view word);

// Moves past one token tree: a token, or a whole group.
bool skip_tree(parser& p);
// Fails with "unexpected token" unless the parser has read everything it may.
bool expect_end(parser& p);
// Moves the error of a nested parser to `outer` and returns false.
bool lift(parser& outer, parser& inner);
bool eat_lifetime(parser& p);
// Consumes a name (see peek_name), failing with "expected <what>".
bool eat_name(parser& p, std::string_view what, std::uint32_t* at = nullptr);

// Runs `body` on the content of the group at the cursor, then moves past the group.
template <class body_fn>
bool in_group(parser& p, body_fn&& body) {
  const std::uint32_t open = p.pos;
  const std::uint32_t close = group_close(p, open);
  if (close == 0) return fail(p, "a delimited group");
  parser g = enter_group(p, open);
  if (g.depth > max_depth) return fail_at(p, open, close, "nesting too deep");
  if (!body(g)) return lift(p, g);
  p.pos = close + 1;
  return true;
}

// ---- items (syntax_items.cpp)

// Outer attributes (inner ones too with `allow_inner`), appended to `out` when it is given.
bool parse_attrs(parser& p, std::vector<attribute>* out, bool allow_inner);
// A visibility, possibly none; `out` covers what was written.
bool parse_vis(parser& p, range& out);
// From the item keyword of a struct, enum or union through its body.
bool parse_adt(parser& p, derive_input& out);
// The item keywords that start a struct, enum or union at the cursor.
bool peek_adt(const parser& p);

// ---- generics (syntax_generics.cpp)

bool parse_generics(parser& p, generics& out);
bool parse_where(parser& p, generics& out);
// "for<'a, 'b>" with its lifetimes.
bool parse_for_binder(parser& p);

enum class bounds_mode : std::uint8_t {
  any,   // a parameter's or a predicate's bounds: possibly none
  some,  // "impl" and "dyn": at least one
  one,   // "impl" and "dyn" where a "+" would be ambiguous
};
// Bounds joined by "+" (a trailing "+" allowed); `precise` admits "use<..>".
bool parse_bounds(parser& p, bounds_mode mode, bool precise);

// ---- types and paths (syntax_types.cpp, syntax_paths.cpp)

bool parse_type_with(parser& p, bool allow_plus);
// After a type that names a trait, with `allow_plus`: the "+ bounds" that make it a trait object
// without `dyn` (`Tr + Send`, 2015 and 2018 style).
bool parse_more_bounds(parser& p, bool allow_plus);
// `dyn` at the cursor as the keyword of a trait object rather than a 2015 path named `dyn`.
bool peek_dyn(const parser& p);

enum class path_style : std::uint8_t {
  plain,  // no generic arguments: attributes, visibility, macro names
  expr,   // generic arguments only after "::"
  type,   // "<..>" and "(..) -> T" directly after a segment
};
// A path from its optional leading "::"; `plain` says whether it held no generic arguments.
bool parse_path_with(parser& p, path_style style, bool* plain = nullptr);
// "<T>::a" or "<T as Trait>::a" and the segments after it.
bool parse_qualified_path(parser& p, path_style style);
// One segment: an identifier with the arguments that `style` admits.
bool parse_path_segment(parser& p, path_style style, bool* plain);
// "<..>": generic arguments at the cursor.
bool parse_generic_args(parser& p);
// A const argument or default: a literal, "-" and a literal, a block or a single identifier.
bool parse_const_arg(parser& p);

// ---- expressions, blocks, patterns (syntax_exprs.cpp, syntax_blocks.cpp, syntax_patterns.cpp)

inline constexpr unsigned no_struct = 1;   // a "{" after a path opens a block, not a struct literal
inline constexpr unsigned stmt = 2;        // at the start of a statement or arm: a block-like expression ends it
inline constexpr unsigned stmt_macro = 4;  // at the start of a statement: so does a macro call in braces
inline constexpr unsigned let_chain = 8;   // in a condition: a "let" may stand as an operand of "&&"

// One expression; `block_like` tells whether it was a block-like expression that ended a statement,
// `lazy` whether its outermost operator is "&&" or "||".
bool parse_expr_with(parser& p, unsigned flags, bool* block_like = nullptr, bool* lazy = nullptr);
bool can_begin_expr(const parser& p, unsigned flags);
// The condition of "if", "while" and a match guard, where a "let" may stand.
bool parse_condition(parser& p, unsigned flags);
// A "{" block at the cursor with its statements.
bool parse_block(parser& p);
bool peek_block(const parser& p);
// A statement-level item inside a block, from its visibility.
bool parse_local_item(parser& p);
// "if .. else ..", "match", and the loops "loop", "while" and "for", each at its keyword.
bool parse_if(parser& p);
bool parse_match(parser& p);
bool parse_loop(parser& p);
bool peek_local_item(const parser& p);
bool parse_pattern(parser& p, bool top_alt);

}  // namespace varlo
