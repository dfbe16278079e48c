/*
 * Turns a workspace folder URI into a path, scans it into an index shared as read-only, and, when
 * progress is asked for, brackets the scan with work-done progress begin and end messages under a
 * new token. A URI that gives no path fails before any message is sent.
 */
#include "lsp/folder_index.h"

#include "lsp/uri.h"

namespace vorel::lsp {

support::Result<std::shared_ptr<const WorkspaceIndex>> index_folder(std::string_view folder_uri,
                                                                    bool progress,
                                                                    int32_t& progress_token,
                                                                    const SendMessage& send) {
  std::optional<std::string> root = uri_to_path(folder_uri);
  if (!root) return support::fail("valid workspace root");
  std::optional<int32_t> token;
  if (progress) {
    // Raising the caller's counter first gives each run its own token, also used as the create
    // request's id.
    token = ++progress_token;
    send({*token, "window/workDoneProgress/create", {{"token", *token}}});
    send({std::nullopt, "$/progress",
          {{"token", *token}, {"value", {{"kind", "begin"}, {"title", "Indexing"}}}}});
  }
  auto index = scan_workspace({*root});
  if (!index) {
    // Close the progress the client shows even though there is no count.
    if (token) send({std::nullopt, "$/progress", {{"token", *token}, {"value", {{"kind", "end"}}}}});
    return tl::make_unexpected(std::move(index.error()));
  }
  auto shared = std::make_shared<const WorkspaceIndex>(std::move(*index));
  // The end message reports the index's name count as the number of files.
  if (token)
    send({std::nullopt, "$/progress",
          {{"token", *token},
           {"value",
            {{"kind", "end"}, {"message", std::to_string(shared->names.size()) + " files"}}}}});
  return shared;
}

}  // namespace vorel::lsp
