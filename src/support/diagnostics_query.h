// The diagnostics query in the form that suits one text. Some patterns cost
// the query cursor work on every node (a MISSING pattern) or every identifier
// while they can only match texts with a trait that most files lack (a syntax
// error, a "$", a non-ASCII byte). For a text without those traits the engine
// runs a variant compiled with such patterns replaced by a pattern that cannot
// match there. Every variant keeps the pattern numbering and the capture ids
// of the full query. Variants are built once, on first use, and are shared
// read-only by all threads.
#pragma once

#include <string_view>

#include <tree_sitter/api.h>

#include "support/queries.h"

namespace vorel::support {

/// The query to run over `root` (parsed from `source`): its accepted matches
/// are exactly those of the full diagnostics query, in the same order.
const Query& diagnostics_query_for(TSNode root, std::string_view source);

}  // namespace vorel::support
