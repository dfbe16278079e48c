#include "lsp/semantic_cache.h"

#include <blake3.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vorel::lsp {
namespace {

TokenList numbered(std::size_t n, uint32_t salt = 0) {
  TokenList out;
  for (uint32_t i = 0; i < n; ++i) out.push_back({i, i + salt, 3, i % 12, 0});
  return out;
}

TEST(TokenResultId, IsTheBlake3OfTheLittleEndianNumbers) {
  // Known answers: the published hash of the empty input, and hashes of the
  // wire bytes from an independent BLAKE3 implementation (one token in one
  // block; 300 tokens spanning six 1 KiB chunks, so the tree mode is used).
  EXPECT_EQ(token_result_id({}),
            "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  TokenList one{{1, 2, 3, 4, 5}};
  EXPECT_EQ(token_result_id(one),
            "e1ab5416e654193551c8ef929d39d23976b5123bea86538db46824cb1048d59c");
  TokenList many;
  for (uint32_t i = 0; i < 300; ++i) many.push_back({i, i * 7, i * 13, i % 12, i * 0x01020304u});
  EXPECT_EQ(token_result_id(many),
            "096886ea3fc1bb912c90e6140bb17888bdae0ba2fca06d246593de3755c7288f");
}

// Large arrays are hashed through a buffer, a piece at a time: the id must be
// the hash of all the wire bytes at once, whatever the pieces.
TEST(TokenResultId, LargeArraysHashAsOneInput) {
  for (uint32_t count : {3276u, 3277u, 10000u}) {
    TokenList tokens;
    for (uint32_t i = 0; i < count; ++i) tokens.push_back({i % 3, i * 5, i % 40, i % 12, i * 0x01000193u});
    std::vector<uint8_t> bytes;
    for (uint32_t v : token_numbers(tokens))
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
    blake3_hasher hasher;
    blake3_hasher_init(&hasher);
    blake3_hasher_update(&hasher, bytes.data(), bytes.size());
    std::array<uint8_t, BLAKE3_OUT_LEN> digest;
    blake3_hasher_finalize(&hasher, digest.data(), digest.size());
    std::string want;
    for (uint8_t b : digest) {
      want += "0123456789abcdef"[b >> 4];
      want += "0123456789abcdef"[b & 15];
    }
    EXPECT_EQ(token_result_id(tokens), want) << count;
  }
}

TEST(TokenDelta, OneEditForTheChangedMiddle) {
  TokenList base = numbered(10);
  struct Case {
    const char* what;
    TokenList updated;
    std::optional<TokenEdit> want;
  };
  TokenList changed = base;
  changed[4].length = 9;
  TokenList last_removed(base.begin(), base.end() - 1);
  TokenList inserted = base;
  inserted.insert(inserted.begin() + 3, {SemanticToken{1, 0, 2, 1, 0}, SemanticToken{0, 4, 2, 1, 0}});
  TokenList first_removed(base.begin() + 1, base.end());
  const Case cases[] = {
      {"unchanged", base, std::nullopt},
      {"one token changed", changed, TokenEdit{20, 5, {4, 4, 9, 4, 0}}},
      {"last token removed", last_removed, TokenEdit{45, 5, {}}},
      {"first token removed", first_removed, TokenEdit{0, 5, {}}},
      {"two inserted", inserted, TokenEdit{15, 0, {1, 0, 2, 1, 0, 0, 4, 2, 1, 0}}},
      {"everything replaced", numbered(2, 100),
       TokenEdit{0, 50, {0, 100, 3, 0, 0, 1, 101, 3, 1, 0}}},
      {"all removed", {}, TokenEdit{0, 50, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto got = token_delta(base, c.updated);
    ASSERT_TRUE(got) << got.error().joined();
    EXPECT_EQ(*got, c.want);
  }
  // A repeated token at the seam is counted once: the prefix takes it, and
  // the suffix may not reuse it.
  TokenList twice{{0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}};
  TokenList thrice{{0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}, {0, 0, 1, 1, 0}};
  auto grown = token_delta(twice, thrice);
  ASSERT_TRUE(grown);
  EXPECT_EQ(*grown, (TokenEdit{10, 0, {0, 0, 1, 1, 0}}));
}

TEST(SemanticTokenCache, RemembersByContent) {
  SemanticTokenCache cache;
  std::string id = cache.remember(numbered(5));
  EXPECT_EQ(id.size(), 64u);
  // The same array from another document shares the id, and either recalls it.
  EXPECT_EQ(cache.remember(numbered(5)), id);
  SharedTokens got = cache.recall(id);
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(*got, numbered(5));
  EXPECT_NE(cache.remember(numbered(6)), id);
  EXPECT_EQ(cache.recall("0000"), nullptr);
}

TEST(SemanticTokenCache, EvictsTheOldestAfterSixteen) {
  SemanticTokenCache cache;
  std::string oldest = cache.remember(numbered(1));
  std::string second = cache.remember(numbered(2));
  for (std::size_t n = 3; n <= SemanticTokenCache::kCapacity; ++n) cache.remember(numbered(n));
  EXPECT_NE(cache.recall(oldest), nullptr);  // exactly full: nothing evicted yet
  cache.remember(numbered(100));
  EXPECT_EQ(cache.recall(oldest), nullptr);
  EXPECT_NE(cache.recall(second), nullptr);
}

TEST(SemanticTokenCache, AnArraySentAgainIsKeptOnceAsTheNewest) {
  SemanticTokenCache cache;
  std::string first = cache.remember(numbered(1));
  std::string second = cache.remember(numbered(2));
  // The first array sent again and again (an unchanged file): one entry, not
  // sixteen, so the second stays.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(cache.remember(numbered(1)), first);
  EXPECT_NE(cache.recall(second), nullptr);
  // Sending it again made it the newest: fifteen new arrays evict the
  // second, not it.
  for (std::size_t n = 3; n < 3 + SemanticTokenCache::kCapacity - 1; ++n) cache.remember(numbered(n));
  EXPECT_EQ(cache.recall(second), nullptr);
  ASSERT_NE(cache.recall(first), nullptr);
  EXPECT_EQ(*cache.recall(first), numbered(1));
}

TEST(SemanticTokenCache, ConcurrentJobsShareIt) {
  SemanticTokenCache cache;
  std::vector<std::thread> jobs;
  for (uint32_t t = 0; t < 4; ++t) {
    jobs.emplace_back([&cache, t] {
      for (uint32_t i = 0; i < 200; ++i) {
        std::string id = cache.remember(numbered(3, t));
        SharedTokens got = cache.recall(id);
        // Another job may have evicted it meanwhile, never corrupted it.
        if (got != nullptr) {
          EXPECT_EQ(*got, numbered(3, t));
        }
      }
    });
  }
  for (auto& j : jobs) j.join();
}

}  // namespace
}  // namespace vorel::lsp
