// Generated-file exclusions for `check`: finds the nearest .gitattributes
// above the first path and turns its `linguist-generated` lines into override
// globs. Runs once on the main thread before the walk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/walk.h"
#include "support/result.h"

namespace vorel::cli {

/// Exclusion overrides ("!" + pattern) rooted at the directory holding the
/// first .gitattributes found from `first_path` upwards (as written, not made
/// absolute). No file: no globs.
support::Result<support::Overrides> generated_file_exclusions(std::string_view first_path);

/// A line of .gitattributes left out, as git leaves it out: its number from 1
/// and why.
struct SkippedLine {
  std::size_t line = 0;
  std::string reason;
  bool operator==(const SkippedLine&) const = default;
};

struct GeneratedPatterns {
  std::vector<std::string> globs;
  std::vector<SkippedLine> skipped;
};

/// The exclusion globs of one .gitattributes text (exposed for tests). A line
/// that is not UTF-8 or whose pattern is not a valid glob is skipped; the
/// caller warns about it and checks everything else.
GeneratedPatterns parse_generated_patterns(std::string_view text);

}  // namespace vorel::cli
