// Building a workspace folder's index for the server: the folder URI turned
// into a path, the same scan `analyze` runs, and work-done progress around
// it ("Indexing" ... "N files") for clients that support it. Called only from
// the main loop, on the first open of a document inside the folder
// (`ensure_indexed`, declared with the folder table).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "lsp/message.h"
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

}  // namespace vorel::lsp
