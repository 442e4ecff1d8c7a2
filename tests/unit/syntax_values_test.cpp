// Integer literal values and the outer shape of field types, as the generators read them.
#include <gtest/gtest.h>

#include <string>

#include "support.hpp"
#include "syntax/syntax.hpp"

namespace varlo {
namespace {

// The token is built by hand, so no lexer is involved: the predicate and the value reader see
// exactly the row's text. Both run on the same row and must agree on what counts as an integer.
TEST(syntax_literals, integer_values) {
  struct row {
    const char* text;
    bool integer;
    std::uint64_t value;  // when it fits
    bool fits;
  };
  // Digits are read in the base of the prefix, underscores are dropped and a known type suffix is
  // cut off. For "0xff_FFu16" that leaves ffff, 65535, because u is not a hex digit and so starts
  // the suffix. "1u7" fails because u7 is not a suffix.
  const row cases[] = {
      {"0", true, 0, true},
      {"42", true, 42, true},
      {"007", true, 7, true},
      {"1_000_000", true, 1000000, true},
      {"1_", true, 1, true},
      {"4usize", true, 4, true},
      {"255u8", true, 255, true},
      {"300u8", true, 300, true},  // out of its type's range is the compiler's concern, not the value's
      {"1_u128", true, 1, true},
      {"7i64", true, 7, true},
      {"0x10", true, 16, true},
      {"0xff_FFu16", true, 0xffff, true},
      {"0x1f32", true, 0x1f32, true},  // "f32" is hex digits here
      {"0xABi8", true, 0xab, true},
      {"0o17", true, 15, true},
      {"0b1010_1010", true, 170, true},
      {"0b1u8", true, 1, true},
      {"0x_1", true, 1, true},
      {"18446744073709551615", true, 18446744073709551615ull, true},
      {"0xffff_ffff_ffff_ffff", true, 0xffffffffffffffffull, true},
      {"18446744073709551616", true, 0, false},
      {"0x1_0000_0000_0000_0000", true, 0, false},
      {"340282366920938463463374607431768211455u128", true, 0, false},
      {"1.0", false, 0, false},
      {"1e3", false, 0, false},
      {"1E3", false, 0, false},
      {"1f32", false, 0, false},
      {"2.5e10f64", false, 0, false},
      {"1u7", false, 0, false},
      {"0b102", false, 0, false},
      {"0o8", false, 0, false},
      {"0x", false, 0, false},
      {"0x_", false, 0, false},
      {"0b", false, 0, false},
      {"0X10", false, 0, false},
      {"'a'", false, 0, false},
      {"\"1\"", false, 0, false},
      {"b'1'", false, 0, false},
  };
  for (const row& c : cases) {
    token t;
    t.kind = token_kind::literal;
    t.text = c.text;
    EXPECT_EQ(is_integer_literal(t), c.integer) << c.text;
    // No row expects 12345, so a call that reports success without writing the value fails the
    // comparison below.
    std::uint64_t value = 12345;
    syntax_error error;
    // The 7 is a made-up token position. On failure it must come back as both ends of the error
    // range, since the literal is a single token.
    const bool ok = integer_literal_value(t, 7, value, error);
    EXPECT_EQ(ok, c.integer && c.fits) << c.text;
    if (ok) {
      EXPECT_EQ(value, c.value) << c.text;
    } else {
      EXPECT_EQ(error.first, 7u) << c.text;
      EXPECT_EQ(error.last, 7u) << c.text;
      // The message tells the two failures apart. "18446744073709551616" is an integer one past
      // the 64-bit maximum, so it is too large, while "1e3" is no integer literal.
      EXPECT_EQ(error.message, c.integer ? "integer literal is too large for usize" : "expected integer literal")
          << c.text;
    }
  }
  token ident;
  ident.text = "1";
  EXPECT_FALSE(is_integer_literal(ident));  // only a literal token counts, whatever its text
}

TEST(syntax_shape, classify_type) {
  struct row {
    const char* type;
    type_kind kind;
    const char* inner;
    const char* length;
  };
  // An array splits at the semicolon directly inside its brackets. In "[Foo<{ 1; 2 }>; 3]" the
  // first semicolon lies inside a brace group and is passed over, so the inner type keeps the
  // whole Foo and the length is 3.
  const row cases[] = {
      {"u8", type_kind::other, "", ""},
      {"Vec<[u8; 2]>", type_kind::other, "", ""},
      {"(u8)", type_kind::other, "", ""},
      {"[u8; 2] ", type_kind::array, "u8", "2"},
      {"[[u8; 2]; 3]", type_kind::array, "[u8; 2]", "3"},
      {"[(u8, u16); N + 1]", type_kind::array, "(u8, u16)", "N + 1"},
      {"[u8; { let a = [0; 2]; 4 }]", type_kind::array, "u8", "{ let a = [0; 2]; 4 }"},
      {"[Foo<{ 1; 2 }>; 3]", type_kind::array, "Foo<{ 1; 2 }>", "3"},
      {"[u8]", type_kind::slice, "u8", ""},
      {"[[u8; 4]]", type_kind::slice, "[u8; 4]", ""},
      {"&u8", type_kind::reference, "u8", ""},
      {"&'a u8", type_kind::reference, "u8", ""},
      {"&mut [u8]", type_kind::reference, "[u8]", ""},
      {"&'a mut T", type_kind::reference, "T", ""},
      {"&&T", type_kind::reference, "&T", ""},
      {"&&'a mut T", type_kind::reference, "&'a mut T", ""},
      {"&'static str", type_kind::reference, "str", ""},
  };
  for (const row& c : cases) {
    // The type is parsed as a struct field, so the range under test is the one the parser itself
    // produces.
    const tokens in = lex_ok(std::string("struct S { a: ") + c.type + " }");
    derive_input d;
    syntax_error error;
    ASSERT_TRUE(parse_derive_input(in, d, error)) << c.type << ": " << error.message;
    const type_shape s = classify_type(in, d.fields.at(0).type);
    EXPECT_EQ(s.kind, c.kind) << c.type;
    // The inner range of an "other" type is left unchecked. The length is compared for every row,
    // and has to be empty unless the type is an array.
    if (c.kind != type_kind::other) {
      EXPECT_TOKENS(slice(in, s.inner), c.inner);
    }
    EXPECT_TOKENS(slice(in, s.length), c.length);
  }
}

TEST(syntax_shape, invisible_group_and_odd_ranges) {
  // "struct S { a: ⟨[u8; 4]⟩ }" with the type in an invisible group, as macro_rules! passes a `ty`.
  tokens in = lex_ok("struct S { a: ([u8; 4]) }");
  // Tokens 0 to 4 are struct, S, the brace, a and the colon, so the parenthesis is token 5. The
  // assertion guards this count, because the lines below edit the token in place.
  const auto open = static_cast<std::uint32_t>(5);
  ASSERT_TRUE(is_open(in[open], delimiter::paren));
  // A jump is the distance from an open to its close. Here it is 6, which puts the close at 11.
  const auto close = static_cast<std::uint32_t>(open + in[open].jump);
  // Both ends must change together so that the group still matches. The jumps stay right because
  // no token moves.
  in[open].delim = delimiter::none;
  in[close].delim = delimiter::none;
  derive_input d;
  syntax_error error;
  ASSERT_TRUE(parse_derive_input(in, d, error)) << error.message;
  const range type = d.fields.at(0).type;
  EXPECT_EQ(type.begin, open);
  EXPECT_EQ(type.end, close + 1);
  const type_shape group = classify_type(in, type);
  EXPECT_EQ(group.kind, type_kind::group);
  EXPECT_TOKENS(slice(in, group.inner), "[u8; 4]");
  // The classifier stops at the invisible group and does not look through it. A caller that wants
  // the array has to classify the inner range again.
  EXPECT_EQ(classify_type(in, group.inner).kind, type_kind::array);
  // Empty, out-of-range and partial ranges are "other", never a read past the buffer.
  EXPECT_EQ(classify_type(in, range{3, 3}).kind, type_kind::other);
  EXPECT_EQ(classify_type(in, range{0, 1000}).kind, type_kind::other);
  // This range is 5 to 11 with the end excluded, so it starts with the group's open but leaves out
  // its close.
  EXPECT_EQ(classify_type(in, range{open, close}).kind, type_kind::other);
  const tokens amp = lex_ok("&");
  const type_shape bare = classify_type(amp, range{0, 1});
  // A lone ampersand still counts as a reference, so code that reads the inner range of a
  // reference must cope with an empty one.
  EXPECT_EQ(bare.kind, type_kind::reference);
  EXPECT_TRUE(bare.inner.empty());
}

}  // namespace
}  // namespace varlo
