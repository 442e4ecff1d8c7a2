// The token buffer between the compiler's side and the engine: decoding must reject every
// malformed input without reading out of bounds, and encoding must reuse the compiler's own
// tokens wherever the output holds them unchanged.
#include "tokens/wire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "expand/abi.h"
#include "support.hpp"
#include "tokens/printer.hpp"

namespace varlo {
namespace {

using bytes = std::vector<std::uint8_t>;

// Writes the low byte first, whatever the host's byte order: 258 becomes 2, 1, 0, 0.
void put_u32(bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// A string record is the tag, a four-byte length and the bytes, with no terminator. The ident "u8"
// takes seven bytes: 2, then 2 0 0 0, then the two characters.
void put_str(bytes& b, std::uint8_t tag, const std::string& s) {
  b.push_back(tag);
  put_u32(b, static_cast<std::uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

// Input records.
void in_open(bytes& b, std::uint8_t d) {
  // The delimiter byte is 0 for a parenthesis, 1 for a brace, 2 for a bracket and 3 for an
  // invisible group.
  b.insert(b.end(), {0, d});
}
// A close record is its tag alone. The decoder has to take the delimiter from the open that it
// matches.
void in_close(bytes& b) {
  b.push_back(1);
}
void in_ident(bytes& b, const std::string& s) {
  put_str(b, 2, s);
}
// The last byte is 1 when the punct is joint with the next one and 0 when it stands alone. Other
// values are malformed.
void in_punct(bytes& b, char c, bool joint) {
  b.insert(b.end(), {3, std::uint8_t(c), std::uint8_t(joint)});
}
void in_literal(bytes& b, const std::string& s) {
  put_str(b, 4, s);
}

// The tokens of `b`, decoded from a copy in test_texts(), so that their text outlives `b`.
tokens decode_ok(const bytes& b) {
  const std::string_view kept =
      test_texts().join({std::string_view(reinterpret_cast<const char*>(b.data()), b.size())});
  tokens out;
  std::string_view error;
  // This has to be an EXPECT, because the ASSERT macros return without a value and cannot be used
  // in a function that returns tokens.
  EXPECT_TRUE(decode_input(std::span(reinterpret_cast<const std::uint8_t*>(kept.data()), kept.size()), out,
                           test_texts(), error))
      << error;
  return out;
}

// "struct S<'a> { x: &'a [u8; 4], }" as the compiler would hand it over.
bytes sample_input() {
  // The numbers at the right are record indexes, which become the tokens' sources. The tests below
  // address tokens by them, as in "copy 12" for the bracket group, so adding or removing a record
  // here shifts their expectations.
  bytes b;
  in_ident(b, "struct");    // 0
  in_ident(b, "S");         // 1
  in_punct(b, '<', false);  // 2
  in_punct(b, '\'', true);  // 3
  in_ident(b, "a");         // 4
  in_punct(b, '>', false);  // 5
  in_open(b, 1);            // 6 {
  in_ident(b, "x");         // 7
  in_punct(b, ':', false);  // 8
  in_punct(b, '&', false);  // 9
  in_punct(b, '\'', true);  // 10
  in_ident(b, "a");         // 11
  in_open(b, 2);            // 12 [
  in_ident(b, "u8");        // 13
  in_punct(b, ';', false);  // 14
  in_literal(b, "4");       // 15
  in_close(b);              // 16 ]
  in_punct(b, ',', false);  // 17
  in_close(b);              // 18 }
  return b;
}

// Every decoded buffer must satisfy what the parser relies on: sources are record indexes and
// each group's open and close point at each other.
void expect_well_formed(const tokens& t) {
  // The stack holds the positions of groups still open, so each close is compared with the
  // innermost one.
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < t.size(); ++i) {
    ASSERT_EQ(t[i].source, i);
    if (t[i].kind == token_kind::open) open.push_back(i);
    if (t[i].kind == token_kind::close) {
      ASSERT_FALSE(open.empty());
      const std::size_t o = open.back();
      open.pop_back();
      // Jumps are signed distances. The sample's bracket opens at 12 and closes at 16, so the two
      // jumps are 4 and -4.
      ASSERT_EQ(t[o].jump, std::int32_t(i - o));
      ASSERT_EQ(t[i].jump, -std::int32_t(i - o));
      ASSERT_EQ(t[i].delim, t[o].delim);
    }
  }
  ASSERT_TRUE(open.empty());
  // With this bound, a distance between two tokens fits the 32-bit jump.
  ASSERT_LE(t.size(), std::size_t(INT32_MAX));
}

TEST(decode_input, reads_every_kind_with_sources_and_jumps) {
  const tokens t = decode_ok(sample_input());
  ASSERT_EQ(t.size(), 19u);
  expect_well_formed(t);
  EXPECT_TRUE(is_ident(t[0], "struct"));
  EXPECT_TRUE(is_punct(t[3], '\''));
  EXPECT_TRUE(t[3].joint);
  EXPECT_FALSE(t[2].joint);
  EXPECT_TRUE(is_open(t[6], delimiter::brace));
  // The struct's brace opens at 6 and closes at 18. The jump spans the nested bracket group too.
  EXPECT_EQ(t[6].jump, 12);
  EXPECT_TRUE(is_open(t[12], delimiter::bracket));
  EXPECT_EQ(t[16].kind, token_kind::close);
  EXPECT_EQ(t[16].delim, delimiter::bracket);
  EXPECT_EQ(t[15].kind, token_kind::literal);
  EXPECT_EQ(t[15].text, "4");
}

TEST(decode_input, keeps_raw_identifiers_invisible_groups_and_odd_literals) {
  bytes b;
  in_ident(b, "r#type");
  in_open(b, 3);
  // The escapes are for C++: the literal's text is a backslash followed by xff, not the byte 255.
  // Literal text is passed on as spelled, without being interpreted.
  in_literal(b, "b\"\\xff\"");
  in_literal(b, "r#\"a\"b\"#");
  in_close(b);
  const tokens t = decode_ok(b);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].text, "r#type");
  EXPECT_TRUE(is_open(t[1], delimiter::none));
  EXPECT_EQ(t[4].delim, delimiter::none);
  EXPECT_EQ(t[2].text, "b\"\\xff\"");
  EXPECT_EQ(t[3].text, "r#\"a\"b\"#");
}

TEST(decode_input, empty_buffer_is_no_tokens) {
  // The vector starts with three tokens, so the check below also shows that decoding drops what
  // the output held before.
  tokens t(3);
  std::string_view error;
  EXPECT_TRUE(decode_input({}, t, test_texts(), error));
  EXPECT_TRUE(t.empty());
}

TEST(decode_input, rejects_malformed_buffers) {
  struct row {
    const char* name;
    bytes b;
  };
  const auto len = [](std::uint32_t n) {
    bytes b;
    put_u32(b, n);
    return b;
  };
  const auto cat = [](std::initializer_list<bytes> parts) {
    bytes b;
    for (const bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  };
  // The rows cut or spoil a record at its different fields. In "ident length past the end" the
  // length is 0xffffffff and the text starts at offset 5: added in 32 bits, these wrap to 4, which
  // would look in range in a six-byte buffer.
  const row rows[] = {
      {"unknown tag", {7}},
      {"output-only tag", cat({{5}, len(0)})},
      {"open without delimiter", {0}},
      {"unknown delimiter", {0, 4, 1}},
      {"close without open", {1}},
      {"close after balanced group", {0, 0, 1, 1}},
      {"unclosed group", {0, 1}},
      {"unclosed inner group", {0, 1, 0, 2, 1}},
      {"ident length cut", {2, 1, 0}},
      {"ident bytes cut", cat({{2}, len(3), {'a', 'b'}})},
      {"ident length past the end", cat({{2}, len(0xffffffff), {'a'}})},
      {"empty ident", cat({{2}, len(0)})},
      {"empty literal", cat({{4}, len(0)})},
      {"literal bytes cut", cat({{4}, len(2), {'1'}})},
      {"punct cut after tag", {3}},
      {"punct cut after char", {3, '+'}},
      {"punct not a punct char", {3, 'a', 0}},
      {"punct NUL", {3, 0, 0}},
      {"punct bad spacing", {3, '+', 2}},
      {"garbage after tokens", cat({{3, ',', 0}, {9, 9}})},
  };
  for (const row& r : rows) {
    tokens t;
    std::string_view error;
    EXPECT_FALSE(decode_input(r.b, t, test_texts(), error)) << r.name;
    // The fixed phrase is part of the contract, since the C entry's test below expects it inside
    // the message handed to the compiler.
    EXPECT_NE(error.find("malformed token buffer"), std::string::npos) << r.name << ": " << error;
  }
}

// The decoder keeps no stack of its own beyond a vector: any depth decodes, and the reader is the
// one to stop past its limit, with an error at the tokens.
TEST(decode_input, any_nesting_depth_decodes) {
  const auto nested = [](unsigned depth) {
    bytes b;
    // Cycling through the four delimiter codes nests invisible groups along with the visible ones.
    for (unsigned i = 0; i < depth; ++i) in_open(b, i % 4);
    in_ident(b, "x");
    for (unsigned i = 0; i < depth; ++i) in_close(b);
    return b;
  };
  for (const unsigned depth : {max_depth, max_depth + 1, 100000u}) {
    tokens t;
    std::string_view error;
    // The bytes are a temporary that is gone after this statement. The checks below therefore look
    // at structure and leave the tokens' text alone.
    EXPECT_TRUE(decode_input(nested(depth), t, test_texts(), error)) << depth << ": " << error;
    expect_well_formed(t);
    EXPECT_EQ(t.size(), 2 * depth + 1);
  }
}

TEST(decode_input, a_truncation_decodes_only_on_a_balanced_record_boundary) {
  const bytes full = sample_input();
  // The byte offsets after each record at which no group is open.
  std::vector<std::size_t> balanced = {0};
  // Walks the sample by record size, independently of the decoder. The first record, "struct",
  // takes 5 + 6 = 11 bytes at depth 0, so a cut at 11 must decode while cuts at 1 to 10 must fail.
  for (std::size_t pos = 0, depth = 0; pos < full.size();) {
    const std::uint8_t tag = full[pos];
    // An open takes two bytes, a close one, a punct three, and a string five plus its length.
    // Reading the two low length bytes is enough for the sample's short names.
    if (tag == 0)
      pos += 2, ++depth;
    else if (tag == 1)
      pos += 1, --depth;
    else if (tag == 3)
      pos += 3;
    else
      pos += 5 + (full[pos + 1] | full[pos + 2] << 8);
    if (depth == 0) balanced.push_back(pos);
  }
  // The upper bound is included, so the uncut buffer is tried as well.
  for (std::size_t cut = 0; cut <= full.size(); ++cut) {
    const bytes prefix(full.begin(), full.begin() + std::ptrdiff_t(cut));
    tokens t;
    std::string_view error;
    const bool expected = std::find(balanced.begin(), balanced.end(), cut) != balanced.end();
    EXPECT_EQ(decode_input(prefix, t, test_texts(), error), expected) << "cut at " << cut << ": " << error;
    if (expected) expect_well_formed(t);
  }
}

TEST(decode_input, random_corruption_never_breaks_the_invariants) {
  const bytes full = sample_input();
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(12345);
  for (int round = 0; round < 5000; ++round) {
    bytes b = full;
    const int flips = 1 + int(rng() % 4);
    for (int f = 0; f < flips; ++f) b[rng() % b.size()] = std::uint8_t(rng());
    // About one round in four is also cut short, which combines damaged bytes with a missing end.
    if (rng() % 4 == 0) b.resize(rng() % b.size());
    tokens t;
    std::string_view error;
    // Some damage still leaves a valid buffer, such as a changed letter in a name. Either outcome
    // is accepted, but success must keep the parser's invariants and failure must say something.
    if (decode_input(b, t, test_texts(), error)) {
      expect_well_formed(t);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

// ---- encode_output ----

// One output record rendered as a line, so expectations read as tables.
std::vector<std::string> render(const bytes& w) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  // The bounds-checked access turns a record that ends too early into an exception, which fails
  // the test, instead of a stray read.
  const auto u8 = [&] { return w.at(pos++); };
  const auto u32 = [&] {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(w.at(pos++)) << (8 * i);
    return v;
  };
  const auto span = [&] {
    const std::uint32_t s = u32();
    return s == call_site ? std::string("@call") : "@" + std::to_string(s);
  };
  const auto text = [&] {
    const std::uint32_t n = u32();
    std::string s(w.begin() + pos, w.begin() + pos + n);
    pos += n;
    return s;
  };
  while (pos < w.size()) {
    switch (u8()) {
      case 0: {
        // The delimiter code indexes this string, so code 3, the invisible group, is shown as a
        // tilde.
        const char d = "({[~"[u8()];
        lines.push_back(std::string("open ") + d + " " + span());
        break;
      }
      case 1: lines.push_back("close"); break;
      case 2: {
        // The span comes before the text in the record and both calls advance the position.
        // Reading it into a variable fixes that order, which operands of one concatenation would
        // not guarantee.
        const std::string s = span();
        lines.push_back("ident " + text() + " " + s);
        break;
      }
      case 3: {
        const char c = char(u8());
        const bool joint = u8() == 1;
        lines.push_back(std::string("punct ") + c + (joint ? " joint " : " ") + span());
        break;
      }
      case 4: {
        const std::string s = span();
        lines.push_back("literal " + text() + " " + s);
        break;
      }
      case 5: lines.push_back("copy " + std::to_string(u32())); break;
      // The content is consumed but left out of the line, so the tables do not depend on how
      // tokens are printed. Tests that care about it use texts().
      case 6:
        lines.push_back("text");
        text();
        break;
      // An unknown tag has no known size, so there is no next record to go on to.
      default: lines.push_back("bad tag"); return lines;
    }
  }
  return lines;
}

// The text of every text record, in order.
std::vector<std::string> texts(const bytes& w) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  const auto u32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(w[at + i]) << (8 * i);
    return v;
  };
  while (pos < w.size()) {
    // Spans, lengths and copy indexes take four bytes each. An open is therefore 6 bytes and a
    // punct 7, and an ident or literal is 9 plus its text, with the length at offset 5 behind the
    // span.
    switch (w[pos]) {
      case 0: pos += 6; break;
      case 1: pos += 1; break;
      case 3: pos += 7; break;
      case 5: pos += 5; break;
      case 2:
      case 4: pos += 9 + u32(pos + 5); break;
      case 6:
        out.emplace_back(w.begin() + pos + 5, w.begin() + pos + 5 + u32(pos + 1));
        pos += 5 + u32(pos + 1);
        break;
      default: return out;
    }
  }
  return out;
}

// A token refers to its text without owning it, so the string is first stored in test_texts(). The
// default source marks the token as made, with no position in the input.
token made_ident(std::string_view s, std::uint32_t source = call_site) {
  token t;
  t.kind = token_kind::ident;
  t.text = test_texts().join({s});
  t.source = source;
  return t;
}

token made_punct(char c, bool joint = false, std::uint32_t source = call_site) {
  token t;
  t.kind = token_kind::punct;
  t.ch = c;
  t.joint = joint;
  t.source = source;
  return t;
}

token made_literal(std::string_view s, std::uint32_t source = call_site) {
  token t = made_ident(s, source);
  t.kind = token_kind::literal;
  return t;
}

// The jump is not set here, because the distance is unknown until the whole output is put
// together. linked() fills it in.
token made_open(delimiter d, std::uint32_t source = call_site) {
  token t;
  t.kind = token_kind::open;
  t.delim = d;
  t.source = source;
  return t;
}

token made_close(delimiter d, std::uint32_t source = call_site) {
  token t = made_open(d, source);
  t.kind = token_kind::close;
  return t;
}

// Sets the jumps of a hand-built output, as the builder does.
tokens linked(tokens t) {
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind == token_kind::open) open.push_back(i);
    // A close with no open left is passed over and keeps the jump it had.
    if (t[i].kind == token_kind::close && !open.empty()) {
      const std::size_t o = open.back();
      open.pop_back();
      t[o].jump = std::int32_t(i - o);
      t[i].jump = -std::int32_t(i - o);
    }
  }
  return t;
}

// The input tokens [begin, end), copied with their sources.
tokens copied(const tokens& in, std::size_t begin, std::size_t end) {
  // The sources are what lets the encoder recognize copies. Jumps are relative, so a whole group
  // stays consistent when moved, while a partial one has to go through cat().
  return tokens(in.begin() + std::ptrdiff_t(begin), in.begin() + std::ptrdiff_t(end));
}

tokens cat(std::initializer_list<tokens> parts) {
  tokens out;
  for (const tokens& p : parts) out.insert(out.end(), p.begin(), p.end());
  // Linking has to wait until the parts are joined, since a group may open in one part and close
  // in another.
  return linked(std::move(out));
}

using lines = std::vector<std::string>;

TEST(encode_output, copies_leaves_and_whole_groups) {
  const tokens in = decode_ok(sample_input());
  struct row {
    const char* name;
    tokens out;
    lines expected;
  };
  // An unchanged group shrinks to one record naming its open: the five tokens from 12 to 16 become
  // "copy 12". The outer brace takes its nested bracket group along in the same way.
  const row rows[] = {
      {"one ident", copied(in, 1, 2), {"copy 1"}},
      {"lifetime as written", copied(in, 3, 5), {"copy 3", "copy 4"}},
      {"whole group", copied(in, 12, 17), {"copy 12"}},
      {"outer group holding a group", copied(in, 6, 19), {"copy 6"}},
      {"group out of order", cat({copied(in, 12, 17), copied(in, 1, 2)}), {"copy 12", "copy 1"}},
  };
  for (const row& r : rows) EXPECT_EQ(render(encode_output(r.out, in)), r.expected) << r.name;
}

TEST(encode_output, changed_copied_group_opens_at_its_position) {
  const tokens in = decode_ok(sample_input());
  // "[u8; 4]" with the length replaced by a made literal.
  tokens changed = cat({copied(in, 12, 15), {made_literal("4usize")}, copied(in, 16, 17)});
  // One changed token rules out copying the whole group, but its other tokens are still copied
  // singly. The open keeps position 12 as its span.
  EXPECT_EQ(render(encode_output(changed, in)), (lines{"open [ @12", "copy 13", "copy 14", "text", "close"}));
  // The same group with one token less.
  tokens shorter = cat({copied(in, 12, 14), copied(in, 16, 17)});
  EXPECT_EQ(render(encode_output(shorter, in)), (lines{"open [ @12", "copy 13", "close"}));
  // Its content copied in another group of the input's shape (the sources do not line up).
  tokens moved = cat({copied(in, 12, 13), copied(in, 7, 8), copied(in, 16, 17)});
  EXPECT_EQ(render(encode_output(moved, in)), (lines{"open [ @12", "copy 7", "close"}));
}

TEST(encode_output, made_runs_become_one_text_record_each) {
  const tokens in = decode_ok(sample_input());
  // "impl<'a> X for" copied-name "{ fn f() {} }"
  const tokens out = cat({
      {made_ident("impl"), made_punct('<'), made_punct('\'', true), made_ident("a"), made_punct('>'), made_ident("X"),
       made_ident("for")},
      copied(in, 1, 2),
      {made_open(delimiter::brace), made_ident("fn"), made_ident("f"), made_open(delimiter::paren),
       made_close(delimiter::paren), made_open(delimiter::brace), made_close(delimiter::brace),
       made_close(delimiter::brace)},
  });
  const bytes w = encode_output(out, in);
  EXPECT_EQ(render(w), (lines{"text", "copy 1", "text"}));
  const std::vector<std::string> t = texts(w);
  ASSERT_EQ(t.size(), 2u);
  // Token 7 of the output is the copied name, so the made runs are tokens 0 to 6 and 8 to the end.
  // The second run includes its brace group, as nothing inside was copied.
  EXPECT_EQ(t[0], print_tokens(token_span(out).subspan(0, 7)));
  EXPECT_EQ(t[1], print_tokens(token_span(out).subspan(8)));
}

TEST(encode_output, made_group_around_copies_keeps_open_and_close_records) {
  const tokens in = decode_ok(sample_input());
  const tokens out = cat({
      {made_ident("fn"), made_ident("f"), made_open(delimiter::paren), made_close(delimiter::paren),
       made_open(delimiter::brace), made_ident("let")},
      copied(in, 7, 8),
      {made_punct('='), made_literal("0"), made_punct(';'), made_close(delimiter::brace)},
  });
  // A text record cannot contain a copy, so the brace group is split into an open, its content and
  // a close. The empty parentheses hold no copy and stay in the first text.
  EXPECT_EQ(render(encode_output(out, in)), (lines{"text", "open { @call", "text", "copy 7", "text", "close"}));
}

TEST(encode_output, invisible_made_group_is_not_printed_away) {
  const tokens in = decode_ok(sample_input());
  const tokens out = linked({made_open(delimiter::none), made_ident("u8"), made_close(delimiter::none)});
  // Invisible delimiters have no spelling, so printing the group as text would lose it. It needs
  // its own open and close records even though its content is entirely made.
  EXPECT_EQ(render(encode_output(out, in)), (lines{"open ~ @call", "text", "close"}));
}

TEST(encode_output, trailing_joint_puncts_of_a_run_stay_single_records) {
  const tokens in = decode_ok(sample_input());
  // "&'" made, then the lifetime's name copied: "'" alone would not lex as text.
  const tokens out = cat({{made_punct('&'), made_punct('\'', true)}, copied(in, 4, 5)});
  EXPECT_EQ(render(encode_output(out, in)), (lines{"text", "punct ' joint @call", "copy 4"}));
  // A made path separator before a copied segment.
  const tokens path = cat({{made_punct(':', true), made_punct(':', true)}, copied(in, 8, 9)});
  // Both colons are joint, so the whole run is taken off its end one punct at a time and no text
  // record remains. As single records they keep their joint flags.
  EXPECT_EQ(render(encode_output(path, in)), (lines{"punct : joint @call", "punct : joint @call", "copy 8"}));
}

TEST(encode_output, made_tokens_at_input_positions_carry_their_span) {
  const tokens in = decode_ok(sample_input());
  // An error at tokens 7..16: "::core::compile_error!" at the first, the brace group at the last.
  const tokens out = linked({made_punct(':', true, 7), made_punct(':', false, 7), made_ident("core", 7),
                             made_punct(':', true, 7), made_punct(':', false, 7), made_ident("compile_error", 7),
                             made_punct('!', false, 7), made_open(delimiter::brace, 16),
                             made_literal("\"unrecognized attribute: size\"", 16), made_close(delimiter::brace, 16)});
  // A text record has no field for a span, so made tokens with an input position are written one
  // by one. A close record has none either, which is why its 16 does not show.
  EXPECT_EQ(render(encode_output(out, in)),
            (lines{"punct : joint @7", "punct : @7", "ident core @7", "punct : joint @7", "punct : @7",
                   "ident compile_error @7", "punct ! @7", "open { @16", "literal \"unrecognized attribute: size\" @16",
                   "close"}));
}

TEST(encode_output, a_copy_must_equal_its_input_token) {
  const tokens in = decode_ok(sample_input());
  token alone = in[3];  // "'" joint in the input
  alone.joint = false;
  token renamed = in[1];
  renamed.text = "T";
  token regrouped = in[12];  // "[" reopened as a brace
  regrouped.delim = delimiter::brace;
  struct row {
    const char* name;
    tokens out;
    lines expected;
  };
  // Having a source is not enough: spacing, text and delimiter must match too. Otherwise the token
  // is written out with the source as its span. The made "S" equals token 1 in full, so it becomes
  // a copy although it was not taken from the input.
  const row rows[] = {
      {"spacing changed", {alone}, {"punct ' @3"}},
      {"text changed", {renamed}, {"ident T @1"}},
      {"equal made token", {made_ident("S", 1)}, {"copy 1"}},
      {"delimiter changed",
       cat({{regrouped}, copied(in, 13, 16), {made_close(delimiter::brace, 16)}}),
       {"open { @12", "copy 13", "copy 14", "copy 15", "close"}},
  };
  for (const row& r : rows) EXPECT_EQ(render(encode_output(r.out, in)), r.expected) << r.name;
}

TEST(encode_output, sources_past_the_input_count_as_made) {
  const tokens in = decode_ok(sample_input());
  // The sample has 19 tokens, so 18 is the last valid source and 19 the first one outside. Such
  // tokens join a text run like those without a position.
  const tokens out = linked({made_ident("x", 19), made_ident("y", 1000), made_open(delimiter::paren, 5000),
                             made_close(delimiter::paren, 5000)});
  EXPECT_EQ(render(encode_output(out, in)), (lines{"text"}));
}

TEST(encode_output, unbalanced_output_still_balances) {
  const tokens in = decode_ok(sample_input());
  // A stray close is dropped; unclosed opens, made or copied, get their close at the end.
  tokens out = {made_close(delimiter::paren), made_open(delimiter::brace), made_ident("x"), in[6], in[7]};
  // The jumps are deliberately not linked. The copied brace still carries 12, which from position
  // 3 would lead to 15 in an output of five tokens, so the encoder cannot rely on jumps staying in
  // range.
  EXPECT_EQ(render(encode_output(out, in)), (lines{"open { @call", "text", "open { @6", "copy 7", "close", "close"}));
}

TEST(encode_output, empty_output_is_no_records) {
  const tokens in = decode_ok(sample_input());
  EXPECT_TRUE(encode_output({}, in).empty());
  // Against an empty input even source 0 is out of range, so the token is written as text.
  EXPECT_EQ(render(encode_output(copied(in, 0, 1), {})), (lines{"text"}));
}

// ---- the C entry ----

struct result_text {
  std::int32_t status;
  std::string data;
};

result_text call(std::uint32_t derive, const bytes& input) {
  varlo_result r;
  varlo_expand(derive, input.data(), input.size(), &r);
  // The bytes have to be copied out before varlo_free gives up the buffer. A null pointer becomes
  // an empty string.
  result_text t{r.status, r.data ? std::string(reinterpret_cast<const char*>(r.data), r.len) : std::string()};
  varlo_free(&r);
  // Freeing also resets the pointer and the length, so the caller's struct does not keep a
  // dangling pointer.
  EXPECT_EQ(r.data, nullptr);
  EXPECT_EQ(r.len, 0u);
  return t;
}

TEST(varlo_expand, bad_input_and_unknown_derive_stop_as_internal_errors) {
  const result_text bad = call(0, {7, 7});
  EXPECT_EQ(bad.status, 1);
  // Searching backwards from position 0 tests for a prefix, so the detail after it may vary.
  EXPECT_EQ(bad.data.rfind("internal error in the varlo engine: malformed token buffer", 0), 0u) << bad.data;
  // The derives are numbered 0 to 4, which makes 5 the first unknown one.
  const result_text unknown = call(5, sample_input());
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.data, "internal error in the varlo engine: unknown derive 5");
  varlo_result none;
  // A null pointer with length 0 is an accepted way to pass no tokens. The call still stops with
  // status 1, as there is no declaration to expand.
  varlo_expand(0, nullptr, 0, &none);
  EXPECT_EQ(none.status, 1);
  varlo_free(&none);
  varlo_free(nullptr);
}

TEST(varlo_expand, stop_messages_come_back_whole) {
  bytes unit;
  in_ident(unit, "struct");
  in_ident(unit, "S");
  in_punct(unit, ';', false);
  // The position in this array is the derive number passed to the engine, so the order matters.
  const char* names[] = {"Pread", "Pwrite", "SizeWith", "IOread", "IOwrite"};
  for (std::uint32_t d = 0; d < 5; ++d) {
    const result_text r = call(d, unit);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.data, std::string(names[d]) + " can not be derived for unit structs");
  }
}

// "struct S { a: ((..(u8)..)) }" with `parens` groups around the type, the struct's braces outside.
bytes nested_field(unsigned parens) {
  bytes b;
  in_ident(b, "struct");
  in_ident(b, "S");
  in_open(b, 1);
  in_ident(b, "a");
  in_punct(b, ':', false);
  // Parentheses alternate with invisible groups, so the limit has to count both kinds.
  for (unsigned i = 0; i < parens; ++i) in_open(b, i % 2 == 0 ? 0 : 3);
  in_ident(b, "u8");
  for (unsigned i = 0; i < parens; ++i) in_close(b);
  in_close(b);
  return b;
}

TEST(varlo_expand, deep_nesting_reads_to_the_limit_then_stops_as_a_reader_error) {
  for (std::uint32_t d = 0; d < 5; ++d) {
    // What rustc compiles and real code may write.
    EXPECT_EQ(call(d, nested_field(129)).status, 0) << d;
    // The struct's own brace is one more level, so max_depth - 1 groups reach exactly max_depth.
    // With max_depth groups the nesting is one level too deep.
    EXPECT_EQ(call(d, nested_field(max_depth - 1)).status, 0) << d;
    for (const unsigned parens : {max_depth, 100000u}) {
      const result_text r = call(d, nested_field(parens));
      EXPECT_EQ(r.status, 1) << d;
      EXPECT_EQ(r.data, "called `Result::unwrap()` on an `Err` value: nesting too deep") << d;
    }
  }
}

TEST(varlo_expand, expansion_copies_the_declared_name) {
  bytes named;
  in_ident(named, "struct");
  in_ident(named, "S");
  in_open(named, 1);
  in_ident(named, "a");
  in_punct(named, ':', false);
  in_ident(named, "u8");
  in_close(named);
  for (std::uint32_t d = 0; d < 5; ++d) {
    const result_text r = call(d, named);
    // The data holds output records only on success; otherwise it is a message. The test must stop
    // here rather than render that message as records.
    ASSERT_EQ(r.status, 0) << r.data;
    const lines records = render(bytes(r.data.begin(), r.data.end()));
    // Token 1 is the struct's name. Copying it keeps the compiler's own token, with its original
    // span, in the generated code.
    EXPECT_NE(std::find(records.begin(), records.end(), "copy 1"), records.end()) << d;
    // Groups inside text and copy records show up in neither count, so the open and close records
    // must balance among themselves.
    EXPECT_EQ(
        std::count(records.begin(), records.end(), "close"),
        std::count_if(records.begin(), records.end(), [](const std::string& l) { return l.rfind("open", 0) == 0; }));
  }
}

}  // namespace
}  // namespace varlo
