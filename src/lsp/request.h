// What a request job sees: the document snapshot it was dispatched with (none
// for workspace requests), the connection's shared state, the request's
// parameters and its cancellation flag. Request handlers are pure functions of
// this context and run on any worker thread.
#pragma once

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/server_state.h"
#include "lsp/workspace_index.h"
#include "support/queries.h"
#include "support/result.h"

namespace vorel::lsp {

struct RequestContext {
  DocumentRef document;
  const ServerState& state;
  const nlohmann::json& params;
  const support::CancelFlag& cancel;
  /// Workspace requests: the indexes of the folders indexed so far.
  std::vector<std::shared_ptr<const WorkspaceIndex>> indexes = {};
};

/// A request's computation: its JSON result, or an error answered as -32803.
using RequestHandler = support::Result<nlohmann::json> (*)(const RequestContext&);

}  // namespace vorel::lsp
