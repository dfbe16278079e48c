// The server's face of the rule engine: findings of one document mapped to
// protocol diagnostics, pushed by the sync handlers (main loop, before the
// new document is stored) or pulled with `textDocument/diagnostic` (a job).
// Pure functions of a snapshot and the connection's state; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/request.h"
#include "lsp/server_state.h"
#include "support/diagnostics.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/task_sharing.h"

namespace vorel::lsp {

enum class Delivery { Push, Pull };

/// The client's diagnostic flags for one delivery: pushes and pulls of a
/// client named "Visual Studio Code" read `textDocument.publishDiagnostics`,
/// other pulls `textDocument.diagnostic`. `markup_message` (pull only) is
/// always read from `textDocument.diagnostic`.
struct DiagnosticCapabilities {
  bool related_information = false;
  bool code_description = false;
  bool data = false;
  bool markup_message = false;
};

DiagnosticCapabilities diagnostic_capabilities(const ServerState& state, Delivery delivery);

/// The engine options for a document: no snippet context, and the file path
/// of its URI for the rule comparing class and file names.
support::EvaluateOptions engine_options(const std::optional<std::string>& path);

/// One finding as a protocol Diagnostic; "invalid range" when its span cannot
/// be converted in `encoding`.
support::Result<nlohmann::json> to_diagnostic(const support::Finding& finding,
                                              const DiagnosticCapabilities& caps,
                                              PositionEncoding encoding, const LineTable& lines,
                                              std::string_view uri);

/// How a document's checks walk its tree: in `parts` parts (0: as many as
/// its size calls for, walk_parts) shared with `helpers` (null: threads
/// started for them).
struct CheckSplit {
  uint32_t parts = 0;
  const support::Helpers* helpers = nullptr;
};

/// All diagnostics of a document, in the engine's order; any mapping error
/// fails the whole list.
support::Result<nlohmann::json> document_diagnostics(const ServerState& state,
                                                     std::string_view uri, const Document& doc,
                                                     Delivery delivery,
                                                     const support::CancelFlag& cancel,
                                                     CheckSplit split = {});

/// Why a document's diagnostics are pushed: it was opened (parsed from
/// scratch) or edited.
enum class PushCause { Opened, Edited };

/// The `diagnostics` list to publish for `document` (the new, not yet
/// stored version) at `uri`. Called by the sync handlers of push mode on the
/// main loop; an error means the document must not be stored.
support::Result<nlohmann::json> push_diagnostics(const ServerState& state, const Document& document,
                                                 std::string_view uri, PushCause cause);

/// `textDocument/diagnostic`: a full report, no result id.
support::Result<nlohmann::json> handle_document_diagnostic(const RequestContext& ctx);

}  // namespace vorel::lsp
