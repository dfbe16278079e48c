// The semantic token cache: the token arrays recently sent to the client under
// their result ids, so that `semanticTokens/full/delta` can answer with one
// edit against what the client holds. Result ids are content hashes (BLAKE3),
// so equal arrays share an id whatever the document. One cache per
// connection, shared by every semantic token job; its mutex is held only to
// insert or to scan and copy, never while hashing or computing tokens.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace vorel::lsp {

/// One token in LSP wire order: delta line, delta start character, length,
/// token type, modifier bits.
struct SemanticToken {
  uint32_t delta_line = 0;
  uint32_t delta_start = 0;
  uint32_t length = 0;
  uint32_t type = 0;
  uint32_t modifiers = 0;
  bool operator==(const SemanticToken&) const = default;
  /// The five numbers in wire order.
  std::array<uint32_t, 5> numbers() const { return {delta_line, delta_start, length, type, modifiers}; }
};

using TokenList = std::vector<SemanticToken>;
/// A remembered array, shared with jobs that recall it; never modified.
using SharedTokens = std::shared_ptr<const TokenList>;

/// The wire form: five numbers per token.
std::vector<uint32_t> token_numbers(std::span<const SemanticToken> tokens);

/// The BLAKE3 hash of the tokens as consecutive little-endian u32s, five per
/// token, as 64 lowercase hex digits.
std::string token_result_id(std::span<const SemanticToken> tokens);

/// One `SemanticTokensEdit`: replace `delete_count` numbers at `start` with
/// `data`.
struct TokenEdit {
  uint32_t start = 0;
  uint32_t delete_count = 0;
  std::vector<uint32_t> data;
  bool operator==(const TokenEdit&) const = default;
};

/// The single edit turning `old_tokens` into `new_tokens` (common prefix and
/// suffix kept), none when they are equal. Fails when an offset does not fit
/// 32 bits; callers then answer with the full array.
support::Result<std::optional<TokenEdit>> token_delta(std::span<const SemanticToken> old_tokens,
                                                      std::span<const SemanticToken> new_tokens);

class SemanticTokenCache {
 public:
  static constexpr std::size_t kCapacity = 16;

  /// Stores `tokens` as the newest entry (evicting the oldest when full) and
  /// returns their result id. When an entry with the same id exists, that
  /// entry becomes the newest instead and `tokens` are dropped.
  std::string remember(TokenList tokens);
  /// The array stored under `result_id`, newest entry first; none when it was
  /// never stored or has been evicted.
  SharedTokens recall(std::string_view result_id) const;

 private:
  struct Entry {
    std::string result_id;
    SharedTokens tokens;
  };
  mutable std::mutex entries_mutex_;  // guards entries_
  std::deque<Entry> entries_;         // newest first
};

}  // namespace vorel::lsp
