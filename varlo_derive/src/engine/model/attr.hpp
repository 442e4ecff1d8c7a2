// The field helper attribute `#[varlo(ctx = EXPR)]`.
#pragma once

#include <optional>
#include <string_view>

#include "syntax/syntax.hpp"

namespace varlo {

// The first attribute of the field whose path is exactly the single identifier `name`.
const attribute* get_attr(const tokens& in, std::string_view name, const field& f);

// A field's context expression, or the error tokens of its malformed attribute.
struct context_expr {
  tokens toks;
  bool malformed = false;
  bool loose = false;  // a "&" before it would take only its first operand (see scan_expr)
};

// The field's context expression: absent without a `ctx` item, the last `ctx` item's expression
// tokens, or, for a malformed attribute, the error tokens that report it where they stand (their
// text kept in `texts`).
std::optional<context_expr> custom_ctx(const tokens& in, const field& f, text_arena& texts);

// "::core::compile_error! { "message" }" positioned at the error's tokens, the literal kept in
// `texts`.
tokens error_tokens(const syntax_error& error, text_arena& texts);

}  // namespace varlo
