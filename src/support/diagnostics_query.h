// Which patterns of the diagnostics query can match in one text. A pattern
// may say in its `prefilter.*` properties what a text must hold for it to
// match (a "$", a non-ASCII byte, a static import); in a text without it the
// engine makes no anchors for the pattern, which matters for patterns that
// begin at every identifier. Stateless; safe from any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <tree_sitter/api.h>

namespace vorel::support {

/// One flag per pattern of the diagnostics query: 0 when `source` (parsed
/// into the tree under `root`) lacks what the pattern's prefilter asks for,
/// so the pattern cannot match there.
std::vector<uint8_t> live_diagnostic_patterns(TSNode root, std::string_view source);

}  // namespace vorel::support
