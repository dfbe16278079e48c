// Building a workspace folder's index for the server: the folder URI turned
// into a path, the same scan `analyze` runs, and work-done progress around
// it ("Indexing" ... "N files") for clients that support it. Called only from
// the main loop, on the first open of a document inside the folder
// (`ensure_indexed`).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "lsp/message.h"
#include "lsp/server_state.h"
#include "lsp/transport.h"
#include "lsp/workspace_folders.h"
#include "lsp/workspace_index.h"
#include "support/result.h"

namespace vorel::lsp {

/// Scans the folder of `folder_uri` ("valid workspace root" when it is no
/// file URI). With `progress`, takes the next token from `progress_token`
/// (incremented before use, so the first is 1) and sends through `send` the
/// request `window/workDoneProgress/create` with that token as its id, then
/// `$/progress` begin "Indexing" and, after the scan, end "N files". The
/// client's answer to the create request is not awaited.
support::Result<std::shared_ptr<const WorkspaceIndex>> index_folder(
    std::string_view folder_uri, bool progress, int32_t& progress_token,
    const std::function<void(Message)>& send);

/// What indexing needs from the connection: the client's capabilities (for
/// work-done progress), the outgoing channel and the progress token counter.
struct IndexingEnv {
  const ServerState& state;
  const OutgoingSender& outgoing;
  int32_t& progress_tokens;  // last token used; the first one handed out is 1
};

/// Builds `folder`'s index unless it has one. Called by `didOpen` before
/// anything else; a failure fails the open.
support::Result<> ensure_indexed(FolderEntry& folder, IndexingEnv& env);

}  // namespace vorel::lsp
