// Whatever the engine is handed, the worst outcome is a stop with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "expand/expand.hpp"
#include "support.hpp"

namespace varlo {
namespace {

void expect_items_or_stop(const tokens& in, const std::string& what) {
  for (const derive_row& d : derive_table) {
    const expansion e = expand(d.id, in);
    if (e.stop) {
      EXPECT_FALSE(e.stop->empty()) << what;
      EXPECT_TRUE(e.items.empty()) << what;
    }
  }
}

// Groups nested far past the reader's limit, in every position a derive reads.
TEST(robustness, deep_nesting_is_an_error) {
  const std::string holes[] = {"struct S { a: $ }",  "struct S { #[varlo(ctx = $)] a: u8 }",
                               "struct S<T = $> {}", "struct S { a: [u8; $] }",
                               "enum E { A = $ }",   "struct S where $: Copy {}"};
  for (const std::string& hole : holes) {
    const std::string source = hole.substr(0, hole.find('$')) + "X" + hole.substr(hole.find('$') + 1);
    tokens in = lex_ok(source);
    std::size_t at = 0;
    while (!is_ident(in[at], "X")) ++at;
    // Replace X with 10,000 nested parenthesis groups around an identifier.
    const std::size_t depth = 10000;
    tokens nested;
    for (std::size_t i = 0; i < depth; ++i) {
      token open;
      open.kind = token_kind::open;
      open.delim = delimiter::paren;
      open.jump = static_cast<std::int32_t>(2 * (depth - i));
      nested.push_back(open);
    }
    nested.push_back(in[at]);
    for (std::size_t i = 0; i < depth; ++i) {
      token close;
      close.kind = token_kind::close;
      close.delim = delimiter::paren;
      close.jump = -static_cast<std::int32_t>(2 * (i + 1));
      nested.push_back(close);
    }
    in.erase(in.begin() + static_cast<std::ptrdiff_t>(at));
    in.insert(in.begin() + static_cast<std::ptrdiff_t>(at), nested.begin(), nested.end());
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in[i].kind == token_kind::open && i < at && i + in[i].jump >= at) {
        in[i].jump += static_cast<std::int32_t>(nested.size() - 1);
        in[i + in[i].jump].jump = -in[i].jump;
      }
      in[i].source = static_cast<std::uint32_t>(i);
    }
    const expansion e = expand(derive_id::pread, in);
    if (source.find("varlo") != std::string::npos) {
      // Attribute errors are reported in the generated code instead.
      ASSERT_FALSE(e.stop) << *e.stop;
      EXPECT_TRUE(
          std::any_of(e.items.begin(), e.items.end(), [](const token& t) { return is_ident(t, "compile_error"); }));
      continue;
    }
    ASSERT_TRUE(e.stop) << source;
    EXPECT_NE(e.stop->find("called `Result::unwrap()` on an `Err` value: "), std::string::npos) << *e.stop;
  }
}

// Random token soups and damaged declarations built from the pieces of real ones.
TEST(robustness, random_input) {
  const tokens vocabulary = lex_ok(
      "struct enum union pub crate where for impl dyn fn unsafe extern \"C\" const mut as in move "
      "S T 'a 'b u8 _ 0 0x10 1.5 \"s\" b'x' : :: , ; = == => -> < > << >> + - * & && | || ! ? # . .. ..= @ $ ~");
  std::mt19937 random(7);
  const std::string seeds[] = {
      "#[derive(X)] pub struct S<'a, T: Copy = u8, const N: usize> where T: 'a { #[varlo(ctx = e)] pub a: [T; 4], "
      "b: &'a [u8], c: <T as Tr>::X, d: fn(u8) -> u8 }",
      "struct S(pub(crate) u8, [u8; 0x10], (u8, u16)) where u8: Copy;",
      "enum E<T> { A, B(T), C { x: u8 } = 3 }",
  };
  for (int round = 0; round < 3000; ++round) {
    tokens in;
    if (round % 2 == 0) {
      // A soup of tokens, in a balanced group or not at all.
      const std::size_t count = random() % 24;
      for (std::size_t i = 0; i < count; ++i) in.push_back(vocabulary[random() % vocabulary.size()]);
    } else {
      in = lex_ok(seeds[random() % std::size(seeds)]);
      // Swap a few leaf tokens for others; groups keep their shape.
      for (int edits = 1 + random() % 3; edits > 0; --edits) {
        token& t = in[random() % in.size()];
        if (t.kind == token_kind::open || t.kind == token_kind::close) continue;
        t = vocabulary[random() % vocabulary.size()];
      }
    }
    for (std::size_t i = 0; i < in.size(); ++i) in[i].source = static_cast<std::uint32_t>(i);
    expect_items_or_stop(in, "round " + std::to_string(round));
  }
}

}  // namespace
}  // namespace varlo
