// The state of one connection that every job may read: the client's
// `initialize` parameters and capabilities, the negotiated position encoding
// and the initial workspace folders. Built once after the handshake, then shared read-only.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/line_table.h"
#include "lsp/protocol.h"

namespace vorel::lsp {

struct ServerState {
  /// The `initialize` params as the client sent them.
  nlohmann::json params;
  PositionEncoding encoding = PositionEncoding::Utf16;
  std::vector<WorkspaceFolder> initial_folders;
  /// The client's `capabilities`, decoded from `params`.
  ClientCapabilities client;
};

/// Builds the state from `initialize` params: encoding from the first entry
/// of `general.positionEncodings`, folders from `workspaceFolders`, else
/// `rootUri` named "root_uri".
ServerState make_server_state(nlohmann::json params);

}  // namespace vorel::lsp
