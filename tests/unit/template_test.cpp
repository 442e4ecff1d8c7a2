// The derives' templates: holes take their arguments by name, and a template that does not lex or
// whose holes and arguments differ does not compile.
#include "derives/template.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/model.hpp"
#include "support.hpp"
#include "syntax/syntax.hpp"

namespace varlo {
namespace {

TEST(template_text, holes_take_their_arguments_by_name) {
  const tokens x = lex_ok("x");
  const tokens v = lex_ok("f(1)");
  EXPECT_TOKENS((filled<"let $name = $value; use_it($name);">(hole<"value">(v), hole<"name">(x))),
                "let x = f(1); use_it(x);");
  // A punct before a hole does not fuse with the hole's tokens.
  const tokens p = filled<"a <$t">(hole<"t">(lex_ok("=b")));
  EXPECT_FALSE(p[1].joint);
}

// The templates' own tokenizer splits their text as the full lexer does, joint flags included.
TEST(template_text, splits_as_the_lexer_does) {
  for (const char* text : {
           "impl<'a, T: Copy> ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian> for &'a S<T> where T: 'a {}",
           "let mut tmp: [u8; 4] = [0u8.into(); 16usize]; for i in 0..tmp.len() { *offset += 1; }",
           "#[inline] fn f(src: &'a [u8]) -> Result<(Self, usize), Self::Error> { Ok((x, *o)) }",
           "<<T as X>::Error>::from(e)?; a != b && c <= d; x?, y",
       }) {
    tokens lexed = lex_ok(text);
    for (token& t : lexed) t.source = call_site;
    tokens ours;
    fill_holes(ours, lex_template(text), nullptr, nullptr);
    EXPECT_TOKENS(ours, text);
    ASSERT_EQ(ours.size(), lexed.size()) << text;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      const token& a = ours[i];
      const token& b = lexed[i];
      EXPECT_TRUE(a.kind == b.kind && a.delim == b.delim && a.joint == b.joint && a.ch == b.ch && a.jump == b.jump &&
                  a.source == b.source && a.text == b.text)
          << text << ": token " << i;
    }
  }
}

// What `fill` and `prepare` assert of a template and the names of a fill's arguments: when one
// of these is false, the engine does not compile.
template <template_text Text, template_text... Names>
concept fills = every_hole_has_an_argument<Text, Names...> && every_argument_has_one_hole_name<Text, Names...>;

static_assert(fills<"let $name = $value; f($name);", "value", "name">);
static_assert(fills<"let x = 1;">);
static_assert(!every_hole_has_an_argument<"let $name = $value;", "name">);
static_assert(!every_argument_has_one_hole_name<"let $name = 1;", "name", "value">);
static_assert(!every_argument_has_one_hole_name<"let $name = 1;", "name", "name">);
static_assert(!fills<"let x = 'static;", "static">);  // a lifetime is no hole
static_assert(!template_lexes<"let $ = 1;">);
static_assert(!template_lexes<"{ let $name = 1;">);
static_assert(!template_lexes<"let $name = 1; }">);
static_assert(!template_lexes<"let $name = (1];">);
static_assert(!template_lexes<"let $name = \"text\";">);
static_assert(!template_lexes<"let x = 1; // a comment">);
static_assert(!template_lexes<"a ~ \\ b">);
static_assert(!template_lexes<"(((((((((((((((((((((((((((((((((x)))))))))))))))))))))))))))))))))">);
static_assert(!fills<"let $name = (1];", "name">);

}  // namespace
}  // namespace varlo

namespace varlo {
namespace {

// A fresh lifetime avoids every lifetime of the declaration; thousands of near names are found
// in one pass, not one scan per candidate.
TEST(fresh_lifetime, avoids_every_name_in_a_wide_declaration) {
  std::string source = "struct S<'a, 'x, 'b";
  for (int i = 1; i < 3000; ++i) source += ", 'x" + std::to_string(i) + ", 'b" + std::to_string(i);
  source += ", T> { a: &'a T }";
  const tokens in = lex_ok(source);
  derive_input d;
  syntax_error error;
  ASSERT_TRUE(parse_derive_input(in, d, error));
  const model m = build_model(in, d, test_texts());
  EXPECT_EQ(fresh_lifetime(m, "x"), "'x3000");
  EXPECT_EQ(fresh_lifetime(m, "b"), "'b3000");
  EXPECT_EQ(fresh_lifetime(m, "c"), "'c");
}

// Only the names the search would make count as taken: not a leading zero, not another base's
// number, not digits past any count; a raw name is its plain one.
TEST(fresh_lifetime, skips_exactly_the_candidates_taken) {
  const struct {
    const char* params;
    const char* fresh;
  } cases[] = {
      {"'x, 'x01, 'x0, 'x2", "'x1"},
      {"'x, 'r#x1, 'xx2", "'x2"},
      {"'x, 'x1, 'x18446744073709551617, 'x99999999999999999999999", "'x2"},
      {"'y, 'y1", "'x"},
      {"'x1", "'x"},
  };
  for (const auto& c : cases) {
    const tokens in = lex_ok(std::string("struct S<") + c.params + "> { a: u8 }");
    derive_input d;
    syntax_error error;
    ASSERT_TRUE(parse_derive_input(in, d, error)) << c.params;
    EXPECT_EQ(fresh_lifetime(build_model(in, d, test_texts()), "x"), c.fresh) << c.params;
  }
}

}  // namespace
}  // namespace varlo
