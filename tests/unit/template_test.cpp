// The derives' templates: holes and arguments must match, and a mismatch is an internal error.
#include "derives/template.hpp"

#include <gtest/gtest.h>

#include <string>

#include "expand/expand.hpp"
#include "model/model.hpp"
#include "support.hpp"
#include "syntax/syntax.hpp"

namespace varlo {
namespace {

TEST(template_text, holes_take_their_arguments_by_name) {
  const tokens x = lex_ok("x");
  const tokens v = lex_ok("f(1)");
  EXPECT_TOKENS(filled("let $name = $value; use_it($name);", {{"name", x}, {"value", v}}), "let x = f(1); use_it(x);");
  // A punct before a hole does not fuse with the hole's tokens.
  const tokens p = filled("a <$t", {{"t", lex_ok("=b")}});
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
    EXPECT_TOKENS(filled(text), text);
    const tokens ours = filled(text);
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

TEST(template_text, mismatches_are_faults) {
  const tokens x = lex_ok("x");
  const struct {
    const char* text;
    bool with_value;
    const char* says;
  } cases[] = {
      {"let $name = $value;", false, "hole `$value` has no argument"},
      {"let $name = 1;", true, "argument `value` has no hole"},
      {"let $ = 1;", false, "`$` without a hole name"},
      {"{ let $name = 1;", false, "does not lex"},
      {"let $name = \"text\";", false, "does not lex"},
      {"let $name = 1; }", false, "does not lex"},
  };
  for (const auto& c : cases) {
    try {
      if (c.with_value) {
        filled(c.text, {{"name", x}, {"value", x}});
      } else {
        filled(c.text, {{"name", x}});
      }
      ADD_FAILURE() << c.text << " filled without a fault";
    } catch (const template_fault& fault) {
      EXPECT_NE(std::string(fault.what()).find(c.says), std::string::npos) << fault.what();
    }
  }
}

expansion faulty_generator(const model&) {
  return {filled("let $a = 1;"), std::nullopt};
}

TEST(template_text, a_fault_stops_the_expansion_as_an_internal_error) {
  const tokens in = lex_ok("struct S { a: u8 }");
  derive_input d;
  syntax_error error;
  ASSERT_TRUE(parse_derive_input(in, d, error));
  const expansion e = run_generator(faulty_generator, build_model(in, d));
  ASSERT_TRUE(e.stop);
  EXPECT_TRUE(e.stop->starts_with("internal error in the varlo engine: template hole `$a`")) << *e.stop;
  EXPECT_TRUE(e.items.empty());
}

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
  const model m = build_model(in, d);
  EXPECT_EQ(fresh_lifetime(m, "x"), "'x3000");
  EXPECT_EQ(fresh_lifetime(m, "b"), "'b3000");
  EXPECT_EQ(fresh_lifetime(m, "c"), "'c");
}

}  // namespace
}  // namespace varlo
