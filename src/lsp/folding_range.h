// Folding ranges of one Java document (`textDocument/foldingRange`): the
// license header, import runs, documentation comments and multi-line bodies,
// as found by the folding query. Pure functions of a document snapshot; run
// on any worker thread.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/request.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/syntax.h"
#include "support/task_sharing.h"

namespace vorel::lsp {

/// One fold in bytes: from the start of the first captured node to the end of
/// the last one.
struct Fold {
  support::SourceRange span;
  /// The LSP FoldingRangeKind ("comment", "imports", "region").
  std::string_view kind;
  /// The fold starts on the line after the span's first line, so that line
  /// stays visible.
  bool next_line = false;
};

/// Every accepted match of the folding query, in the order the query reports
/// them; nothing is sorted, merged or dropped. A cancelled run returns what
/// it had found. `helpers` share the walk of a large file (null: threads
/// started for it).
support::Result<std::vector<Fold>> folding_ranges(const Document& doc,
                                                  const support::CancelFlag& cancel,
                                                  const support::Helpers* helpers = nullptr);

/// `textDocument/foldingRange`.
support::Result<RawJson> handle_folding_range(const RequestContext& ctx);

}  // namespace vorel::lsp
