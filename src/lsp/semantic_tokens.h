// Semantic tokens: the semantic tokens query over a snapshot, with plain
// names resolved through the locals table (local variable, parameter, record
// component, type parameter; a member otherwise), encoded as LSP relative
// tokens in the negotiated encoding. Serves `semanticTokens/full` (result
// remembered in the connection's cache), `full/delta` (one edit against a
// remembered array) and `range`. Pure computation on any worker; the only
// shared state is the cache.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>
#include <tree_sitter/api.h>

#include "lsp/document.h"
#include "lsp/line_table.h"
#include "lsp/locals.h"
#include "lsp/request.h"
#include "lsp/semantic_cache.h"
#include "support/anchors.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/task_sharing.h"

namespace vorel::lsp {

/// The tokens of `tree` (a copy of `doc`'s tree), or of the nodes touching
/// `span` when given. Nodes that span several lines are left out: a token
/// cannot cross a line end.
support::Result<TokenList> semantic_tokens(const Document& doc, const support::Tree& tree,
                                           const LocalsTable& locals, PositionEncoding encoding,
                                           std::optional<support::ByteRange> span,
                                           const support::CancelFlag& cancel);

/// The tokens of a whole document from the semantic tokens query's anchored
/// matches over its tree; a large file's are built in two halves shared with
/// `helpers` (null: a thread started for it).
support::Result<TokenList> semantic_tokens(const Document& doc, const support::MatchList& matches,
                                           const LocalsTable& locals, PositionEncoding encoding,
                                           const support::CancelFlag& cancel,
                                           const support::Helpers* helpers = nullptr);

/// `textDocument/semanticTokens/full`: {resultId, data}, remembered.
support::Result<RawJson> handle_semantic_tokens_full(const RequestContext& ctx);
/// `textDocument/semanticTokens/full/delta`: {resultId, edits} against the
/// array of `previousResultId`, or the full answer when it is unknown.
support::Result<RawJson> handle_semantic_tokens_delta(const RequestContext& ctx);
/// `textDocument/semanticTokens/range`: {data} only; nothing is remembered.
support::Result<RawJson> handle_semantic_tokens_range(const RequestContext& ctx);

}  // namespace vorel::lsp
