/*
 * Parses the generic parts of Rust syntax: parameter lists in `<...>`, `where` clauses, `for<...>`
 * binders and the bound lists joined by "+". The parsers share the cursor `p.pos`, move it past
 * what they accept and hand a false result straight up to their caller. parse_generics and
 * parse_where also record what they read as half-open ranges of token indices in `generics`, while
 * the other parsers only check and advance. Bound lists recurse through parse_bounds and
 * parse_bound when a group holds a list of its own.
 */
#include "syntax/internal.hpp"

namespace varlo {

namespace {

// "'b + 'c" after a lifetime's ":"; a trailing "+" is allowed.
void parse_lifetime_bounds(parser& p) {
  // An empty list leaves the cursor in place. After a "+" the loop looks for a lifetime again, so
  // whatever else stands there is left to the caller.
  while (peek_lifetime(p)) {
    skip_lifetime(p);
    if (!eat_punct(p, '+')) return;
  }
}

// Whether a bound starts at the cursor, so that an empty list can end without a message.
bool can_begin_bound(const parser& p, bool precise) {
  return peek_lifetime(p) || peek_punct(p, '?') || peek_group(p, delimiter::paren) || peek_group(p, delimiter::none) ||
         peek_ident(p, "for") || peek_op(p, "::") || peek_path_start(p) || (precise && peek_ident(p, "use"));
}

// "[for<..>] [async] [?] Path".
bool parse_trait_bound(parser& p) {
  // Kept past the binder's own tokens, because the "?" it rules out is reached only after an
  // optional `async`.
  const bool binder = peek_ident(p, "for");
  if (binder && !parse_for_binder(p)) return false;
  // `async Fn()`; a bound that is a path named `async` (2015) is read as that path.
  if (peek_ident(p, "async") && (peek_path_start(p, 1) || peek_op(p, "::", 1))) ++p.pos;
  if (binder && peek_punct(p, '?')) {
    return fail_at(p, p.pos, p.pos, "`for<...>` binder not allowed with `?` trait polarity modifier");
  }
  eat_punct(p, '?');
  if (!peek_path_start(p) && !peek_op(p, "::")) return fail(p, "trait bound");
  return parse_path_with(p, path_style::type);
}

// "use<'a, T>": the generic parameters that an `impl Trait` captures.
bool parse_precise_capture(parser& p) {
  if (!eat_punct(p, '<')) return fail(p, "`<`");
  // ">" is tried first on each round, so `use<>` and a trailing comma both pass. The check at the
  // end of a round only peeks at ">", leaving it for this test to consume.
  while (!eat_punct(p, '>')) {
    if (peek_lifetime(p)) {
      skip_lifetime(p);
    } else if (peek_name(p) || peek_ident(p, "Self")) {
      ++p.pos;
    } else {
      return fail(p, "lifetime or type parameter");
    }
    if (!eat_punct(p, ',') && !peek_punct(p, '>')) return fail(p, "`,` or `>`");
  }
  return true;
}

// One bound: a lifetime, a trait bound, parenthesized or not, or "use<..>".
bool parse_bound(parser& p, bool precise) {
  // A bound can contain a whole list again through an undelimited group, so the depth is limited
  // here.
  nesting n(p);
  if (!n.ok) return too_deep(p);
  if (peek_lifetime(p)) {
    skip_lifetime(p);
    return true;
  }
  // Parentheses hold exactly one trait bound: `(A + B)` fails at the "+", and a lifetime inside is
  // refused.
  if (peek_group(p, delimiter::paren)) {
    return in_group(p, [](parser& g) { return parse_trait_bound(g) && expect_end(g); });
  }
  // An undelimited group may carry a whole list such as `A + B`, so it goes back to parse_bounds;
  // an empty one is an error.
  if (peek_group(p, delimiter::none)) {
    return in_group(p, [&](parser& g) { return parse_bounds(g, bounds_mode::some, precise) && expect_end(g); });
  }
  if (precise && eat_ident(p, "use")) return parse_precise_capture(p);
  return parse_trait_bound(p);
}

// Whether the "<" at the cursor opens generic parameters rather than a qualified path, by rustc's
// rule: "<" followed by ">", "#" or `const`, or by a lifetime or an identifier and then one of
// ">", ",", ":", "=" or "?".
bool peek_where_params(const parser& p) {
  if (!peek_punct(p, '<')) return false;
  if (peek_punct(p, '>', 1) || peek_punct(p, '#', 1) || peek_ident(p, "const", 1)) return true;
  // Offset from the "<" of the token that decides. In `<T: A>` the name is at 1, so the ":" is
  // read at 2; a lifetime may span several tokens, so its length is added instead.
  std::uint32_t after = 0;
  if (const std::uint32_t length = lifetime_length(p, 1); length != 0) {
    after = 1 + length;
  } else if (const token* t = peek(p, 1); t != nullptr && t->kind == token_kind::ident) {
    after = 2;
  } else {
    return false;
  }
  const token* next = peek(p, after);
  if (next == nullptr || next->kind != token_kind::punct) return false;
  switch (next->ch) {
    case '>':
    case ',':
    case '?': return true;
    // `<T::X as Tr>` begins with a path, so "::" must not pass for the ":" of a bound.
    case ':': return !peek_op(p, "::", after);
    case '=': return !peek_op(p, "==", after) && !peek_op(p, "=>", after);
    default: return false;
  }
}

// "'a: 'b", or "[for<..>] T: bounds".
bool parse_where_predicate(parser& p) {
  if (peek_lifetime(p)) {
    skip_lifetime(p);
    if (!peek_single_colon(p)) return fail(p, "`:`");
    ++p.pos;
    parse_lifetime_bounds(p);
    return true;
  }
  if (peek_ident(p, "for") && !parse_for_binder(p)) return false;
  if (!parse_type_with(p, true)) return false;
  if (peek_single_eq(p))
    return fail_at(p, p.pos, p.pos, "equality constraints are not yet supported in `where` clauses");
  if (!peek_single_colon(p)) return fail(p, "`:`");
  ++p.pos;
  // `T:` with nothing after it is a valid predicate, hence the mode that accepts an empty list.
  return parse_bounds(p, bounds_mode::any, false);
}

}  // namespace

bool parse_for_binder(parser& p) {
  if (!eat_ident(p, "for")) return fail(p, "`for`");
  if (!eat_punct(p, '<')) return fail(p, "`<`");
  while (!eat_punct(p, '>')) {
    if (!parse_attrs(p, nullptr, false) || !eat_lifetime(p)) return false;
    if (peek_single_colon(p)) return fail_at(p, p.pos, p.pos, "lifetime bounds cannot be used in this context");
    if (!eat_punct(p, ',') && !peek_punct(p, '>')) return fail(p, "`,` or `>`");
  }
  return true;
}

// `one` stops after the first bound and leaves a following "+" unread; the other modes read on and
// allow a trailing "+". Only `any` accepts an empty list.
bool parse_bounds(parser& p, bounds_mode mode, bool precise) {
  const std::uint32_t begin = p.pos;
  bool any = false;
  while (can_begin_bound(p, precise)) {
    if (!parse_bound(p, precise)) return false;
    any = true;
    if (mode == bounds_mode::one || !eat_punct(p, '+')) break;
  }
  if (!any && mode != bounds_mode::any) {
    // Points at the token before the empty list. The test for 0 keeps the unsigned index from
    // wrapping.
    const std::uint32_t at = begin > 0 ? begin - 1 : begin;
    return fail_at(p, at, at, "at least one trait must be specified");
  }
  return true;
}

bool parse_generics(parser& p, generics& out) {
  out.lt = p.pos;
  if (!eat_punct(p, '<')) return fail(p, "`<`");
  const std::uint32_t written = p.pos;
  bool past_lifetimes = false;
  bool past_default = false;
  // Only peeks at ">", since its index is stored in `gt` after the loop.
  while (!peek_punct(p, '>')) {
    generic_param g;
    const std::uint32_t start = p.pos;
    if (!parse_attrs(p, nullptr, false)) return false;
    g.attrs = range{start, p.pos};
    std::uint32_t eq = 0;
    if (const std::uint32_t length = lifetime_length(p); length != 0) {
      if (past_lifetimes) {
        return fail_at(p, p.pos, p.pos + length - 1,
                       "lifetime parameters must be declared prior to type and const parameters");
      }
      g.kind = param_kind::lifetime;
      g.name = range{p.pos, p.pos + length};
      p.pos += length;
      // Without a ":" the bounds stay an empty range just after the name.
      g.bounds.begin = p.pos;
      if (peek_single_colon(p)) {
        g.bounds.begin = ++p.pos;
        parse_lifetime_bounds(p);
      }
      g.bounds.end = p.pos;
    } else {
      const bool constant = eat_ident(p, "const");
      g.kind = constant ? param_kind::constant : param_kind::type;
      std::uint32_t name = 0;
      if (!eat_name(p, constant ? "identifier" : "generic parameter", &name)) return false;
      g.name = range{name, name + 1};
      if (constant && !peek_single_colon(p)) return fail(p, "`:`");
      g.bounds.begin = p.pos;
      if (peek_single_colon(p)) {
        // For a const parameter, `bounds` holds its type.
        g.bounds.begin = ++p.pos;
        if (constant ? !parse_type_with(p, true) : !parse_bounds(p, bounds_mode::any, false)) return false;
      }
      g.bounds.end = p.pos;
      if (peek_single_eq(p)) {
        // 0 can mean "no default" because "<" and a name precede an "=", so its index is never 0.
        eq = p.pos++;
        g.default_value.begin = p.pos;
        if (constant ? !parse_const_arg(p) : !parse_type_with(p, true)) return false;
      } else if (past_default) {
        return fail_at(p, name, name, "generic parameters with a default must be trailing");
      }
      past_lifetimes = true;
      past_default = past_default || eq != 0;
    }
    // With "<" at 0, `<T: A = u8>` gives bounds 3..4, `eq` 4, default 5..6, declared 1..6 and
    // without_default 1..4. Attributes count as part of the declared range.
    g.default_value = eq != 0 ? range{g.default_value.begin, p.pos} : range{p.pos, p.pos};
    g.declared = range{start, p.pos};
    g.without_default = eq != 0 ? range{start, eq} : g.declared;
    if (peek_punct(p, ',')) g.comma = p.pos++;
    out.params.push_back(g);
    if (!g.comma && !peek_punct(p, '>')) return fail(p, "`,` or `>`");
  }
  out.params_written = range{written, p.pos};
  out.gt = p.pos++;
  return true;
}

bool parse_where(parser& p, generics& out) {
  out.where_token = p.pos;
  if (!eat_ident(p, "where")) return fail(p, "`where`");
  const std::uint32_t begin = p.pos;
  // rustc keeps "where <" for generic parameters of the clause itself when what follows reads as
  // a parameter list; otherwise the "<" opens a qualified path such as `<T as Tr>::X: Copy`.
  if (peek_where_params(p))
    return fail_at(p, p.pos, p.pos, "generic parameters on `where` clauses are reserved for future use");
  // A bare `where` is accepted with an empty range. A predicate without a comma ends the clause,
  // and what follows is the caller's to judge.
  while (!at_end(p) && !peek_group(p, delimiter::brace) && !peek_punct(p, ';')) {
    if (!parse_where_predicate(p)) return false;
    if (!eat_punct(p, ',')) break;
  }
  out.where_predicates = range{begin, p.pos};
  return true;
}

}  // namespace varlo
