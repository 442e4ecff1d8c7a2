#include "tokens/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varlo {
namespace {

// Every view stays valid and unchanged while more text is kept, across chunks and through pieces
// larger than a chunk, and after the arena moves (the sanitizer build reads each view).
TEST(text_arena, views_outlive_new_chunks_and_moves) {
  text_arena texts;
  std::vector<std::pair<std::string_view, std::string>> kept;
  for (std::size_t i = 0; i < 3000; ++i) {
    const std::string want = i % 500 == 7 ? std::string(5000 + i, char('a' + i % 26)) : "t" + std::to_string(i);
    kept.emplace_back(i % 2 == 0 ? texts.join({want}) : texts.join({want.substr(0, 1), "", want.substr(1)}), want);
  }
  kept.emplace_back(texts.join({}), "");
  const text_arena moved = std::move(texts);
  for (const auto& [view, want] : kept) ASSERT_EQ(view, want);
}

TEST(decimal, writes_every_digit) {
  for (const auto& [value, want] : std::vector<std::pair<std::uint64_t, std::string>>{
           {0, "0"}, {7, "7"}, {10, "10"}, {4096, "4096"}, {UINT64_MAX, "18446744073709551615"}}) {
    EXPECT_EQ(decimal(value).view(), want);
  }
}

}  // namespace
}  // namespace varlo
