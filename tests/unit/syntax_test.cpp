// The reader on whole declarations: what it accepts, the model it builds, what it rejects and
// where it says so, and that no input makes it read out of bounds or recurse without limit.
#include "syntax/syntax.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support.hpp"
#include "syntax/cursor.hpp"

namespace varlo {
namespace {

struct parsed {
  tokens in;
  derive_input d;
  syntax_error error;
  bool ok = false;
};

parsed read(std::string_view src) {
  parsed r;
  r.in = lex_ok(src);
  r.ok = parse_derive_input(r.in, r.d, r.error);
  return r;
}

// Recomputes every group's jumps after tokens were inserted or removed.
void rejump(tokens& t) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == token_kind::open) open.push_back(i);
    if (t[i].kind == token_kind::close) {
      const std::size_t o = open.back();
      open.pop_back();
      t[o].jump = static_cast<std::int32_t>(i - o);
      t[i].jump = -t[o].jump;
    }
  }
}

// Lexes `src` where "$( .. )" stands for an invisible group, as macro_rules! substitution makes.
tokens lex_invisible(std::string_view src) {
  tokens lexed = lex_ok(src);
  tokens out;
  std::vector<bool> invisible;  // per open group on the way: does it become invisible
  for (std::size_t i = 0; i < lexed.size(); ++i) {
    token t = lexed[i];
    if (is_punct(t, '$') && i + 1 < lexed.size() && is_open(lexed[i + 1], delimiter::paren)) {
      invisible.push_back(true);
      t = lexed[++i];
      t.delim = delimiter::none;
    } else if (t.kind == token_kind::open) {
      invisible.push_back(false);
    } else if (t.kind == token_kind::close) {
      if (invisible.back()) t.delim = delimiter::none;
      invisible.pop_back();
    }
    out.push_back(t);
  }
  rejump(out);
  return out;
}

TEST(syntax, accepts_declarations) {
  const char* const cases[] = {
      // Data kinds and bodies.
      "struct S;",
      "struct S {}",
      "struct S();",
      "struct S { a: u8, }",
      "struct S(u8, u16,);",
      "enum E {}",
      "enum E { A, B(u8), C { x: u8 }, D = 3, E(u8) = 4, }",
      "enum E { #[doc = \"a\"] A = 1 << 2, #[cfg(x)] B = -1 }",
      "union U { a: u8, b: u16 }",
      "union U<T: Copy> where T: Clone { a: T }",
      // Attributes and visibility.
      "/// doc\n#[derive(Pread)] #[repr(C)] #[varlo = 1 + 2] #[a::b] #[::c] pub struct S;",
      "#[unsafe(no_mangle)] struct S;",
      "#[a[1]] #[b{2}] #[c()] struct S;",
      "pub(crate) struct S;",
      "pub(self) struct S;",
      "pub(super) struct S;",
      "pub(in crate::a::b) struct S;",
      "struct S(pub (u8, u16), pub(crate) u8, pub (crate::T));",
      "struct S { pub(in self::a) a: u8, #[x] #[y] pub b: u8 }",
      "struct r#type { r#fn: u8 }",
      "union union { union: u8 }",
      // Generics.
      "struct S<> {}",
      "struct S<'a, 'b: 'a, 'c: 'a + 'b +, T: 'a + ?Sized, U = u8>(&'a T, U);",
      "struct S<T: for<'x> Fn(&'x u8) -> u8 + Send, U: (Copy) + (?Sized) + (for<'a> Tr<'a>)>(T, U);",
      "struct S<T: Iterator<Item = u8>, U: Tr<Assoc<'static> = u8, Other: Copy>>(T, U);",
      "struct S<const N: usize, const M: i8 = -1, const B: bool = true, const C: usize = { 1 + 2 }>;",
      "struct S<const N: usize = N2, T = [u8; 3],>;",
      "struct S<#[a] 'a, #[b] T, #[c] const N: u8>(&'a T);",
      "struct S<T:, U: ,>(T, U);",
      "struct S<T: async Fn() + ::std::marker::Copy + self::Tr + super::Tr + crate::Tr>(T);",
      // Where clauses in each position.
      "struct S<T> where T: X { a: T }",
      "struct S<T>(T) where T: X;",
      "struct S<T> where T: X;",
      "struct S where u8: Copy;",
      "struct S<T> where {}",
      "enum E<T> where T: X { A(T) }",
      "struct S<'a, T> where T: X + 'a, 'a: 'static, for<'x> &'x T: Y, <T as A>::B: C, [T; 2]: D, (): E, T:, "
      "{ a: &'a T }",
      "struct S<T> where T: Fn() -> u8 { a: T }",
      "struct S<T> where T::A: Copy, Vec<T>: Clone, fn(T) -> T: Copy, for<'a> fn(&'a T): Copy, dyn Tr + Send: Tr, {}",
      // The 2018 keywords as the names of a 2015 crate.
      "struct S { async: u8, dyn: u16, await: u8, try: u8 }",
      "struct S<'async, 'dyn, async, dyn: async + try::X, await, try>(&'async async, &'dyn dyn, await, try);",
      "struct dyn<T: async>(Box<dyn>, Box<dyn Tr<T>>, T) where dyn: Tr;",
      // Trait objects without `dyn` in each place a type stands.
      "struct S<'a>(&'a (Tr + 'a));",
      "struct S<'a, T: Iterator<Item = Fn() + 'a> = Box<Tr + Send>> where Box<Fn() + 'a>: Send, Tr + 'a: Tr "
      "{ f: Tr + 'a, g: Box<'a + Tr>, h: &'a T }",
      // A qualified path first in a where clause: "<" opens no parameter list here.
      "struct S<T: Tr> where <T as Tr>::X: Copy { a: u8 }",
      "struct S<T: Tr>(T) where <T as Tr>::X: Copy, <T as Tr>::X: Clone;",
      "struct S<T> where <u8 as Tr>::X: Copy, { a: T }",
      "struct S<'a, T> where <&'a T as Tr>::X: Copy, <(T) as Tr>::X: Copy { a: &'a T }",
      "struct S<T> where <T::X as Tr>::X: Copy, <Vec<T> as Tr>::X: Copy, <Self as Tr>::X: Copy { a: T }",
      "struct S<T> where <<T as A>::B as C>::D: Copy, <[T; 1] as Tr>::X: Copy, <dyn Tr as Tr>::X: Copy { a: T }",
  };
  for (const char* src : cases) {
    const parsed r = read(src);
    EXPECT_TRUE(r.ok) << src << "\n  error: " << r.error.message;
  }
}

TEST(syntax, builds_the_model) {
  const parsed r = read(
      "#[doc = \"x\"] #[derive(Pread)] pub(crate) struct S<'a, T: Copy + 'a = u8, const N: usize = 3> "
      "where T: Default, { #[varlo(ctx = c)] pub a: &'a [T; N], b: u8 }");
  ASSERT_TRUE(r.ok) << r.error.message;
  const derive_input& d = r.d;
  const tokens& in = r.in;
  ASSERT_EQ(d.attrs.size(), 2u);
  EXPECT_TOKENS(slice(in, d.attrs[0].all), "#[doc = \"x\"]");
  EXPECT_TOKENS(slice(in, d.attrs[0].path), "doc");
  EXPECT_TOKENS(slice(in, d.attrs[0].args), "= \"x\"");
  EXPECT_TOKENS(slice(in, d.attrs[1].args), "(Pread)");
  EXPECT_FALSE(d.attrs[1].inner);
  EXPECT_TOKENS(slice(in, d.vis), "pub(crate)");
  EXPECT_EQ(in[d.name].text, "S");
  EXPECT_EQ(d.kind, data_kind::named);
  ASSERT_TRUE(d.gen.lt && d.gen.gt);
  EXPECT_TRUE(is_punct(in[*d.gen.lt], '<') && is_punct(in[*d.gen.gt], '>'));
  EXPECT_TOKENS(slice(in, d.gen.params_written), "'a, T: Copy + 'a = u8, const N: usize = 3");
  ASSERT_TRUE(d.gen.where_token);
  EXPECT_TRUE(is_ident(in[*d.gen.where_token], "where"));
  EXPECT_TOKENS(slice(in, d.gen.where_predicates), "T: Default,");
  ASSERT_EQ(d.fields.size(), 2u);
  EXPECT_EQ(d.fields[0].attrs.size(), 1u);
  EXPECT_TOKENS(slice(in, d.fields[0].vis), "pub");
  EXPECT_EQ(in[*d.fields[0].name].text, "a");
  EXPECT_TOKENS(slice(in, d.fields[0].type), "&'a [T; N]");
  EXPECT_TRUE(d.fields[1].vis.empty());
  EXPECT_TOKENS(slice(in, d.fields[1].type), "u8");
}

TEST(syntax, data_kinds_and_fields) {
  struct row {
    const char* src;
    data_kind kind;
    std::vector<std::string> fields;  // "name: type", or the type alone for a positional field
  };
  const row cases[] = {
      {"struct S;", data_kind::unit, {}},
      {"struct S<T> where T: X;", data_kind::unit, {}},
      {"struct S {}", data_kind::named, {}},
      {"struct S();", data_kind::tuple, {}},
      {"struct S<T>(pub T, Vec<T>) where T: X;", data_kind::tuple, {"T", "Vec<T>"}},
      {"struct S { a: fn(u8) -> u8, b: [u8; 2 * 3] }", data_kind::named, {"a: fn(u8) -> u8", "b: [u8; 2 * 3]"}},
      {"enum E { A { x: u8 }, B(u16) }", data_kind::enumeration, {}},
      {"union U { a: u8, b: u16 }", data_kind::union_, {"a: u8", "b: u16"}},
  };
  for (const row& c : cases) {
    const parsed r = read(c.src);
    ASSERT_TRUE(r.ok) << c.src << ": " << r.error.message;
    EXPECT_EQ(r.d.kind, c.kind) << c.src;
    ASSERT_EQ(r.d.fields.size(), c.fields.size()) << c.src;
    for (std::size_t i = 0; i < c.fields.size(); ++i) {
      const field& f = r.d.fields[i];
      std::string want = c.fields[i];
      if (f.name) {
        const std::string prefix = std::string(r.in[*f.name].text) + ": ";
        ASSERT_TRUE(want.starts_with(prefix)) << c.src << " field " << i;
        want = want.substr(prefix.size());
      }
      EXPECT_TOKENS(slice(r.in, f.type), want);
    }
  }
}

TEST(syntax, generic_params) {
  struct row {
    const char* src;
    std::size_t index;
    param_kind kind;
    const char* name;
    const char* bounds;
    const char* default_value;
    const char* without_default;
    bool comma;
  };
  const row cases[] = {
      {"struct S<'a>;", 0, param_kind::lifetime, "'a", "", "", "'a", false},
      {"struct S<'a, 'b: 'a + 'static>;", 1, param_kind::lifetime, "'b", "'a + 'static", "", "'b: 'a + 'static", false},
      {"struct S<T,>;", 0, param_kind::type, "T", "", "", "T", true},
      {"struct S<T: Copy + ?Sized = u8>;", 0, param_kind::type, "T", "Copy + ?Sized", "u8", "T: Copy + ?Sized", false},
      {"struct S<T = Vec<u8>, U = u8>;", 0, param_kind::type, "T", "", "Vec<u8>", "T", true},
      {"struct S<T:>;", 0, param_kind::type, "T", "", "", "T:", false},
      {"struct S<#[a] T: X>;", 0, param_kind::type, "T", "X", "", "#[a] T: X", false},
      {"struct S<const N: usize>;", 0, param_kind::constant, "N", "usize", "", "const N: usize", false},
      {"struct S<const N: usize = { 2 + 3 },>;", 0, param_kind::constant, "N", "usize", "{ 2 + 3 }", "const N: usize",
       true},
      {"struct S<T, const N: i32 = -1>;", 1, param_kind::constant, "N", "i32", "-1", "const N: i32", false},
  };
  for (const row& c : cases) {
    const parsed r = read(c.src);
    ASSERT_TRUE(r.ok) << c.src << ": " << r.error.message;
    ASSERT_LT(c.index, r.d.gen.params.size()) << c.src;
    const generic_param& g = r.d.gen.params[c.index];
    EXPECT_EQ(g.kind, c.kind) << c.src;
    EXPECT_TOKENS(slice(r.in, g.name), c.name);
    EXPECT_TOKENS(slice(r.in, g.bounds), c.bounds);
    EXPECT_TOKENS(slice(r.in, g.default_value), c.default_value);
    EXPECT_TOKENS(slice(r.in, g.without_default), c.without_default);
    EXPECT_EQ(g.comma.has_value(), c.comma) << c.src;
    if (g.comma) {
      EXPECT_TRUE(is_punct(r.in[*g.comma], ','));
    }
    // The declared parameter is what was written without its comma; attributes lead it.
    EXPECT_EQ(g.declared.begin, g.attrs.begin) << c.src;
    EXPECT_EQ(g.declared.end, g.default_value.empty() ? g.without_default.end : g.default_value.end) << c.src;
  }
}

TEST(syntax, no_generics_leave_no_brackets) {
  const parsed r = read("struct S { a: u8 }");
  ASSERT_TRUE(r.ok);
  EXPECT_FALSE(r.d.gen.lt);
  EXPECT_FALSE(r.d.gen.gt);
  EXPECT_FALSE(r.d.gen.where_token);
  EXPECT_TRUE(r.d.gen.params.empty());
  const parsed empty = read("struct S<> where { a: u8 }");
  ASSERT_TRUE(empty.ok) << empty.error.message;
  EXPECT_TRUE(empty.d.gen.lt && empty.d.gen.gt && empty.d.gen.where_token);
  EXPECT_TRUE(empty.d.gen.params_written.empty());
  EXPECT_TRUE(empty.d.gen.where_predicates.empty());
}

// What the reader cannot locate: no struct, enum or union, or no body where one must stand. What
// rustc refuses inside a body that has its shape is left to rustc.
TEST(syntax, refuses_what_it_cannot_locate) {
  struct row {
    const char* src;
    const char* message;
  };
  const row cases[] = {
      {"", "expected one of: `struct`, `enum`, `union`"},
      {"fn f() {}", "expected one of: `struct`, `enum`, `union`"},
      {"pub pub struct S;", "expected one of: `struct`, `enum`, `union`"},
      {"union {}", "expected one of: `struct`, `enum`, `union`"},
      {"struct", "expected identifier"},
      {"struct S", "expected one of: `where`, `{`, `(`, `;`"},
      {"struct S: u32 { }", "expected one of: `where`, `{`, `(`, `;`"},
      {"struct S {} ;", "unexpected token"},
      {"struct S; struct T;", "unexpected token"},
      {"struct S(u8)", "expected `;`"},
      {"struct S(u8) {}", "expected `;`"},
      {"struct S<T> where T: X", "expected `{` or `;`"},
      {"struct S<T", "expected `,` or `>`"},
      {"struct S<1>;", "expected generic parameter"},
      {"struct S { a u8 }", "expected `:`"},
      {"struct S { a: }", "expected type"},
      {"struct S { 1: u8 }", "expected field name"},
      {"struct S { #[a] }", "expected field name"},
      {"struct S(u8 u8, ,);", "expected type"},
      {"enum E;", "expected `{`"},
      {"union U(u8);", "expected `{`"},
      {"# struct S;", "expected `[`"},
      {"#[] struct S;", "expected attribute path"},
  };
  for (const row& c : cases) {
    const parsed r = read(c.src);
    EXPECT_FALSE(r.ok) << c.src;
    EXPECT_EQ(r.error.message, c.message) << c.src;
  }
}

TEST(syntax, error_positions) {
  struct row {
    const char* src;
    std::uint32_t first;
    std::uint32_t last;
  };
  const row cases[] = {
      {"fn f() {}", 0, 0},               // the offending keyword
      {"struct S", 1, 1},                // past the end of the input: its last token
      {"struct S { a u8 }", 4, 4},       // the token where ":" should be
      {"struct S { a: }", 5, 5},         // at the end of a group: its close
      {"struct S { a: u8 } (x)", 7, 9},  // a whole group
      {"struct S<T, 1>;", 5, 5},         // the token where a parameter should be
  };
  for (const row& c : cases) {
    const parsed r = read(c.src);
    ASSERT_FALSE(r.ok) << c.src;
    EXPECT_EQ(r.error.first, c.first) << c.src << ": " << r.error.message;
    EXPECT_EQ(r.error.last, c.last) << c.src << ": " << r.error.message;
  }
}

TEST(syntax, invisible_groups) {
  const char* const accepted[] = {
      "struct S { a: $(u8) }",
      "struct S { a: $(Vec<$(u8)>), b: &$(str) }",
      "struct S { a: [u8; $(1 + 2) * 2] }",
      "struct S { $(pub) a: u8, $() b: u8, $(pub(crate)) c: u8 }",
      "struct S($(pub) $(u8), $() u16);",
      "#[$(doc = \"x\")] #[doc = $(\"y\")] struct S;",
      "struct S<T: $(Copy + Send)>(T);",
      "struct S<T = $(u8), const N: usize = $(3)>(T);",
      "struct S { a: Foo<$(3)>, b: [u8; match x { $(Some(_)) => 1, _ => 0 }] }",
      // Each fragment in each place a macro_rules! declaration may put it, grouped as rustc groups it.
      // `lifetime`:
      "struct A<$('a), 'b: $('a) + 'c>(&$('a) [u8], &'b u8) where $('a): 'b + $('c), for<$('c)> fn(&$('c) u8): Copy;",
      "struct A<$('a)>(Box<Fn(&$('a) u8) + $('a)>, &$('a) mut u8, Box<$('a) + Tr>, Cow<$('a), str>, Box<dyn Tr + "
      "$('a)>);",
      "struct A<$('a), T: $('a)>(&$('a) T, impl use<$('a)> + Tr, $('a) + Tr) where T: $('a);",
      "struct A<$('a)>([u8; { $('a): loop { break $('a) 3; } }], &$($('a)) u8);",
      // `path`:
      "pub(in $(crate::m)) struct P { a: <u8 as $(crate::Tr)>::X, b: $(crate::Tr), pub(in $(crate::m)) c: u8 }",
      "struct P<T: $(crate::Tr)>(T) where T: $(crate::Tr);",
      "struct P<'a> { a: Box<$(Tr<X = u8>) + Send>, b: &'a ($(Tr) + 'a), c: $(Tr) + Send }",
      "#[$(rustfmt::skip)] #[$(a::b)(c)] struct P;",
      // `literal`, `expr`, `block`:
      "#[doc = $(\"doc\")] struct L { a: [u8; $(4)], b: extern $(\"C\") fn(), c: Foo<$(4)>, d: Foo<{ $(4) }>, "
      "e: [u8; -$(4) as usize + 8], f: Foo<-$(4)>, g: unsafe extern $($(\"C\")) fn() }",
      "struct E<const M: usize = $({ N + 1 })> { a: [u8; $(N + 1)], c: Foo<$({ N + 1 })>, d: Foo<{ $(N + 1) }>, "
      "e: Foo<$({ 3 })>, f: [u8; $({ 3 })], g: [u8; match x { -$(4) => 1, _ => 0 }] }",
      // `ty`, `vis`, `meta`:
      "struct T<T = $(u8)>(Vec<$(u8)>, [$(u8); 2], &'static $(u8), <$(u8) as Tr>::X, Box<$(Tr<X = u8>)>) where $(u8): "
      "Copy;",
      "$(pub(crate)) struct V { $(pub(crate)) a: u8, $() b: u8 }",
      "$() struct V($(pub(crate)) u8, $() u8);",
      "#[$(allow(unused))] struct M { #[$(allow(unused))] a: u8 }",
      // `stmt` and `item` inside a length, the statement without its ";":
      "struct S { a: [u8; { $(let x = 1) $(#[a] let y = 2); $(const Y: usize = 2;) $(fn f() {}) x + y }] }",
  };
  for (const char* src : accepted) {
    const tokens in = lex_invisible(src);
    derive_input d;
    syntax_error error;
    EXPECT_TRUE(parse_derive_input(in, d, error)) << src << ": " << error.message;
  }
  const tokens vis = lex_invisible("struct S { $(pub) a: u8 }");
  derive_input d;
  syntax_error error;
  ASSERT_TRUE(parse_derive_input(vis, d, error));
  ASSERT_EQ(d.fields.size(), 1u);
  EXPECT_EQ(d.fields[0].vis.size(), 3u);  // the group's open, `pub` and its close
  // A `path` fragment names an attribute as its identifier would.
  const tokens attr = lex_invisible("struct S { #[$(varlo)(ctx = x)] a: u8 }");
  ASSERT_TRUE(parse_derive_input(attr, d, error)) << error.message;
  const range path = d.fields.at(0).attrs.at(0).path;
  ASSERT_EQ(path.size(), 1u);
  EXPECT_TRUE(is_ident(attr[path.begin], "varlo"));
  // A grouped lifetime is one parameter whose name covers the group.
  const tokens lifetime = lex_invisible("struct A<$('a), $($('b)): $('a)>(&$('a) [u8]);");
  ASSERT_TRUE(parse_derive_input(lifetime, d, error)) << error.message;
  ASSERT_EQ(d.gen.params.size(), 2u);
  EXPECT_EQ(d.gen.params[0].kind, param_kind::lifetime);
  EXPECT_EQ(d.gen.params[0].name.size(), 4u);
  EXPECT_EQ(lifetime_name(lifetime, d.gen.params[0].name), "a");
  EXPECT_EQ(d.gen.params[1].name.size(), 6u);
  EXPECT_EQ(lifetime_name(lifetime, d.gen.params[1].name), "b");
  EXPECT_EQ(d.gen.params[1].bounds.size(), 4u);
  const type_shape reference = classify_type(lifetime, d.fields.at(0).type);
  EXPECT_EQ(reference.kind, type_kind::reference);
  EXPECT_EQ(classify_type(lifetime, reference.inner).kind, type_kind::slice);
}

// Groups nested past the limit, beyond what the lexer produces, are an error and not a crash;
// chains without groups have no limit of their own, as nothing reads them.
TEST(syntax, deep_nesting_is_an_error) {
  const auto nested = [](const std::string& head, const std::string& open, const std::string& middle,
                         const std::string& close, const std::string& tail, int n) {
    std::string src = head;
    for (int i = 0; i < n; ++i) src += open;
    src += middle;
    for (int i = 0; i < n; ++i) src += close;
    return src + tail;
  };
  const std::string flat[] = {
      nested("struct S { a: ", "&", "u8", "", " }", 5000),
      nested("struct S { a: [u8; ", "-", "1", "", "] }", 5000),
      nested("struct S { a: ", "Vec<", "u8", ">", " }", 5000),
  };
  for (const std::string& src : flat) {
    EXPECT_TRUE(read(src).ok) << src.substr(0, 60);
  }
  // Groups nested deeper than the lexer allows, built by hand.
  tokens in = lex_ok("struct S { a: [u8; 1] }");
  const auto one = std::find_if(in.begin(), in.end(), [](const token& t) { return t.kind == token_kind::literal; });
  ASSERT_NE(one, in.end());
  token open;
  open.kind = token_kind::open;
  open.delim = delimiter::paren;
  token close = open;
  close.kind = token_kind::close;
  const auto at = one - in.begin();
  in.insert(in.begin() + at + 1, 20000, close);
  in.insert(in.begin() + at, 20000, open);
  rejump(in);
  derive_input d;
  syntax_error error;
  EXPECT_FALSE(parse_derive_input(in, d, error));
  EXPECT_EQ(error.message, "nesting too deep");
  // The limit counts the struct's own braces: one group fewer around the type reads, and past it
  // the error points at the innermost group.
  const std::string limit = nested("struct S { a: ", "(", "u8", ")", " }", max_depth - 1);
  EXPECT_TRUE(read(limit).ok) << read(limit).error.message;
  // One more group, past what the lexer nests, around the `u8`.
  tokens past = lex_ok(limit);
  const auto u8 = static_cast<std::uint32_t>(4 + max_depth);
  ASSERT_TRUE(is_ident(past[u8], "u8"));
  past.insert(past.begin() + u8 + 1, close);
  past.insert(past.begin() + u8, open);
  rejump(past);
  EXPECT_FALSE(parse_derive_input(past, d, error));
  EXPECT_EQ(error.message, "nesting too deep");
  EXPECT_EQ(error.first, u8);
  EXPECT_EQ(error.last, u8 + 2);
}

// Every declaration with one token removed, or with its group jumps broken, is read without
// reading out of bounds (the sanitizer build checks) and gives a message when it fails.
TEST(syntax, damaged_input_never_crashes) {
  const char* const sources[] = {
      ("#[a(b)] pub(crate) struct S<'a, T: Fn(&'a u8) -> u8 + 'a = u8, const N: usize = { 3 }> where T: X "
       "{ #[varlo(ctx = c)] pub a: &'a [T; N], b: <T as Tr>::A }"),
      "enum E { A = { let x = match y { Some(z) if z > 1 => z, _ => 0 }; x }, B(u8) }",
      "struct S { a: [u8; |x: u8| -> u8 { x.f::<u8>()? }], b: [u8; S { a: 1, ..b }.a] }",
  };
  for (const char* src : sources) {
    const tokens whole = lex_ok(src);
    for (std::size_t i = 0; i < whole.size(); ++i) {
      tokens damaged = whole;
      if (damaged[i].kind == token_kind::open || damaged[i].kind == token_kind::close) {
        damaged[i].jump = damaged[i].jump > 0 ? damaged[i].jump + 1000 : -1000;
      } else {
        damaged.erase(damaged.begin() + static_cast<std::ptrdiff_t>(i));
        rejump(damaged);
      }
      derive_input d;
      syntax_error error;
      if (!parse_derive_input(damaged, d, error)) {
        EXPECT_FALSE(error.message.empty()) << src << " at " << i;
      }
    }
  }
}

// Where the scanner ends an expression: at the first token that cannot continue it, a "," among
// them unless a turbofish, a cast's type, closure parameters or a qualified path holds it.
TEST(syntax, expression_extent) {
  struct row {
    const char* src;
    const char* expr;  // the tokens scanned
  };
  const row cases[] = {
      {"a + b, c", "a + b"},
      {"f(x, y), z", "f(x, y)"},
      {"S { a: 1 }, b", "S { a: 1 }"},
      {"f::<A, B>(), z", "f::<A, B>()"},
      {"f::<Vec<A, B>>(x)?.g::<C, D>(), z", "f::<Vec<A, B>>(x)?.g::<C, D>()"},
      {"|a, b| a, z", "|a, b| a"},
      {"|a: Vec<A, B>, b: fn(u8) -> u8| a, z", "|a: Vec<A, B>, b: fn(u8) -> u8| a"},
      {"move || -> Map<A, B> { x }, z", "move || -> Map<A, B> { x }"},
      {"x as T<A, B>, z", "x as T<A, B>"},
      {"x as T<A, B> + 1, z", "x as T<A, B> + 1"},
      {"x as &'a mut [u8] as *const u8, z", "x as &'a mut [u8] as *const u8"},
      {"f as fn(u8) -> Vec<A, B>, z", "f as fn(u8) -> Vec<A, B>"},
      {"Vec::<A, B>::new(), z", "Vec::<A, B>::new()"},
      {"<T as Tr<A, B>>::f(), z", "<T as Tr<A, B>>::f()"},
      {"S::<A, B> { a: 1 }, z", "S::<A, B> { a: 1 }"},
      {"a < b, c > d", "a < b"},
      {"a >> b >= c, d", "a >> b >= c"},
      {"a >>= b, c", "a >>= b"},
      {"if a < b { c } else if d { e } else { f }, z", "if a < b { c } else if d { e } else { f }"},
      {"if S { a } else { b }, z", "if S { a } else { b }"},
      {"match S::<A, B> { x } { y }, z", "match S::<A, B> { x }"},
      {"for x in a..b { c }, z", "for x in a..b { c }"},
      {"while let Some(x) = it.next() { }, z", "while let Some(x) = it.next() { }"},
      {"if let 1..=2 = x { 1 } else { 2 }, z", "if let 1..=2 = x { 1 } else { 2 }"},
      {"'a: loop { break 'a 1 }, z", "'a: loop { break 'a 1 }"},
      {"m!(a, b), z", "m!(a, b)"},
      {"a..", "a.."},
      {"1 2", "1"},
      {"ctx = 1 ctx", "ctx = 1"},
      {"a.0.1.b, c", "a.0.1.b"},
      {"-x as u8 - -1, y", "-x as u8 - -1"},
  };
  for (const row& c : cases) {
    const tokens in = lex_ok(c.src);
    cursor cur{in, 0, static_cast<std::uint32_t>(in.size()), {}};
    ASSERT_TRUE(scan_expr(cur)) << c.src << ": " << cur.error.message;
    EXPECT_TOKENS(token_span(in).first(cur.pos), c.expr) << c.src;
  }
  // A struct literal's braces follow a path written out or inside an `expr` fragment, not a
  // `path` fragment, which the compiler does not read so.
  const row fragments[] = {
      {"$(S { a: 1 }).f(), z", "$(S { a: 1 }).f()"},
      {"$(S) { a: 1 }.f(), z", "$(S)"},
      {"$(m::S) + 1, z", "$(m::S) + 1"},
  };
  for (const row& c : fragments) {
    const tokens in = lex_invisible(c.src);
    cursor cur{in, 0, static_cast<std::uint32_t>(in.size()), {}};
    ASSERT_TRUE(scan_expr(cur)) << c.src << ": " << cur.error.message;
    EXPECT_EQ(cur.pos, lex_invisible(c.expr).size()) << c.src;
  }
  // Where no expression starts, or one breaks off.
  const row refused[] = {
      {"", "expected expression"},    {", a", "expected expression"},
      {"a +", "expected expression"}, {"= 1", "expected expression"},
      {"|a, b", "expected `|`"},      {"f::<A, B", "expected `>`"},
      {"x as", "expected type"},      {"a.", "expected field or method name"},
      {"if a", "expected `{`"},       {"for x y", "expected `in`"},
  };
  for (const row& c : refused) {
    const tokens in = lex_ok(c.src);
    cursor cur{in, 0, static_cast<std::uint32_t>(in.size()), {}};
    EXPECT_FALSE(scan_expr(cur)) << c.src;
    EXPECT_EQ(cur.error.message, c.expr) << c.src;
  }
}

}  // namespace
}  // namespace varlo
