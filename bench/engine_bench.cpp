// Times the engine alone on one Rust source file: the input buffer decoded, each derive expanded,
// the result encoded, as one proc-macro call does, without the compiler around it.
//
// Usage: engine_bench FILE.rs [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "expand/abi.h"
#include "expand/expand.hpp"
#include "lexer.hpp"
#include "tokens/wire.hpp"

namespace {

// Lexes the file once, cuts out its first struct and encodes that as records, the shared input of
// the timed work. For each row of the derive table, a round times decoding, expanding and encoding
// one after the other, then times the C entry `varlo_expand` on the same records. Each of the four
// keeps its own minimum over the rounds, so the three stage times may come from different rounds
// and need not add up to the whole call. Numbers go into the records low byte first: a length of
// 300 becomes 2c 01 00 00.
void put_u32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
}

// The input records the compiler's side would write for these tokens.
std::vector<std::uint8_t> input_records(const varlo::tokens& toks) {
  std::vector<std::uint8_t> b;
  for (const varlo::token& t : toks) {
    switch (t.kind) {
      // The record's first byte is its tag: 0 open, 1 close, 2 identifier, 3 punctuation, 4
      // literal. A close is the tag alone; texts carry their byte length first.
      case varlo::token_kind::open: b.insert(b.end(), {0, std::uint8_t(t.delim)}); break;
      case varlo::token_kind::close: b.push_back(1); break;
      case varlo::token_kind::ident:
      case varlo::token_kind::literal:
        b.push_back(t.kind == varlo::token_kind::ident ? 2 : 4);
        put_u32(b, std::uint32_t(t.text.size()));
        b.insert(b.end(), t.text.begin(), t.text.end());
        break;
      case varlo::token_kind::punct: b.insert(b.end(), {3, std::uint8_t(t.ch), std::uint8_t(t.joint)}); break;
    }
  }
  return b;
}

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Tokens of the first struct: what a derive receives (the compiler drops the derive attribute).
varlo::tokens derive_input_of(const varlo::tokens& all) {
  std::size_t begin = 0;
  while (begin < all.size() && !varlo::is_ident(all[begin], "struct")) ++begin;
  // Taken before `begin` may step back over `pub`, so the search for the body starts at `struct`.
  // Without a struct both stay at the end and the item is empty.
  std::size_t end = begin;
  if (begin > 0 && varlo::is_ident(all[begin - 1], "pub")) --begin;
  while (end < all.size() && all[end].kind != varlo::token_kind::open) ++end;
  // `jump` is the distance from an open to its close; one more steps past the close.
  if (end < all.size()) end += std::size_t(all[end].jump) + 1;
  varlo::tokens item(all.begin() + std::ptrdiff_t(begin), all.begin() + std::ptrdiff_t(end));
  // The copied tokens still hold their places in the whole file, so each gets its index in the
  // item.
  for (std::size_t i = 0; i < item.size(); ++i) item[i].source = std::uint32_t(i);
  return item;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.rs [ROUNDS]\n", argv[0]);
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string src((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // `atoi` gives 0 for text that is no number; the clamp keeps at least one round, without which
  // `best` would stay at 1e300.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  varlo::tokens all;
  varlo::text_arena texts;
  varlo::lex_error error;
  if (!varlo::lex(src, all, texts, error)) {
    std::fprintf(stderr, "lex error at %u: %s\n", error.offset, error.message.c_str());
    return 1;
  }
  const varlo::tokens item = derive_input_of(all);
  const std::vector<std::uint8_t> records = input_records(item);
  std::printf("input: %zu tokens, %zu bytes\n", item.size(), records.size());
  double total_best = 0;
  for (const varlo::derive_row& row : varlo::derive_table) {
    const std::string name(row.name);
    double best[4] = {1e300, 1e300, 1e300, 1e300};
    std::size_t out_tokens = 0;
    std::size_t out_bytes = 0;
    for (int r = 0; r < rounds; ++r) {
      auto t0 = std::chrono::steady_clock::now();
      varlo::tokens in;
      varlo::text_arena input_texts;
      std::string_view message;
      varlo::decode_input(records, in, input_texts, message);
      best[0] = std::min(best[0], ms_since(t0));
      t0 = std::chrono::steady_clock::now();
      const varlo::expansion e = varlo::expand(row.id, in);
      best[1] = std::min(best[1], ms_since(t0));
      // Tested after the expand time is taken, so the check is not measured. One stopped derive
      // ends the whole run.
      if (e.stop) {
        std::fprintf(stderr, "%s stopped: %.*s\n", name.c_str(), int(e.stop->size()), e.stop->data());
        return 1;
      }
      t0 = std::chrono::steady_clock::now();
      const std::vector<std::uint8_t> out = varlo::encode_output(e.items, in);
      best[2] = std::min(best[2], ms_since(t0));
      out_tokens = e.items.size();
      out_bytes = out.size();
      t0 = std::chrono::steady_clock::now();
      varlo_result result;
      varlo_expand(static_cast<std::uint32_t>(row.id), records.data(), records.size(), &result);
      best[3] = std::min(best[3], ms_since(t0));
      // Freed after the clock is read, so the release is not part of the whole-call time.
      varlo_free(&result);
    }
    total_best += best[3];
    std::printf(
        "%-8s decode %7.2f ms  expand %7.2f ms  encode %7.2f ms  whole call %7.2f ms  (%zu tokens, %zu bytes out)\n",
        name.c_str(), best[0], best[1], best[2], best[3], out_tokens, out_bytes);
  }
  std::printf("all five calls: %.2f ms\n", total_best);
  return 0;
}
