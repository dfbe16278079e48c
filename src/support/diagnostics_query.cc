#include "support/diagnostics_query.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "support/rules.h"

namespace vorel::support {

namespace {

// Traits of a text without which some pattern cannot match.
enum Trait : unsigned {
  kDollar = 1u << 0,    // a "$" byte
  kNonAscii = 1u << 1,  // a byte of 0x80 or more
};

struct Prunable {
  uint32_t pattern;
  std::string_view rule;  // checked against the rule table when variants are built
  unsigned needs;         // the pattern can only match a text with one of these traits
};

// Syntax patterns are handled apart: every variant drops MISSING, and only
// texts whose tree has no error use a variant (the stand-in pattern below
// matches ERROR nodes, of which such a tree has none). Only patterns that
// cost much are listed: each one doubles the number of variants, and a
// variant costs as much to compile as the full query.
constexpr uint32_t kMissingPattern = 1;
constexpr std::array<Prunable, 2> kPrunable{{
    {31, "dollar-identifier", kDollar},
    // An ASCII identifier holds only letters, digits, "_" and "$".
    {32, "unicode-identifier", kNonAscii},
}};
constexpr size_t kVariantCount = size_t{1} << kPrunable.size();

constexpr std::string_view kStandIn = "((ERROR) @error)";

bool has_non_ascii(std::string_view text) {
  // Eight bytes at a time: this runs over every file checked.
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = 0;
  uint64_t acc = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    acc |= word;
  }
  for (; i < text.size(); ++i) acc |= static_cast<unsigned char>(text[i]);
  return (acc & kHighBits) != 0;
}

unsigned text_traits(std::string_view source) {
  unsigned traits = 0;
  if (has_non_ascii(source)) traits |= kNonAscii;
  if (source.find('$') != std::string_view::npos) traits |= kDollar;
  return traits;
}

// Builds the variant that drops MISSING and the prunable patterns in `key`.
std::unique_ptr<const Query> build_variant(size_t key) {
  const Query& full = get_query(QueryId::Diagnostics);
  std::string text(embedded_query_source(QueryId::Diagnostics).text);
  std::vector<uint32_t> dropped{kMissingPattern};
  for (size_t bit = 0; bit < kPrunable.size(); ++bit) {
    if (!(key & (size_t{1} << bit))) continue;
    VOREL_ASSERT(rule_at(kPrunable[bit].pattern).name == kPrunable[bit].rule,
                 "prunable patterns should match the rule table");
    dropped.push_back(kPrunable[bit].pattern);
  }
  VOREL_ASSERT(rule_at(kMissingPattern).name == "syntax-missing",
               "prunable patterns should match the rule table");
  // Back to front, so earlier byte offsets stay valid.
  for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
    uint32_t start = ts_query_start_byte_for_pattern(full.raw(), *it);
    uint32_t end = ts_query_end_byte_for_pattern(full.raw(), *it);
    text.replace(start, end - start, kStandIn);
  }
  auto variant = std::make_unique<const Query>("diagnostics.scm (variant)", text);
  VOREL_ASSERT(variant->pattern_count() == full.pattern_count() &&
                   variant->capture_count() == full.capture_count(),
               "query variant should keep patterns and captures");
  for (uint32_t id = 0; id < full.capture_count(); ++id)
    VOREL_ASSERT(variant->capture_name(id) == full.capture_name(id),
                 "query variant should keep capture ids");
  return variant;
}

const Query& variant(size_t key) {
  static std::array<std::once_flag, kVariantCount> once;
  static std::array<std::unique_ptr<const Query>, kVariantCount> variants;
  std::call_once(once[key], [&] { variants[key] = build_variant(key); });
  return *variants[key];
}

}  // namespace

const Query& diagnostics_query_for(TSNode root, std::string_view source) {
  if (ts_node_has_error(root)) return get_query(QueryId::Diagnostics);
  unsigned traits = text_traits(source);
  size_t key = 0;
  for (size_t bit = 0; bit < kPrunable.size(); ++bit)
    if ((traits & kPrunable[bit].needs) == 0) key |= size_t{1} << bit;
  return variant(key);
}

}  // namespace vorel::support
