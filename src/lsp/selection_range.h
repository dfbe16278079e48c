// Selection ranges (`textDocument/selectionRange`): for each position, the
// syntax nodes around it from the smallest one out to the root, so an editor
// can grow a selection one syntactic level at a time. Reads the tree
// directly, no query. Pure functions of a document snapshot; any worker thread.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/request.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

/// The ranges of the nodes on the path from the root down to the smallest
/// node (named or anonymous) at `offset`, root first; the root alone when no
/// node holds the offset.
std::vector<support::SourceRange> selection_chain(const Document& doc, uint32_t offset);

/// `textDocument/selectionRange`: one nested SelectionRange per position, in
/// order, levels with the same range as the previous one left out. Any bad
/// position fails the whole request ("valid position", "valid offset").
support::Result<nlohmann::json> handle_selection_range(const RequestContext& ctx);

}  // namespace vorel::lsp
