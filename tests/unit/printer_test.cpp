/*
 * Prints token lists with print_tokens, the compact layout, and print_pretty, the indented one,
 * and checks the text both against fixed strings and by lexing it back into the same tokens. Most
 * lists come from lex_ok; those that source text cannot express, such as invisible groups or odd
 * joint flags, are built by hand with punct, word and delim. The random run builds trees, clears
 * the joint flags that text cannot carry, and compares what both layouts lex back into with the
 * visible tokens. The last test covers the comparison helper itself.
 */
#include "tokens/printer.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lexer.hpp"
#include "pretty.hpp"
#include "support.hpp"

namespace varlo {
namespace {

token punct(char c, bool joint = false) {
  token t;
  t.kind = token_kind::punct;
  t.ch = c;
  t.joint = joint;
  return t;
}

token word(token_kind kind, std::string_view text) {
  token t;
  t.kind = kind;
  // The token takes its text from what test_texts() returns and not from the argument, because
  // random_tree passes a temporary string that is gone after the call.
  t.text = test_texts().join({text});
  return t;
}

token delim(token_kind kind, delimiter d) {
  token t;
  t.kind = kind;
  t.delim = d;
  return t;
}

bool relexes_same(const std::string& text, token_span original) {
  tokens again;
  lex_error error;
  return lex(text, again, test_texts(), error) && same_tokens(again, original);
}

TEST(printer, compact_text_keeps_each_token_apart) {
  struct row {
    std::string_view src;
    std::string_view printed;
  };
  // A hex literal keeps a space before a dot, since "0x1f.0" would be read as a hex float and
  // refused, while the suffix in "1u8.0" has already ended the number. "- - 1" prints as "--1",
  // whose first minus lexes back as joint, so that row needs same_tokens to let the flag differ
  // where two puncts form no operator.
  const row rows[] = {
      {"'a 'static & 'a T", "'a 'static&'a T"},
      {"a :: b a : : b", "a::b a: :b"},
      {"- 1 - - 1 a = = b a == b", "-1--1 a= =b a==b"},
      {"f ( a , b ) [ 0 ] { }", "f(a,b)[0]{}"},
      {"# [ doc = \"x\" ]", "#[doc=\"x\"]"},
      // A literal followed by a dot: "1.x" is safe only for a range.
      {"1 . foo 1 .. 2 1. . x 1 .= 2 x.0.1", "1 .foo 1..2 1. .x 1 .=2 x.0.1"},
      {"0x1f . 0 0 .. 2 1u8 . 0 0x1fu8 . 0 1.0 . 0 1e5 . 0 \"s\" . 0",
       "0x1f .0 0..2 1u8.0 0x1fu8.0 1.0.0 1e5.0 \"s\".0"},
      // Prefixes and suffixes: these would fuse without their space.
      {"r #x b 'x' br \"s\" \"s\" suffix 1 u8 x 'a", "r #x b 'x' br \"s\" \"s\" suffix 1 u8 x 'a"},
      {"a / / b a / * b", "a/ /b a/ *b"},
  };
  for (const row& r : rows) {
    const tokens toks = lex_ok(r.src);
    EXPECT_EQ(print_tokens(toks), r.printed) << r.src;
    EXPECT_TRUE(relexes_same(std::string(r.printed), toks)) << r.src;
  }
}

TEST(printer, invisible_groups_print_their_content) {
  // Spacing is decided between visible neighbours: a and b need their space although a group opens
  // between them, and the joint dot stays glued to the dot inside the next group, giving the range
  // "1..2".
  const tokens toks = {word(token_kind::ident, "a"),
                       delim(token_kind::open, delimiter::none),
                       word(token_kind::ident, "b"),
                       punct('+'),
                       word(token_kind::literal, "1"),
                       delim(token_kind::close, delimiter::none),
                       punct('.', true),
                       delim(token_kind::open, delimiter::none),
                       punct('.'),
                       delim(token_kind::close, delimiter::none),
                       word(token_kind::literal, "2")};
  EXPECT_EQ(print_tokens(toks), "a b+1..2");
  EXPECT_EQ(print_pretty(toks), "a b + 1..2");
}

// Two puncts printed apart keep a space exactly where the compiler would glue them into (a part
// of) an operator, or where they would open a comment: the pairs of rustc's multi-punct
// operators, written out here apart from the engine's table that the printer derives them from.
TEST(printer, puncts_apart_keep_a_space_exactly_where_they_would_glue) {
  // Longer operators need no entry, as their pairs are here: "<<=" is covered by "<<" and "<=",
  // and ".=" is listed as the tail of "..=". So '+' and '=' print as "+ =", but '+' and '-' as
  // "+-".
  const std::string_view glued[] = {"::", "->", "=>", "<-", "==", "!=", "<=", ">=", "&&", "||", "+=", "-=",
                                    "*=", "/=", "%=", "^=", "&=", "|=", "<<", ">>", "..", ".=", "//", "/*"};
  for (const char a : punct_chars) {
    for (const char b : punct_chars) {
      if (a == '\'' || b == '\'') continue;  // a lifetime's quote, glued by rules of its own
      const char pair[] = {a, b};
      bool expected = false;
      for (const std::string_view g : glued) expected = expected || g == std::string_view(pair, 2);
      const tokens toks = {punct(a), punct(b)};
      const std::string apart = expected ? std::string{a, ' ', b} : std::string{a, b};
      EXPECT_EQ(print_tokens(toks), apart) << a << b;
    }
  }
}

TEST(printer, joint_slash_never_opens_a_comment) {
  const tokens toks = {punct('/', true), punct('/', true), punct('*'), word(token_kind::ident, "x")};
  for (const std::string& text : {print_tokens(toks), print_pretty(toks)}) {
    tokens again;
    lex_error error;
    ASSERT_TRUE(lex(text, again, test_texts(), error)) << text;
    ASSERT_EQ(again.size(), 4u) << text;
  }
}

TEST(printer, pretty_layout_reads_like_rustfmt) {
  const tokens toks = lex_ok(
      "#[automatically_derived] impl<'a, T: Fn() -> u8> ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian> for &'a S<T> "
      "where T: 'a { type Error = ::varlo::Error; fn f(src: &'a [u8], ctx: ::varlo::Endian) -> "
      "Result<(Self, usize), Self::Error> { let offset = &mut 0; for i in 0..4usize { x[i] = *y - 1; } "
      "let data = S { a: src.gread_with::<u32>(offset, ctx)?, b: m![1, 2] }; if a {} else { b } Ok((data, *offset)) } "
      "} "
      "impl X for Y {}");
  // Braces with content break into lines, while empty ones and the commas within parentheses,
  // square brackets and generics do not. The last field gets no trailing comma, since that would
  // add a token and the check below would fail.
  const std::string_view expected =
      "#[automatically_derived]\n"
      "impl<'a, T: Fn() -> u8> ::varlo::ctx::TryFromCtx<'a, ::varlo::Endian> for &'a S<T> where T: 'a {\n"
      "    type Error = ::varlo::Error;\n"
      "    fn f(src: &'a [u8], ctx: ::varlo::Endian) -> Result<(Self, usize), Self::Error> {\n"
      "        let offset = &mut 0;\n"
      "        for i in 0..4usize {\n"
      "            x[i] = *y - 1;\n"
      "        }\n"
      "        let data = S {\n"
      "            a: src.gread_with::<u32>(offset, ctx)?,\n"
      "            b: m![1, 2]\n"
      "        };\n"
      "        if a {} else {\n"
      "            b\n"
      "        }\n"
      "        Ok((data, *offset))\n"
      "    }\n"
      "}\n"
      "\n"
      "impl X for Y {}";
  EXPECT_EQ(print_pretty(toks), expected);
  EXPECT_TRUE(relexes_same(std::string(expected), toks));
}

// Builds a random token tree from a pool that holds every spacing hazard the printers know of.
void random_tree(std::mt19937& random, tokens& out, int depth) {
  static constexpr std::string_view idents[] = {"x",    "r",      "b",    "br",  "c",   "cr", "e",       "_",
                                                "self", "r#type", "impl", "for", "mut", "u8", "\xc3\xa9"};
  static constexpr std::string_view literals[] = {"1",      "0",      "1u8",      "1.",   "1.0",  "0x1f",   "1e5",
                                                  "\"s\"",  "r\"s\"", "r#\"s\"#", "'c'",  "b'c'", "b\"s\"", "c\"s\"",
                                                  "\"s\"x", "1_",     "0b1",      "0o7_", "1.5",  "1e5",    "0x1fu8"};
  // The quote is missing here because it may only come with an identifier after it, as the
  // lifetime case pushes them.
  static constexpr std::string_view puncts = "=<>!~+-*/%^&|@.,;:#$?";
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_int_distribution<int> count(0, 8);
  for (int n = count(random); n > 0; --n) {
    switch (kind(random)) {
      case 0:
      case 1: out.push_back(word(token_kind::ident, std::string(idents[random() % std::size(idents)]))); break;
      case 2:
      case 3: out.push_back(word(token_kind::literal, std::string(literals[random() % std::size(literals)]))); break;
      case 4:
        out.push_back(punct('\'', true));
        out.push_back(word(token_kind::ident, random() % 2 ? "a" : "r#a"));
        break;
      case 5:
      case 6:
      case 7: out.push_back(punct(puncts[random() % puncts.size()], random() % 2)); break;
      default: {
        // Ends the recursion: at depth 0 a group draw adds nothing, so a call with depth 3 nests
        // three groups at most.
        if (depth == 0) break;
        const auto d = static_cast<delimiter>(random() % 4);
        const std::size_t open = out.size();
        out.push_back(delim(token_kind::open, d));
        random_tree(random, out, depth - 1);
        out.push_back(delim(token_kind::close, d));
        // Known only once the content is in place: three tokens inside give 4 here and -4 on the
        // close. The open is reached by index because the pushes since then may have moved the
        // vector's storage.
        out[open].jump = static_cast<std::int32_t>(out.size() - 1 - open);
        out.back().jump = -out[open].jump;
      }
    }
  }
}

// Rust text cannot say that a punct is joint with a lifetime's quote or with what is no punct, nor
// that "/" is joint with "/" or "*", so the generated trees say none of it.
void drop_unprintable_joints(tokens& toks) {
  token* prev = nullptr;
  for (token& t : toks) {
    if (is_invisible(t)) continue;
    if (prev && prev->kind == token_kind::punct && prev->ch != '\'' &&
        (t.kind != token_kind::punct || t.ch == '\'' || (prev->ch == '/' && (t.ch == '/' || t.ch == '*')))) {
      prev->joint = false;
    }
    prev = &t;
  }
  // The loop clears a flag only on meeting the next visible token, so a punct at the very end is
  // handled here.
  if (prev && prev->kind == token_kind::punct && prev->ch != '\'') prev->joint = false;
}

// Invisible groups vanish in text, so the tokens to compare against are the visible ones.
tokens visible(const tokens& toks) {
  // The copies keep their old jumps, which no longer fit once a group inside is dropped:
  // parentheses around an invisible group holding x keep 4, where the lexer gives 2. The result
  // suits a comparison that ignores jumps, not code that follows them.
  tokens out;
  for (const token& t : toks) {
    if (!is_invisible(t)) out.push_back(t);
  }
  return out;
}

TEST(printer, both_layouts_lex_back_into_the_same_tokens) {
  std::mt19937 random(2024);
  for (int round = 0; round < 5000; ++round) {
    tokens toks;
    random_tree(random, toks, 3);
    // Has to come before visible() copies the tokens, or the expected list would keep flags that
    // the printed text cannot show.
    drop_unprintable_joints(toks);
    const tokens want = visible(toks);
    const std::string compact = print_tokens(toks);
    const std::string pretty = print_pretty(toks);
    ASSERT_TRUE(relexes_same(compact, want)) << compact;
    ASSERT_TRUE(relexes_same(pretty, want)) << pretty << "\n" << compact;
  }
}

TEST(support, token_comparison_ignores_spacing_and_shows_both_sides) {
  const tokens toks = lex_ok("a :: b < c >");
  EXPECT_TOKENS(toks, "a::b<c>");
  // Called directly, since EXPECT_TOKENS would fail this test instead of handing back the message.
  // Token 0 is a on both sides; token 1 is the first colon, joint in one and not in the other.
  const ::testing::AssertionResult joint = tokens_equal("toks", "text", toks, "a: :b<c>");
  ASSERT_FALSE(joint);
  EXPECT_NE(std::string(joint.message()).find("first difference at token 1"), std::string::npos) << joint.message();
  const ::testing::AssertionResult other = tokens_equal("toks", "text", toks, "a::b<d>");
  ASSERT_FALSE(other);
  EXPECT_NE(std::string(other.message()).find("actual:   a::b<c>"), std::string::npos) << other.message();
  EXPECT_NE(std::string(other.message()).find("expected: a::b<d>"), std::string::npos) << other.message();
  // Expected text that does not lex, here an open string, must count as a difference too.
  EXPECT_FALSE(tokens_equal("toks", "text", toks, "a \"b"));
}

}  // namespace
}  // namespace varlo
