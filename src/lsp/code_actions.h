// Code actions: listing the quick fixes, "Organize Imports" and "Fix all" of
// a document (no parsing, no rule evaluation: only the client's diagnostics
// are copied) and resolving one listed action into its edit. Both are request
// jobs on a document snapshot; pure, any worker thread.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/request.h"
#include "lsp/server_state.h"
#include "support/fix.h"
#include "support/queries.h"
#include "support/result.h"

namespace vorel::lsp {

/// Reads a diagnostic's `data` as the fix payload (an object with a string
/// `fix`, or a one-element array holding it): the fix text, or the reader's
/// error ("missing field `fix`", "invalid type: ...").
support::Result<std::string> read_fix_data(const nlohmann::json& data);

/// `textDocument/codeAction`: quick fixes, "Organize Imports", "Fix all".
support::Result<nlohmann::json> handle_code_action(const RequestContext& ctx);

/// The edits of one action against a document, by its kind.
support::Result<std::vector<support::FixEdit>> action_edits(const nlohmann::json& action,
                                                            const Document& doc,
                                                            PositionEncoding encoding,
                                                            std::string_view uri,
                                                            const support::CancelFlag& cancel);

/// `codeAction/resolve`: the action with its `edit`, or unchanged when there
/// is nothing to edit. The dispatcher has checked `data` and the version.
support::Result<nlohmann::json> handle_code_action_resolve(const RequestContext& ctx);

}  // namespace vorel::lsp
