// The byte format in which token trees cross between the compiler's side and the engine, both
// ways. Integers are little endian; a record starts with its tag.
//
// Input (one record per token; a token's source is its record's index, closes counted):
//   0 open     u8 delimiter (0 paren, 1 brace, 2 bracket, 3 none)
//   1 close
//   2 ident    u32 length, bytes (a raw identifier as "r#name")
//   3 punct    u8 char, u8 joint
//   4 literal  u32 length, bytes
// Output:
//   0 open     u8 delimiter, u32 span
//   1 close
//   2 ident    u32 span, u32 length, bytes
//   3 punct    u8 char, u8 joint, u32 span
//   4 literal  u32 span, u32 length, bytes
//   5 copy     u32 input index: that token, or that whole group, as the compiler gave it
//   6 text     u32 length, bytes: balanced Rust text of tokens made at the call site
// A span is an input index, whose token's position is reused, or 0xffffffff for the call site.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "tokens/tokens.hpp"

namespace varlo {

// Decodes input records, each token's text a view into `bytes`, which must outlive the tokens;
// fails on a truncated or malformed buffer. Groups may nest to any depth:
// the reader, not the decoder, stops past its limit with an error at the offending group.
// The message of a failure goes into `error`, kept in `texts`.
bool decode_input(std::span<const std::uint8_t> bytes, tokens& out, text_arena& texts, std::string_view& error);

// Encodes generated tokens: tokens and whole groups copied from `in` as copy records, runs of made
// tokens as text records, the rest (made tokens positioned at input tokens) one record each.
std::vector<std::uint8_t> encode_output(const tokens& out, const tokens& in);

}  // namespace varlo
