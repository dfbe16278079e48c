// The diagnostics query in the form that suits one text. Many patterns can
// only match a text that contains some bytes: an escape pattern needs its
// escape, others what their `prefilter.*` properties name (a "$", a
// non-ASCII byte, a static import), the MISSING pattern a syntax error. Yet
// each costs the query cursor work on every escape, identifier or node. For a text that lacks them the engine
// runs a variant compiled with those patterns replaced by one that cannot
// match there. Every variant keeps the pattern numbering and the capture ids
// of the full query. Variants are built on first use and shared read-only by
// all threads.
#pragma once

#include <string_view>

#include <tree_sitter/api.h>

#include "support/queries.h"

namespace vorel::support {

/// The query to run over `root` (parsed from `source`): its accepted matches
/// are exactly those of the full diagnostics query, in the same order.
const Query& diagnostics_query_for(TSNode root, std::string_view source);

}  // namespace vorel::support
