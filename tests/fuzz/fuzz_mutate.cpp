// The source-text target with a mutator that keeps inputs close to declarations: it edits whole
// tokens and balanced groups of a declaration that lexes (delete, duplicate, move, or put in a
// token of the language), so most inputs get past the lexer and deep into the reader and the
// derives. Inputs that do not lex are mutated byte-wise.
#include <algorithm>
#include <cstring>
#include <random>

#include "source_run.hpp"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max_size);

namespace {

// Tokens a declaration is made of; each is inserted as written, a space on each side.
constexpr std::string_view pieces[] = {
    "struct",
    "enum",
    "union",
    "pub",
    "pub(crate)",
    "pub(in a::b)",
    "where",
    "for<'a>",
    "dyn",
    "impl",
    "fn",
    "unsafe",
    "extern \"C\"",
    "const",
    "mut",
    "Self",
    "self",
    "crate",
    "super",
    "async",
    "r#type",
    "'a",
    "'static",
    "'_",
    "?Sized",
    "u8",
    "u32",
    "[u8; 4]",
    "&'a [u8]",
    "(u8, u16)",
    "<T as Tr>::X",
    "Box<dyn Fn(u8) -> u8>",
    "#[varlo(ctx = ctx)]",
    "#[varlo(ctx = LE)]",
    "#[doc = \"d\"]",
    "#[cfg(x)]",
    "#[repr(C)]",
    "T",
    "N",
    "0",
    "1_000usize",
    "0xff",
    "b'x'",
    "\"s\"",
    "r#\"s\"#",
    "1.0",
    "true",
    "<",
    ">",
    ">>",
    "<<",
    "::",
    ":",
    ";",
    ",",
    "=",
    "==",
    "->",
    "=>",
    "+",
    "-",
    "*",
    "&",
    "&&",
    "|",
    "||",
    "!",
    "?",
    "#",
    "$",
    "@",
    ".",
    "..",
    "..=",
    "'",
    "{}",
    "()",
    "[]",
    "{ a: u8 }",
    "(u8)",
    "[N]",
    "<T>",
    "<'a, T: Tr + 'a, const N: usize = 3>",
    "{ 1 + 2 }",
};

struct lexed {
  varlo::tokens toks;
  std::vector<std::uint32_t> offsets;
};

// The byte range of token `i` with the space after it; a whole group when `i` opens one.
std::pair<std::size_t, std::size_t> piece_of(const lexed& l, std::size_t size, std::uint32_t i) {
  std::uint32_t last = i;
  if (l.toks[i].kind == varlo::token_kind::open) last = i + static_cast<std::uint32_t>(l.toks[i].jump);
  const std::size_t begin = l.offsets[i];
  const std::size_t end = last + 1 < l.toks.size() ? l.offsets[last + 1] : size;
  return {begin, end};
}

// A token index that is not a close, so its piece is balanced.
std::uint32_t pick_piece(const lexed& l, std::mt19937& random) {
  for (int tries = 0; tries < 8; ++tries) {
    const auto i = static_cast<std::uint32_t>(random() % l.toks.size());
    if (l.toks[i].kind != varlo::token_kind::close) return i;
  }
  return 0;
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::mt19937 random(seed);
  const std::string src(reinterpret_cast<const char*>(data), size);
  lexed l;
  varlo::text_arena texts;
  varlo::lex_error error;
  if (random() % 16 == 0 || !varlo::lex(src, l.toks, texts, error, &l.offsets) || l.toks.empty() ||
      l.toks[0].kind == varlo::token_kind::close) {
    return LLVMFuzzerMutate(data, size, max_size);
  }
  std::string out;
  const auto [begin, end] = piece_of(l, size, pick_piece(l, random));
  switch (random() % 5) {
    case 0:  // delete a token or group
      out = src.substr(0, begin) + src.substr(end);
      break;
    case 1:  // duplicate it in place
      out = src.substr(0, end) + src.substr(begin, end - begin) + src.substr(end);
      break;
    case 2: {  // copy it before another token
      const std::size_t at = l.offsets[random() % l.toks.size()];
      out = src.substr(0, at) + src.substr(begin, end - begin) + " " + src.substr(at);
      break;
    }
    case 3: {  // replace it with a piece of the language
      const std::string_view p = pieces[random() % std::size(pieces)];
      out = src.substr(0, begin) + " " + std::string(p) + " " + src.substr(end);
      break;
    }
    default: {  // insert a piece of the language before a token
      const std::string_view p = pieces[random() % std::size(pieces)];
      const std::size_t at = l.offsets[random() % l.toks.size()];
      out = src.substr(0, at) + " " + std::string(p) + " " + src.substr(at);
      break;
    }
  }
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  varlo_fuzz::run_source(data, size);
  return 0;
}
