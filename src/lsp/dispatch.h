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
#include "lsp/session.h"
#include "support/result.h"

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

/// Takes a request from its entry in the in-flight table to its answer:
/// queues its job, or answers it at once ("unhandled request", "stale
/// resolve request", or -32803 with what failed before the job could run).
void dispatch_request(Session& session, Request request);

/// Applies a notification: a message to send, nothing, or a failure that the
/// caller reports through `window/logMessage`.
support::Result<std::optional<Message>> handle_notification(Session& session,
                                                            const Notification& notification);

}  // namespace vorel::lsp
