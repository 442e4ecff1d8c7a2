// The field helper attribute: where a `ctx` value ends, and the errors of malformed ones with the
// tokens they point at.
#include "model/attr.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support.hpp"
#include "tokens/printer.hpp"

namespace varlo {
namespace {

// A token as written, a group's delimiter for its open or close.
std::string spelling(const token& t) {
  switch (t.kind) {
    case token_kind::open: return std::string(1, open_char(t.delim));
    case token_kind::close: return std::string(1, close_char(t.delim));
    case token_kind::punct: return std::string(1, t.ch);
    default: return std::string(t.text);
  }
}

struct attr_result {
  tokens in;
  std::optional<context_expr> ctx;
};

attr_result read_attr(const std::string& attr) {
  attr_result r;
  r.in = lex_ok("struct S { " + attr + " a: u8 }");
  derive_input d;
  syntax_error error;
  EXPECT_TRUE(parse_derive_input(r.in, d, error)) << attr << ": " << error.message;
  if (d.fields.size() == 1) r.ctx = custom_ctx(r.in, d.fields[0], test_texts());
  return r;
}

// The values that need more than a skip to the next ",": each ends where the item does, so the
// item after it is read (and, with `size`, refused by its own name).
TEST(field_attribute, ctx_values_end_where_the_item_ends) {
  const char* const values[] = {
      "f::<A, B>()",
      "|a, b| a",
      "x as T<A, B>",
      "Vec::<A, B>::new()",
      "<T as Tr<A, B>>::f(x, y)",
      "move |a: Map<A, B>| -> Map<A, B> { a }",
      "if a < b { c } else { d }",
      "x.f::<A, B>()? as u8",
  };
  for (const std::string value : values) {
    const attr_result last = read_attr("#[varlo(ctx = " + value + ",)]");
    ASSERT_TRUE(last.ctx) << value;
    EXPECT_FALSE(last.ctx->malformed) << value << " gave " << print_tokens(last.ctx->toks);
    EXPECT_TOKENS(token_span(last.ctx->toks), value);
    const attr_result twice = read_attr("#[varlo(ctx = " + value + ", ctx = z)]");
    ASSERT_TRUE(twice.ctx) << value;
    EXPECT_TOKENS(token_span(twice.ctx->toks), "z");
    const attr_result other = read_attr("#[varlo(ctx = " + value + ", size)]");
    ASSERT_TRUE(other.ctx) << value;
    EXPECT_TOKENS(token_span(other.ctx->toks), "::core::compile_error! { \"unrecognized attribute: size\" }");
  }
}

// Malformed attributes: the message, and the first and last token it points at.
TEST(field_attribute, malformed_values) {
  struct row {
    const char* attr;
    const char* message;
    const char* first;
    const char* last;
  };
  const row cases[] = {
      {"#[varlo(ctx = )]", "expected expression", ")", ")"},
      {"#[varlo(ctx = , a)]", "expected expression", ",", ","},
      {"#[varlo(ctx = a +)]", "expected expression", ")", ")"},
      {"#[varlo(ctx = 1 ctx = 2)]", "expected `,`", "ctx", "ctx"},
      {"#[varlo(ctx = a b)]", "expected `,`", "b", "b"},
      {"#[varlo(ctx = a (b) {c})]", "expected `,`", "{", "}"},
      {"#[varlo(\"ctx\")]", "expected identifier", "\"ctx\"", "\"ctx\""},
      {"#[varlo(ctx = a, 1 = b)]", "expected identifier", "1", "1"},
      {"#[varlo(ctx)]", "expected `=`", ")", ")"},
      {"#[varlo(ctx: a)]", "expected `=`", ":", ":"},
      {"#[varlo(size = 4)]", "unrecognized attribute: size", "size", "size"},
      {"#[varlo(a::b::c = 1)]", "unrecognized and invalid attribute", "a", "c"},
      {"#[varlo(::ctx = 1)]", "unrecognized and invalid attribute", ":", "ctx"},
      {"#[varlo]", "expected attribute arguments in parentheses: #[varlo(...)]", "varlo", "varlo"},
      {"#[varlo = 1]", "expected attribute arguments in parentheses: #[varlo(...)]", "varlo", "1"},
  };
  for (const row& c : cases) {
    const attr_result r = read_attr(c.attr);
    ASSERT_TRUE(r.ctx && r.ctx->malformed) << c.attr;
    const tokens& e = r.ctx->toks;
    ASSERT_EQ(e.size(), 10u) << c.attr;
    EXPECT_EQ(e[8].text, std::string("\"") + c.message + "\"") << c.attr;
    ASSERT_LT(e[0].source, r.in.size()) << c.attr;
    ASSERT_LT(e[9].source, r.in.size()) << c.attr;
    EXPECT_EQ(spelling(r.in[e[0].source]), c.first) << c.attr;
    EXPECT_EQ(spelling(r.in[e[9].source]), c.last) << c.attr;
  }
}

}  // namespace
}  // namespace varlo
