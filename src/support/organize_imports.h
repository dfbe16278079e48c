// Organize imports: rewrites the top-level import block into static, module
// and regular groups, each sorted by name. A pure function of a tree and its
// text; safe to call from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "support/fix_edit.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::support {

/// One collected import: its sort key and the text that moves with it.
struct ImportEntry {
  std::size_t name_start = 0;
  std::size_t name_end = 0;
  std::size_t extent_start = 0;
  std::size_t extent_end = 0;
  std::size_t group = 0;
};

/// The edit replacing the whole import region, or nothing for fewer than two
/// imports (or when the block holds text that cannot be moved safely).
Result<std::optional<FixEdit>> organize_imports(const Tree& tree, std::string_view text);

}  // namespace vorel::support
