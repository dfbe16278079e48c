#include "lsp/server_state.h"

namespace vorel::lsp {

namespace {

const nlohmann::json* step(const nlohmann::json* at, std::string_view key) {
  if (at == nullptr || !at->is_object()) return nullptr;
  auto it = at->find(key);
  return it == at->end() ? nullptr : &*it;
}

}  // namespace

const nlohmann::json* ServerState::capability(std::initializer_list<std::string_view> path) const {
  const nlohmann::json* at = step(&params, "capabilities");
  for (auto key : path) at = step(at, key);
  return at;
}

bool ServerState::capability_flag(std::initializer_list<std::string_view> path) const {
  const nlohmann::json* at = capability(path);
  return at != nullptr && at->is_boolean() && at->get<bool>();
}

ServerState make_server_state(nlohmann::json params) {
  ServerState state;
  state.params = std::move(params);
  std::optional<std::string_view> first;
  if (const auto* list = state.capability({"general", "positionEncodings"});
      list != nullptr && list->is_array() && !list->empty() && (*list)[0].is_string())
    first = (*list)[0].get_ref<const std::string&>();
  state.encoding = negotiate_encoding(first);
  const auto& p = state.params;
  if (auto it = p.find("workspaceFolders"); it != p.end() && it->is_array()) {
    for (const auto& f : *it)
      if (f.is_object() && f.contains("uri") && f["uri"].is_string())
        state.initial_folders.push_back(
            {f["uri"].get<std::string>(),
             f.contains("name") && f["name"].is_string() ? f["name"].get<std::string>() : ""});
  } else if (auto root = p.find("rootUri"); root != p.end() && root->is_string()) {
    state.initial_folders.push_back({root->get<std::string>(), "root_uri"});
  }
  return state;
}

}  // namespace vorel::lsp
