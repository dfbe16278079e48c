// Method tables of the running server. Requests: one row per method {method,
// route, handler}; the route resolves what the job needs (the document
// snapshot, a resolve item's still-current document, or the indexed
// workspace folders) and the job runs the handler on a worker. Notifications:
// one row per method, applied on the main loop. Anything else is "unhandled
// request" / "unexpected notification". Called only from the main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "lsp/jobs.h"
#include "lsp/message.h"
#include "lsp/request.h"
#include "lsp/server_state.h"
#include "lsp/services.h"
#include "lsp/sync.h"
#include "lsp/transport.h"
#include "lsp/workspace_folders.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

enum class Route {
  /// `textDocument.uri` resolves to the current snapshot.
  Document,
  /// The item's `data` {uri, version} must name the current version of an
  /// open document ("data should be preserved"; -32801 when stale).
  Resolve,
  /// No document; the job receives every indexed workspace folder.
  Workspace,
};

struct RequestRow {
  std::string_view method;
  Route route;
  std::variant<RequestHandler, RawRequestHandler> handler;
};

/// The request table (rows are added as features land).
std::span<const RequestRow> request_table();

/// The main loop's state of one connection. Only the main thread touches the
/// store, the parser and the folder table; the rest is shared with jobs by
/// reference count.
struct Session {
  Session(ServerState server_state, OutgoingSender out, JobSender job_sender);

  std::shared_ptr<const ServerState> state;
  OutgoingSender outgoing;
  std::shared_ptr<InFlightTable> in_flight = std::make_shared<InFlightTable>();
  JobSender jobs;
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


/// Queues the request's job, or answers it at once ("unhandled request",
/// "stale resolve request"). A failure is answered by the caller as -32803.
support::Result<> dispatch_request(Session& session, Request request, const CancelFlagRef& flag);

/// Applies a notification: a message to send, nothing, or a failure that the
/// caller reports through `window/logMessage`.
support::Result<std::optional<Message>> handle_notification(Session& session,
                                                            const Notification& notification);

}  // namespace vorel::lsp
