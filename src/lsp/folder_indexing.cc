#include "lsp/folder_indexing.h"

#include <optional>
#include <string>

#include "lsp/uri.h"
#include "support/file_io.h"
#include "lsp/workspace_folders.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

Notification progress(int32_t token, json value) {
  return Notification{"$/progress", {{"token", token}, {"value", std::move(value)}}};
}

}  // namespace

support::Result<std::shared_ptr<const WorkspaceIndex>> index_folder(
    std::string_view folder_uri, bool with_progress, int32_t& progress_token,
    const std::function<void(Message)>& send) {
  std::optional<std::string> root = uri_to_path(folder_uri);
  if (!root) return support::fail("valid workspace root");
  std::optional<int32_t> token;
  if (with_progress) {
    token = ++progress_token;
    send(Request{int64_t{*token}, "window/workDoneProgress/create", {{"token", *token}}});
    send(progress(*token, {{"kind", "begin"}, {"title", "Indexing"}}));
  }
  // Per-file problems skip the file and go to standard error, which editors
  // keep as the server's log; the protocol stream never carries them.
  auto index = scan_workspace({*root}, support::write_error_line);
  if (!index) {
    // Ends the progress the client shows, even though there is no count.
    if (token) send(progress(*token, {{"kind", "end"}}));
    return tl::make_unexpected(std::move(index.error()));
  }
  auto shared = std::make_shared<const WorkspaceIndex>(std::move(*index));
  if (token)
    send(progress(*token, {{"kind", "end"},
                           {"message", std::to_string(shared->names.size()) + " files"}}));
  return shared;
}

support::Result<> ensure_indexed(FolderEntry& folder, IndexingEnv& env) {
  if (folder.index) return {};
  bool with_progress = env.state.client.work_done_progress;
  // A progress message the closed channel refuses is no reason to fail the
  // open: the main loop learns of the closed connection on its next send.
  auto index = index_folder(folder.uri, with_progress, env.progress_tokens,
                            [&env](Message m) { (void)env.outgoing.send(std::move(m)); });
  if (!index) return tl::make_unexpected(std::move(index.error()));
  folder.index = std::move(*index);
  return {};
}

}  // namespace vorel::lsp
