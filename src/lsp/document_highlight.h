// Document highlights (`textDocument/documentHighlight`): the structure around
// the cursor instead of other occurrences of a name: on `catch` the related
// `try`, `catch` and `finally`; on a brace both braces of its block and the
// keyword or name that owns it. Runs the highlight query over the cursor's
// byte only. Pure functions of a document snapshot; any worker thread.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/request.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

/// LSP DocumentHighlightKind.
enum class HighlightKind : uint8_t { Text = 1, Read = 2, Write = 3 };

struct Highlight {
  support::SourceRange span;
  HighlightKind kind = HighlightKind::Read;
};

/// The highlights of every match that the cursor at `offset` triggers, each
/// node once, in the order the query reports them. A cancelled run returns
/// what it had found.
std::vector<Highlight> document_highlights(const Document& doc, uint32_t offset,
                                           const support::CancelFlag& cancel);

/// `textDocument/documentHighlight`: "valid offset" for a position that is
/// not in the document.
support::Result<nlohmann::json> handle_document_highlight(const RequestContext& ctx);

}  // namespace vorel::lsp
