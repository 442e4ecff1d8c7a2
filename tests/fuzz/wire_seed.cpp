// wire_seed DERIVE FILE OUT: writes the wire target's input for FILE's tokens: the derive's byte,
// then one input record per token, as the compiler's side encodes them.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "lexer.hpp"

namespace {

// Lexes FILE and writes a byte string made of the derive's number and the tagged records.
// Identifiers and literals go through one helper, which puts the tag and a four-byte length before
// the text; the other kinds are written in place.
void put_text(std::string& b, std::uint8_t tag, const std::string& s) {
  b.push_back(char(tag));
  const auto n = static_cast<std::uint32_t>(s.size());
  // Low byte first: a length of 300 is written as 2c 01 00 00.
  for (int i = 0; i < 4; ++i) b.push_back(char((n >> (8 * i)) & 0xff));
  b += s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: wire_seed DERIVE FILE OUT\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  const std::string src((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  varlo::tokens toks;
  varlo::text_arena texts;
  varlo::lex_error error;
  if (!varlo::lex(src, toks, texts, error)) {
    std::fprintf(stderr, "%s: %s\n", argv[2], error.message.c_str());
    return 1;
  }
  // The argument is read as a decimal number, so "3" becomes the byte 3 and not the character.
  std::string b(1, char(std::stoi(argv[1])));
  for (const varlo::token& t : toks) {
    switch (t.kind) {
      case varlo::token_kind::open:
        b.push_back(0);
        b.push_back(char(t.delim));
        break;
      case varlo::token_kind::close: b.push_back(1); break;
      case varlo::token_kind::ident: put_text(b, 2, t.text); break;
      case varlo::token_kind::punct:
        b.push_back(3);
        b.push_back(t.ch);
        b.push_back(char(t.joint));
        break;
      case varlo::token_kind::literal: put_text(b, 4, t.text); break;
    }
  }
  std::ofstream out(argv[3], std::ios::binary);
  out << b;
  // A file that could not be opened leaves the stream failed, so that also ends in 1.
  return out ? 0 : 1;
}
