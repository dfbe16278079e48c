// What a request job sees: the document snapshot it was dispatched with (none
// for workspace requests) and its URI, the connection's shared state, the
// request's parameters, its cancellation flag, the indexed workspace folders (workspace
// requests) and the connection's services. Request handlers are pure functions of
// this context and run on any worker thread.
#pragma once

#include <span>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/message.h"
#include "lsp/server_state.h"
#include "lsp/services.h"
#include "lsp/workspace_index.h"
#include "support/queries.h"
#include "support/result.h"

namespace vorel::lsp {

struct RequestContext {
  DocumentRef document;
  const ServerState& state;
  const nlohmann::json& params;
  const support::CancelFlag& cancel;
  /// Workspace requests: every folder that has an index, in table order.
  std::span<const IndexedFolder> folders = {};
  /// The connection's shared services (semantic token cache); set for every
  /// dispatched job, null in unit tests that need none.
  ConnectionServices* services = nullptr;
  /// The document's URI as dispatch read it (`textDocument.uri`, or a resolve
  /// item's `data`); empty for workspace requests.
  std::string_view uri = {};
};

/// A request's computation: its JSON result, or an error answered as -32803.
using RequestHandler = support::Result<nlohmann::json> (*)(const RequestContext&);
/// A computation that writes its result as JSON text (large answers).
using RawRequestHandler = support::Result<RawJson> (*)(const RequestContext&);

}  // namespace vorel::lsp
