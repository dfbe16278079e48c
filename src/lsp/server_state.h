// The state of one connection that every job may read: the client's
// `initialize` parameters, the negotiated position encoding and the initial
// workspace folders. Built once after the handshake, then shared read-only.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/line_table.h"

namespace vorel::lsp {

struct WorkspaceFolder {
  std::string uri;
  std::string name;
};

struct ServerState {
  /// The `initialize` params as the client sent them.
  nlohmann::json params;
  PositionEncoding encoding = PositionEncoding::Utf16;
  std::vector<WorkspaceFolder> initial_folders;

  /// The value at `capabilities` + `path`, or null when any step is absent.
  const nlohmann::json* capability(std::initializer_list<std::string_view> path) const;
  /// True only when every step of `capabilities` + `path` is present and the
  /// value is boolean true.
  bool capability_flag(std::initializer_list<std::string_view> path) const;
};

/// Builds the state from `initialize` params: encoding from the first entry
/// of `general.positionEncodings`, folders from `workspaceFolders`, else
/// `rootUri` named "root_uri".
ServerState make_server_state(nlohmann::json params);

}  // namespace vorel::lsp
