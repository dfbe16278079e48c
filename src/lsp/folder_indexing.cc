// Building a workspace folder's index on its first opened document. Kept in
// its own file: the scan and its work-done progress belong to the workspace
// index feature, which completes this function.
#include "lsp/workspace_folders.h"

namespace vorel::lsp {

support::Result<> ensure_indexed(FolderEntry& folder, IndexingEnv& env) {
  if (folder.index) return {};
  (void)env;
  // Until the workspace index feature lands, folders stay unindexed and
  // `workspace/symbol` is answered "unhandled request".
  return {};
}

}  // namespace vorel::lsp
