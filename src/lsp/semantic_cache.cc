#include "lsp/semantic_cache.h"

#include <blake3.h>

#include <algorithm>

namespace vorel::lsp {

namespace {

// Tokens are serialised through a buffer so that the hash input is the
// little-endian wire form on every host. It holds 64 KiB of input (sixty-four
// BLAKE3 chunks), so that each update hashes many chunks side by side.
constexpr std::size_t kTokensPerChunk = 3276;

void put_u32(uint8_t* out, uint32_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
  out[2] = static_cast<uint8_t>(v >> 16);
  out[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

std::vector<uint32_t> token_numbers(std::span<const SemanticToken> tokens) {
  std::vector<uint32_t> out;
  out.reserve(tokens.size() * 5);
  for (const SemanticToken& t : tokens)
    for (uint32_t v : t.numbers()) out.push_back(v);
  return out;
}

std::string token_result_id(std::span<const SemanticToken> tokens) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  std::vector<uint8_t> chunk(std::min(kTokensPerChunk, tokens.size()) * 20);
  for (std::size_t i = 0; i < tokens.size(); i += kTokensPerChunk) {
    std::size_t n = std::min(kTokensPerChunk, tokens.size() - i);
    uint8_t* out = chunk.data();
    for (const SemanticToken& t : tokens.subspan(i, n)) {
      for (uint32_t v : t.numbers()) {
        put_u32(out, v);
        out += 4;
      }
    }
    blake3_hasher_update(&hasher, chunk.data(), n * 20);
  }
  std::array<uint8_t, BLAKE3_OUT_LEN> digest;
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  id.reserve(digest.size() * 2);
  for (uint8_t b : digest) {
    id.push_back(kHex[b >> 4]);
    id.push_back(kHex[b & 15]);
  }
  return id;
}

support::Result<std::optional<TokenEdit>> token_delta(std::span<const SemanticToken> old_tokens,
                                                      std::span<const SemanticToken> new_tokens) {
  std::size_t shorter = std::min(old_tokens.size(), new_tokens.size());
  std::size_t prefix = 0;
  while (prefix < shorter && old_tokens[prefix] == new_tokens[prefix]) ++prefix;
  std::size_t suffix = 0;
  while (suffix < shorter - prefix &&
         old_tokens[old_tokens.size() - 1 - suffix] == new_tokens[new_tokens.size() - 1 - suffix])
    ++suffix;
  if (prefix + suffix > old_tokens.size() || prefix + suffix > new_tokens.size())
    return support::fail("token delta bounds should be consistent");
  std::size_t old_middle = old_tokens.size() - prefix - suffix;
  std::size_t new_middle = new_tokens.size() - prefix - suffix;
  if (old_middle == 0 && new_middle == 0) return std::optional<TokenEdit>();

  uint64_t start = uint64_t{5} * prefix;
  uint64_t delete_count = uint64_t{5} * old_middle;
  if (start > UINT32_MAX || delete_count > UINT32_MAX)
    return support::fail("token delta should fit 32 bits");
  return TokenEdit{static_cast<uint32_t>(start), static_cast<uint32_t>(delete_count),
                   token_numbers(new_tokens.subspan(prefix, new_middle))};
}

std::string SemanticTokenCache::remember(TokenList tokens) {
  std::string id = token_result_id(tokens);
  // Made before the lock and, when an equal array is already kept, freed
  // after it.
  auto shared = std::make_shared<const TokenList>(std::move(tokens));
  std::lock_guard lock(entries_mutex_);
  // An array is kept once, however often it is sent (every request on an
  // unchanged file sends the same one): its entry becomes the newest.
  auto same = std::find_if(entries_.begin(), entries_.end(),
                           [&](const Entry& e) { return e.result_id == id; });
  if (same != entries_.end()) {
    Entry kept = std::move(*same);
    entries_.erase(same);
    entries_.push_front(std::move(kept));
    return id;
  }
  if (entries_.size() >= kCapacity) entries_.pop_back();
  entries_.push_front(Entry{id, std::move(shared)});
  return id;
}

SharedTokens SemanticTokenCache::recall(std::string_view result_id) const {
  std::lock_guard lock(entries_mutex_);
  for (const Entry& e : entries_)
    if (e.result_id == result_id) return e.tokens;
  return nullptr;
}

}  // namespace vorel::lsp
