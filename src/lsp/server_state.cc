#include "lsp/server_state.h"

namespace vorel::lsp {

ServerState make_server_state(nlohmann::json params) {
  ServerState state;
  state.params = std::move(params);
  const auto& p = state.params;
  if (auto caps = p.find("capabilities"); p.is_object() && caps != p.end())
    state.client = read_client_capabilities(*caps);
  state.encoding = negotiate_encoding(state.client.first_position_encoding);
  if (auto it = p.find("workspaceFolders"); it != p.end() && it->is_array()) {
    // The handshake has checked every record already.
    for (const auto& f : *it)
      if (auto folder = read_workspace_folder(f))
        state.initial_folders.push_back(std::move(*folder));
  } else if (auto root = p.find("rootUri"); root != p.end() && root->is_string()) {
    state.initial_folders.push_back({root->get<std::string>(), "root_uri"});
  }
  return state;
}

}  // namespace vorel::lsp
