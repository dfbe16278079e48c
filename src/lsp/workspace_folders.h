// The workspace folder table of one connection: folders by name with their
// URI and, once built, their index. Folders come from the handshake and from
// `workspace/didChangeWorkspaceFolders`; a folder is indexed on the first
// `didOpen` inside it. Owned and used by the main loop only; indexes are
// shared read-only with the workspace requests that read them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/server_state.h"
#include "lsp/workspace_index.h"
#include "support/result.h"

namespace vorel::lsp {

struct FolderEntry {
  std::string name;
  std::string uri;
  std::shared_ptr<const WorkspaceIndex> index;  // null until built
};

class WorkspaceFolders {
 public:
  /// Enters the handshake's folders (none indexed).
  explicit WorkspaceFolders(const std::vector<WorkspaceFolder>& initial);

  /// Applies a `workspace/didChangeWorkspaceFolders` event: removals by name
  /// first ("removed nonexistent workspace folder"), then additions ("added
  /// existing workspace folder"); stops at the first failure, keeping the
  /// changes made before it.
  support::Result<> apply_change(const nlohmann::json& params);

  /// The first folder, in table order, whose URI is a byte prefix of
  /// `document_uri` (no check for a following "/").
  FolderEntry* find_for(std::string_view document_uri);

  /// Every folder that has an index, in table order.
  std::vector<IndexedFolder> indexed() const;

  const std::vector<FolderEntry>& entries() const { return entries_; }

 private:
  std::vector<FolderEntry> entries_;  // table order = insertion order
};

}  // namespace vorel::lsp
