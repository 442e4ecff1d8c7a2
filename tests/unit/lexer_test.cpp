/*
 * Runs source text through lex() and checks the tokens, mostly by rendering them to one line of
 * words and comparing that with a table. Where the rendering hides something, such as jumps,
 * offsets or the joint flag of a last punct, the tokens are read field by field. lex() appends to
 * the vector it is given; on failure it returns false and fills in a byte offset and a message,
 * which the error table pins down. The closing random run has no expected text and so checks
 * structure alone.
 */
#include "lexer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "support.hpp"

namespace varlo {
namespace {

// One word per token: identifiers as written, literals as "L:" and their text, puncts as their
// char, groups as their delimiters. A joint punct is glued to what follows it, so "::" is two
// puncts of which the first is joint, and "'a" a lifetime.
std::string render(const tokens& toks) {
  std::string s;
  for (std::size_t i = 0; i < toks.size(); ++i) {
    const token& t = toks[i];
    // The space depends on the token before: in "a::b" the first colon is joint, so the second
    // follows it directly, but the second is not, so b gets its space and the result is "a :: b".
    if (i > 0 && !(toks[i - 1].kind == token_kind::punct && toks[i - 1].joint)) s += ' ';
    switch (t.kind) {
      case token_kind::ident: s += t.text; break;
      case token_kind::literal: s += "L:" + std::string(t.text); break;
      case token_kind::punct: s += t.ch; break;
      // The delimiter's numeric value picks the character, so this string and the one for closes
      // must list the delimiters in the enum's order. The fourth, a blank, stands for a group with
      // no visible delimiter.
      case token_kind::open: s += "({[ "[static_cast<int>(t.delim)]; break;
      case token_kind::close: s += ")}] "[static_cast<int>(t.delim)]; break;
    }
  }
  return s;
}

std::string lex_rendered(std::string_view src) {
  tokens out;
  lex_error error;
  if (!lex(src, out, test_texts(), error)) return "error at " + std::to_string(error.offset) + ": " + error.message;
  return render(out);
}

struct lex_case {
  std::string_view src;
  std::string_view expected;
};

void expect_cases(std::initializer_list<lex_case> cases) {
  for (const lex_case& c : cases) EXPECT_EQ(lex_rendered(c.src), c.expected) << "source: " << c.src;
}

// The strings are cut after their hex escapes because such an escape takes in every hex digit that
// follows, and the b and e of "ber" are hex digits.
TEST(lexer, identifiers_and_keywords) {
  expect_cases({
      {"foo _ _x x1 Self", "foo _ _x x1 Self"},
      {"struct fn pub(crate) where", "struct fn pub ( crate ) where"},
      {"r#type r#match", "r#type r#match"},
      {"\xc3\xbc"
       "ber caf\xc3\xa9",
       "\xc3\xbc"
       "ber caf\xc3\xa9"},
      {"b c r br cr", "b c r br cr"},
  });
}

TEST(lexer, lifetimes_are_a_joint_quote_and_an_identifier) {
  expect_cases({
      {"'a 'static '_ 'r#a", "'a 'static '_ 'r#a"},
      {"&'a T", "& 'a T"},
      {"<'a,'b:'a>", "< 'a , 'b : 'a >"},
      {"'\xc3\xa9t\xc3\xa9", "'\xc3\xa9t\xc3\xa9"},
  });
}

TEST(lexer, char_and_byte_literals) {
  expect_cases({
      {"'a' ' ' '\\n' '\\'' '\\\"' '\\\\' '\\0'", "L:'a' L:' ' L:'\\n' L:'\\'' L:'\\\"' L:'\\\\' L:'\\0'"},
      {"'\\x7f' '\\u{1F600}' '\\u{1_F600}' '\xc3\xa9'", "L:'\\x7f' L:'\\u{1F600}' L:'\\u{1_F600}' L:'\xc3\xa9'"},
      {"b'x' b'\\xff' b'\\''", "L:b'x' L:b'\\xff' L:b'\\''"},
      {"'1' 'a'suffix", "L:'1' L:'a'suffix"},
      {"c'x'", "c L:'x'"},
  });
}

// Literals keep their source text, with escapes and line continuations undecoded. A raw string
// ends only at a quote followed by as many hashes as opened it: in r#"a"b"# the quote after a has
// none, so the literal runs on.
TEST(lexer, string_literals) {
  expect_cases({
      {R"("" "a\"b" "\\" "\x41\u{e9}")", R"(L:"" L:"a\"b" L:"\\" L:"\x41\u{e9}")"},
      {"\"two\nlines\" \"cont\\\n   inued\"", "L:\"two\nlines\" L:\"cont\\\n   inued\""},
      {R"(b"x\xff" c"x\u{e9}" "x"sfx)", R"(L:b"x\xff" L:c"x\u{e9}" L:"x"sfx)"},
      {R"(r"a\b" r#"a"b"# r##"a"#b"## br#"x"# cr"y" r"")",
       R"(L:r"a\b" L:r#"a"b"# L:r##"a"#b"## L:br#"x"# L:cr"y" L:r"")"},
      {R"(r#"x"#suffix)", R"(L:r#"x"#suffix)"},
  });
}

// A dot stays out of the number when another dot or an identifier start follows, so "1." is one
// literal but "1..2" and "1.foo" are split. The 0.1 in "x.0.1" is still a single float literal.
TEST(lexer, numbers_split_as_the_compiler_splits_them) {
  expect_cases({
      {"0 1_000u32 0xffusize 0x_FF 0o17 0b1010_u8 0u8", "L:0 L:1_000u32 L:0xffusize L:0x_FF L:0o17 L:0b1010_u8 L:0u8"},
      {"1.0 1e10 1E+3 1.5e-3f64 1f32 2.5_f32 1_0.0_1", "L:1.0 L:1e10 L:1E+3 L:1.5e-3f64 L:1f32 L:2.5_f32 L:1_0.0_1"},
      {"1.", "L:1."},
      {"1. + 2", "L:1. + L:2"},
      {"1..2 1..=2 1...", "L:1 .. L:2 L:1 ..= L:2 L:1 ..."},
      {"1.foo 1.e5 1._x", "L:1 . foo L:1 . e5 L:1 . _x"},
      {"x.0.1 t.0 1.0.1", "x . L:0.1 t . L:0 L:1.0 . L:1"},
      {"-1", "- L:1"},
  });
}

TEST(lexer, punct_is_joint_iff_a_punct_char_follows) {
  expect_cases({
      {"a::b -> <<= ..= != &&", "a :: b -> <<= ..= != &&"},
      {"a = b; c =- 1", "a = b ; c =- L:1"},
      {"+ + $x ~ ? @ #![x]", "+ + $ x ~ ? @ #! [ x ]"},
      {"a+'b", "a + 'b"},
      {"x.(y)", "x . ( y )"},
      {"*/", "*/"},
  });
  // The rendering shows a joint flag only through the missing space before the next token, so the
  // last punct's flag would go unseen. Here all three are read directly.
  tokens out;
  lex_error error;
  ASSERT_TRUE(lex("<<=", out, test_texts(), error));
  EXPECT_TRUE(out[0].joint);
  EXPECT_TRUE(out[1].joint);
  EXPECT_FALSE(out[2].joint);
}

TEST(lexer, comments_vanish_and_doc_comments_become_attributes) {
  expect_cases({
      {"a // x\nb /* y */ c /* /* nested */ still */ d", "a b c d"},
      {"//// no\n/**/ /***/ /*** no */ x", "x"},
      {"/// x\nstruct", "# [ doc = L:\" x\" ] struct"},
      {"//! x\n", "# ! [ doc = L:\" x\" ]"},
      {"/** x */ /*! y */", "# [ doc = L:\" x \" ] # ! [ doc = L:\" y \" ]"},
      {"///", "# [ doc = L:\"\" ]"},
      {"/**a /* b */ c*/", "# [ doc = L:\"a /* b */ c\" ]"},
      // The attribute's literal is valid Rust that holds the comment's text, escaped as rustc does.
      {"/// \"q\" \\ it's\t\x01", "# [ doc = L:\" \\\"q\\\" \\\\ it\\'s\\t\\u{1}\" ]"},
      {"/// crlf\r\n/**a\r\nb*/", "# [ doc = L:\" crlf\" ] # [ doc = L:\"a\\nb\" ]"},
  });
}

TEST(lexer, groups_know_their_partner) {
  tokens out;
  lex_error error;
  ASSERT_TRUE(lex("a ( [ ] { x } ) /// d\n", out, test_texts(), error));
  ASSERT_EQ(render(out), "a ( [ ] { x } ) # [ doc = L:\" d\" ]");
  for (std::size_t i = 0; i < out.size(); ++i) {
    const token& t = out[i];
    if (t.kind != token_kind::open) continue;
    ASSERT_GT(t.jump, 0) << i;
    const token& close = out[i + static_cast<std::size_t>(t.jump)];
    EXPECT_EQ(close.kind, token_kind::close) << i;
    EXPECT_EQ(close.delim, t.delim) << i;
    EXPECT_EQ(close.jump, -t.jump) << i;
  }
  // Jumps are distances, not indices: the parenthesis is token 1 and its close token 7, hence 6.
  // The brackets sit at 2 and 3, the braces at 4 and 6.
  EXPECT_EQ(out[1].jump, 6);
  EXPECT_EQ(out[2].jump, 1);
  EXPECT_EQ(out[4].jump, 2);
}

TEST(lexer, appends_with_sources_and_offsets) {
  // With two tokens already there, source goes on from 2, while offsets count bytes of this call's
  // text alone. The doc comment at byte 7 yields six tokens that share its offset, so the total is
  // 2 + 1 + 2 + 6 = 11.
  tokens out(2);
  std::vector<std::uint32_t> offsets = {7, 7};
  lex_error error;
  ASSERT_TRUE(lex("ab  'c\n/// d", out, test_texts(), error, &offsets));
  ASSERT_EQ(out.size(), 11u);
  for (std::uint32_t i = 2; i < out.size(); ++i) EXPECT_EQ(out[i].source, i);
  EXPECT_EQ(offsets, (std::vector<std::uint32_t>{7, 7, 0, 4, 5, 7, 7, 7, 7, 7, 7}));

  // A failure leaves both vectors as they were.
  EXPECT_FALSE(lex("x \"open", out, test_texts(), error, &offsets));
  EXPECT_EQ(out.size(), 11u);
  EXPECT_EQ(offsets.size(), 11u);
}

struct error_case {
  std::string_view src;
  std::uint32_t offset;
  std::string_view message_part;
};

TEST(lexer, errors_name_the_offending_place) {
  // A bad escape is reported at its backslash, an unterminated literal at its first byte, and "( [
  // ] {" at the innermost open delimiter, byte 6. The NUL row passes its length because a
  // string_view made from a plain char pointer would end before the NUL.
  const error_case cases[] = {
      {"x \"abc", 2, "unterminated double quote"},
      {"b\"abc", 0, "unterminated double quote"},
      {"r#\"abc\"", 0, "unterminated raw string"},
      {"r# \"", 0, "raw string"},
      {"'", 0, "unterminated character"},
      {"'\\n", 0, "unterminated character"},
      {"''", 0, "empty character"},
      {"'''", 0, ""},
      {"'ab'", 0, "one codepoint"},
      {"'1a", 0, "cannot start with a number"},
      {"'\t'", 0, "must be escaped"},
      {"'\\q'", 1, "unknown character escape"},
      {"\"\\x80\"", 1, "out of range"},
      {"\"\\x4\"", 1, "two hex digits"},
      {"'\\u{110000}'", 1, "not a character"},
      {"'\\u{}'", 1, "empty unicode"},
      {"'\\u{1234567}'", 1, "six hex digits"},
      {"b'\\u{41}'", 2, "byte literal"},
      {"b'\xc3\xa9'", 2, "non-ASCII"},
      {"b\"\xc3\xa9\"", 2, "non-ASCII"},
      // Only well-formed UTF-8 is source text: a bad lead byte, a cut sequence, overlong forms,
      // surrogates and code points past U+10FFFF are refused where they start.
      {"struct G<'\xf8x> {}", 10, "invalid UTF-8"},
      {"a \xc3", 2, "invalid UTF-8"},
      {"a \xc3(", 2, "invalid UTF-8"},
      {"\xc0\xaf", 0, "invalid UTF-8"},
      {"\xe0\x80\xaf", 0, "invalid UTF-8"},
      {"x \xed\xa0\x80", 2, "invalid UTF-8"},
      {"\xf4\x90\x80\x80", 0, "invalid UTF-8"},
      {"a /* /* */", 2, "unterminated block comment"},
      {"/**", 0, "unterminated block comment"},
      {"a `", 2, "unknown start of token: `"},
      {"a \\", 2, "unknown start of token"},
      {std::string_view("a \0", 3), 2, "unknown start of token: \\0"},
      {"(]", 1, "mismatched closing delimiter: `]`"},
      {"{ ) }", 2, "mismatched closing delimiter: `)`"},
      {")", 0, "unexpected closing delimiter: `)`"},
      {"( [ ] {", 6, "unclosed delimiter: `{`"},
      {"0x", 0, "no valid digits"},
      {"0b102", 4, "base 2"},
      {"0o8", 2, "base 8"},
      {"1e", 0, "exponent"},
      {"1.5e+_", 0, "exponent"},
      {"0x1.5", 0, "decimal"},
      {"0b1e3", 0, "decimal"},
      {"r#self r#_", 0, "`self` cannot be a raw identifier"},
  };
  for (const error_case& c : cases) {
    tokens out;
    lex_error error;
    EXPECT_FALSE(lex(c.src, out, test_texts(), error)) << c.src;
    EXPECT_EQ(error.offset, c.offset) << c.src << ": " << error.message;
    EXPECT_NE(error.message.find(c.message_part), std::string::npos) << c.src << ": " << error.message;
    EXPECT_TRUE(out.empty()) << c.src;
  }
}

TEST(lexer, nesting_is_limited) {
  const std::string ok = std::string(max_depth, '(') + std::string(max_depth, ')');
  const std::string deep = std::string(max_depth + 1, '[') + std::string(max_depth + 1, ']');
  tokens out;
  lex_error error;
  EXPECT_TRUE(lex(ok, out, test_texts(), error));
  out.clear();
  EXPECT_FALSE(lex(deep, out, test_texts(), error));
  // Offsets count from 0, so the first bracket past the limit is the one at max_depth.
  EXPECT_EQ(error.offset, max_depth);
  // A doc comment is a bracket group too.
  out.clear();
  EXPECT_FALSE(lex(std::string(max_depth, '(') + "/// d\n" + std::string(max_depth, ')'), out, test_texts(), error));
}

TEST(lexer, positions_count_lines_and_characters) {
  const std::string_view src = "ab\n\xc3\xa9x\n\nz";
  // The two-byte character takes bytes 3 and 4, so x at 5 is column 2. A newline belongs to the
  // line it ends, which puts offset 6 at 2:3, and 100, far past the end, gives the place just
  // after z.
  const std::uint32_t offsets[] = {0, 1, 3, 5, 6, 7, 8, 100};
  const text_position expected[] = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {2, 3}, {3, 1}, {4, 1}, {4, 2}};
  for (std::size_t i = 0; i < std::size(offsets); ++i) {
    const text_position p = position_of(src, offsets[i]);
    EXPECT_EQ(p.line, expected[i].line) << offsets[i];
    EXPECT_EQ(p.column, expected[i].column) << offsets[i];
  }
}

// Whatever the bytes, the lexer either fails cleanly or hands back a well-formed tree.
TEST(lexer, any_input_gives_a_tree_or_an_error) {
  // Whole fragments make comment openers, prefixes and escapes meet far more often than random
  // bytes would. The halves \xc3 and \xa9 form a valid character only when they land side by side.
  const std::string_view pieces[] = {
      "(",   ")",    "[",    "]",    "{",  "}",  "'",   "\"", "\\", "/", "*", "//", "/*", "*/", "///", "//!",
      "/**", "r",    "#",    "b",    "c",  "br", "r#",  "\n", " ",  "0", "1", "x",  "e",  ".",  "_",   "u{",
      "}",   "\xc3", "\xa9", "\xff", "\0", "'a", "'\\", "::", "=",  "<", ">", "-",  "0x", "0b", "1.",  "\r",
  };
  std::mt19937 random(12345);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 20000; ++round) {
    std::string src;
    for (int n = length(random); n > 0; --n) src += pieces[pick(random)];
    tokens out;
    std::vector<std::uint32_t> offsets;
    lex_error error;
    if (!lex(src, out, test_texts(), error, &offsets)) {
      ASSERT_LE(error.offset, src.size()) << src;
      ASSERT_FALSE(error.message.empty()) << src;
      ASSERT_TRUE(out.empty()) << src;
      continue;
    }
    ASSERT_EQ(offsets.size(), out.size()) << src;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const token& t = out[i];
      ASSERT_EQ(t.source, i) << src;
      // A token must start on a byte of the source, whereas an error may point at its very end.
      // Neighbouring offsets may be equal, since the tokens of one doc comment share theirs.
      ASSERT_LT(offsets[i], src.size()) << src;
      if (i > 0) {
        ASSERT_LE(offsets[i - 1], offsets[i]) << src;
      }
      if (t.kind == token_kind::open) {
        ASSERT_GT(t.jump, 0) << src;
        const std::size_t close = i + static_cast<std::size_t>(t.jump);
        ASSERT_LT(close, out.size()) << src;
        ASSERT_EQ(out[close].kind, token_kind::close) << src;
        ASSERT_EQ(out[close].jump, -t.jump) << src;
      }
      if (t.kind == token_kind::ident || t.kind == token_kind::literal) {
        ASSERT_FALSE(t.text.empty()) << src;
      }
    }
  }
}

}  // namespace
}  // namespace varlo
