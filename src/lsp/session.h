// The main loop's state of one connection: the document store, the parser,
// the folder table, the in-flight table and the channels to the writer and
// the workers. Called only from the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "lsp/folder_indexing.h"
#include "lsp/jobs.h"
#include "lsp/message.h"
#include "lsp/server_state.h"
#include "lsp/services.h"
#include "lsp/sync.h"
#include "lsp/transport.h"
#include "lsp/workspace_folders.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

struct RequestRow;  // a row of the request table (dispatch.h)

/// The main loop's state of one connection. Only the main thread touches the
/// store, the parser and the folder table; the rest is shared with jobs by
/// reference count.
struct Session {
  Session(ServerState server_state, OutgoingSender out, JobSender job_sender);

  std::shared_ptr<const ServerState> state;
  OutgoingSender outgoing;
  std::shared_ptr<InFlightTable> in_flight = std::make_shared<InFlightTable>();
  JobSender jobs;
  /// Jobs queued or running, so that `shutdown` can wait for their answers.
  std::shared_ptr<PendingJobs> pending = std::make_shared<PendingJobs>();
  std::shared_ptr<ConnectionServices> services = std::make_shared<ConnectionServices>();
  DocumentStore documents;
  support::Parser parser;
  WorkspaceFolders folders;
  int32_t progress_tokens = 0;
  /// The request table in use: request_table(), or a test's own rows.
  std::span<const RequestRow> requests;
  /// Set when the outgoing channel refused a message: the core ends with it.
  std::optional<support::Error> send_failure;

  void send(Message message);
  SyncContext sync_context(IndexingEnv& env);
};

}  // namespace vorel::lsp
