#include "support/diagnostics_query.h"

#include <cstring>
#include <optional>
#include <span>

#include "support/rules.h"
#include "support/syntax.h"

namespace vorel::support {

namespace {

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

// Imports are children of the root; the keyword is an anonymous child.
bool has_static_import(TSNode root) {
  uint32_t count = ts_node_named_child_count(root);
  for (uint32_t i = 0; i < count; ++i) {
    TSNode child = ts_node_named_child(root, i);
    if (node_kind(child) != "import_declaration") continue;
    uint32_t tokens = ts_node_child_count(child);
    for (uint32_t k = 0; k < tokens; ++k)
      if (node_kind(ts_node_child(child, k)) == "static") return true;
  }
  return false;
}

}  // namespace

// Only the declared prefilters count. The exact texts of `#eq?` and
// `#any-of?` (the escapes, the finalizer) once made a text-wide search too,
// when a smaller query paid for it; with anchors the nodes they would spare
// are few or are run for other patterns anyway, and the search cost more.
std::vector<uint8_t> live_diagnostic_patterns(TSNode root, std::string_view source) {
  std::span<const Rule> rules = rule_table();
  std::vector<uint8_t> live(rules.size(), 1);
  std::optional<bool> non_ascii, static_import;  // each found out once, if asked
  for (size_t pattern = 0; pattern < rules.size(); ++pattern) {
    const std::optional<Prefilter>& prefilter = rules[pattern].prefilter;
    if (!prefilter) continue;
    bool met = false;
    if (prefilter->trait) {
      switch (*prefilter->trait) {
        case TextTrait::NonAscii:
          if (!non_ascii) non_ascii = has_non_ascii(source);
          met = *non_ascii;
          break;
        case TextTrait::StaticImport:
          if (!static_import) static_import = has_static_import(root);
          met = *static_import;
          break;
      }
    }
    if (!met && prefilter->needle) met = source.find(*prefilter->needle) != std::string_view::npos;
    live[pattern] = met;
  }
  return live;
}

}  // namespace vorel::support
