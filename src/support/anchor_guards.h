// Where a query's matches can begin, told by words of the text: for a query
// whose every anchor lies in a node that holds a keyword, or in bodies that
// only such nodes hold, an anchored run steps over the subtrees whose text
// holds none of those keywords (SubtreeSkip). Dense files are mostly method
// bodies, and most of those declare nothing and hold no comment: the
// outline and the folds need not walk them.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "embedded_queries.h"
#include "support/anchors.h"

namespace vorel::support {

/// The premise of a query's skip, as a table: every node of a `guarded` kind
/// holds its word in its text, and every anchor of the query is of a guarded
/// kind or lies below one with only `entered` kinds in between (or below the
/// root with only those in between). A subtree without errors whose text
/// holds none of the words, and whose root is not of an entered kind, then
/// holds no anchor below its root.
struct AnchorGuard {
  struct Keyword {
    std::string_view kind;
    std::string_view word;
  };
  std::span<const Keyword> guarded;
  std::span<const std::string_view> entered;
};

/// The guard of an embedded query; null when its anchors are everywhere.
const AnchorGuard* anchor_guard(QueryId id);

/// The subtrees a run of `id` over `text` may step over; none when the query
/// has no guard.
std::optional<SubtreeSkip> subtree_skip(QueryId id, std::string_view text);

}  // namespace vorel::support
