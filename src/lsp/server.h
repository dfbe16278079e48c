// The server core of one connection: the initialize/initialized handshake,
// the main loop (the only reader of incoming messages: notifications applied
// in order, requests turned into jobs) and the shutdown/exit sequence. Runs
// on the calling thread; meets the transport only through its channels.
#pragma once

#include <chrono>

#include "lsp/dispatch.h"
#include "lsp/message.h"
#include "lsp/transport.h"
#include "support/channel.h"
#include "support/result.h"

namespace vorel::lsp {

struct ServerOptions {
  /// How long `exit` is awaited after `shutdown` has been answered.
  std::chrono::milliseconds exit_wait = std::chrono::seconds(30);
  /// The request table; tests give their own rows.
  std::span<const RequestRow> requests = request_table();
  /// How long `shutdown` waits for the answers of cancelled jobs before it
  /// is answered itself.
  std::chrono::milliseconds job_wait = std::chrono::seconds(10);
  /// The transport's unwritten bytes: while over its bound, the main loop and
  /// the workers take no more work. None in tests without a transport.
  std::shared_ptr<const OutgoingBacklog> backlog;
};

/// Runs until `exit` after `shutdown` or the end of input (success), or a
/// protocol violation during the handshake or the shutdown, or `exit`
/// without `shutdown` (its error, so the process ends with status 1).
/// Requests still running at `shutdown` are cancelled and answered before it.
support::Result<> run_server_core(const support::Receiver<Message>& incoming,
                                  const OutgoingSender& outgoing, ServerOptions options = {});

/// One message of the running main loop, other than a `shutdown` request:
/// requests are dispatched (failures answered -32803), notifications applied
/// (failures reported by `window/logMessage`), responses dropped.
void handle_running_message(Session& session, Message message);

}  // namespace vorel::lsp
