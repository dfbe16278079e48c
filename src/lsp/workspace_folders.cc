#include "lsp/workspace_folders.h"

#include <algorithm>

namespace vorel::lsp {

using nlohmann::json;

WorkspaceFolders::WorkspaceFolders(const std::vector<WorkspaceFolder>& initial) {
  for (const auto& f : initial) entries_.push_back({f.name, f.uri, nullptr});
}

namespace {

// Folder records of the event; a record that is not {uri, name} fails the
// notification before anything changes.
support::Result<std::vector<WorkspaceFolder>> read_folders(const json& event, const char* key) {
  std::vector<WorkspaceFolder> out;
  auto list = event.find(key);
  if (list == event.end()) return support::fail(std::string("missing field `") + key + "`");
  if (!list->is_array()) return support::fail(std::string("invalid type: `") + key + "` is not a list");
  for (const auto& f : *list) {
    auto folder = read_workspace_folder(f);
    if (!folder) return support::fail("invalid workspace folder: expected {uri, name}");
    out.push_back(std::move(*folder));
  }
  return out;
}

}  // namespace

support::Result<> WorkspaceFolders::apply_change(const json& params) {
  if (!params.is_object() || !params.contains("event") || !params["event"].is_object())
    return support::fail("missing field `event`");
  const json& event = params["event"];
  auto removed = read_folders(event, "removed");
  if (!removed) return support::fail(std::move(removed.error()));
  auto added = read_folders(event, "added");
  if (!added) return support::fail(std::move(added.error()));
  for (const auto& f : *removed) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&](const FolderEntry& e) { return e.name == f.name; });
    if (it == entries_.end()) return support::fail("removed nonexistent workspace folder");
    entries_.erase(it);
  }
  for (const auto& f : *added) {
    bool present = std::any_of(entries_.begin(), entries_.end(),
                               [&](const FolderEntry& e) { return e.name == f.name; });
    if (present) return support::fail("added existing workspace folder");
    entries_.push_back({f.name, f.uri, nullptr});
  }
  return {};
}

FolderEntry* WorkspaceFolders::find_for(std::string_view document_uri) {
  for (auto& e : entries_)
    if (document_uri.starts_with(e.uri)) return &e;
  return nullptr;
}

std::vector<IndexedFolder> WorkspaceFolders::indexed() const {
  std::vector<IndexedFolder> out;
  for (const auto& e : entries_)
    if (e.index) out.push_back({e.uri, e.index});
  return out;
}

}  // namespace vorel::lsp
