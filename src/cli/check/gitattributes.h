// Generated-file exclusions for `check`: finds the nearest .gitattributes
// above the first path and turns its `linguist-generated` lines into override
// globs. Runs once on the main thread before the walk.
#pragma once

#include <string>
#include <string_view>

#include "support/walk.h"
#include "support/result.h"

namespace vorel::cli {

/// Exclusion overrides ("!" + pattern) rooted at the directory holding the
/// first .gitattributes found from `first_path` upwards (as written, not made
/// absolute). No file: no globs.
support::Result<support::Overrides> generated_file_exclusions(std::string_view first_path);

/// The exclusion globs of one .gitattributes text (exposed for tests).
std::vector<std::string> parse_generated_patterns(std::string_view text);

}  // namespace vorel::cli
