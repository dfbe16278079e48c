#include "lsp/server.h"

#include <string>

#include "lsp/capabilities.h"
#include "lsp/jobs.h"
#include "version.h"

namespace vorel::lsp {

using nlohmann::json;

namespace {

// The client's parameters as far as the server reads them; anything else in
// them is kept as it came and ignored.
support::Result<> check_initialize_params(const json& params) {
  if (!params.is_object()) return support::fail("invalid initialize params: expected an object");
  if (auto c = params.find("capabilities"); c != params.end() && !c->is_object())
    return support::fail("invalid initialize params: `capabilities` is not an object");
  if (auto f = params.find("workspaceFolders"); f != params.end() && !f->is_null()) {
    if (!f->is_array())
      return support::fail("invalid initialize params: `workspaceFolders` is not a list");
    for (const auto& folder : *f)
      if (!read_workspace_folder(folder))
        return support::fail("invalid initialize params: a workspace folder needs `uri` and `name`");
  }
  if (auto r = params.find("rootUri"); r != params.end() && !r->is_null() && !r->is_string())
    return support::fail("invalid initialize params: `rootUri` is not a string");
  return {};
}

support::Result<> send(const OutgoingSender& out, Message message) {
  return out.send(std::move(message));
}

support::Result<ServerState> handshake(const support::Receiver<Message>& incoming,
                                       const OutgoingSender& outgoing) {
  std::optional<Request> initialize;
  while (!initialize) {
    auto message = incoming.recv();
    if (!message) return support::fail("disconnected channel");
    if (auto* request = std::get_if<Request>(&*message)) {
      if (request->method == "initialize") {
        initialize = std::move(*request);
        break;
      }
      auto answer = make_error(request->id, error_code::kServerNotInitialized,
                               "expected initialize request, got " + debug_render(*message));
      if (auto r = send(outgoing, std::move(answer)); !r) return support::fail(std::move(r.error()));
    } else if (auto* n = std::get_if<Notification>(&*message); n != nullptr && n->method != "exit") {
      continue;  // dropped until initialized
    } else {
      return support::fail("expected initialize request, got " + debug_render(*message));
    }
  }
  if (auto r = check_initialize_params(initialize->params); !r)
    return support::fail(std::move(r.error()));
  ServerState state = make_server_state(std::move(initialize->params));
  Capabilities capabilities = build_capabilities(state);
  json result = {{"capabilities", std::move(capabilities.announced)},
                 {"serverInfo", {{"name", "vorel"}, {"version", kVersion}}}};
  if (auto r = send(outgoing, make_result(initialize->id, std::move(result))); !r)
    return support::fail(std::move(r.error()));

  auto next = incoming.recv();
  if (!next) return support::fail("disconnected channel");
  const auto* initialized = std::get_if<Notification>(&*next);
  if (initialized == nullptr || initialized->method != "initialized")
    return support::fail("expected initialized notification, got: " + debug_render(*next));

  if (!capabilities.registrations.empty()) {
    Request registration{int64_t{0}, "client/registerCapability",
                         {{"registrations", std::move(capabilities.registrations)}}};
    if (auto r = send(outgoing, std::move(registration)); !r)
      return support::fail(std::move(r.error()));
  }
  return state;
}

support::Result<> await_exit(const support::Receiver<Message>& incoming,
                             std::chrono::milliseconds wait) {
  auto next = incoming.recv_for(wait);
  if (!next) {
    if (next.error() == support::Receiver<Message>::RecvError::Timeout)
      return support::fail("timed out waiting for exit notification");
    return support::fail("channel disconnected waiting for exit notification");
  }
  if (const auto* n = std::get_if<Notification>(&*next); n != nullptr && n->method == "exit")
    return {};
  return support::fail("unexpected message during shutdown: " + debug_render(*next));
}

}  // namespace

void handle_running_message(Session& session, Message message) {
  if (auto* request = std::get_if<Request>(&message)) {
    dispatch_request(session, std::move(*request));
  } else if (auto* notification = std::get_if<Notification>(&message)) {
    support::Result<std::optional<Message>> outcome;
    try {
      outcome = handle_notification(session, *notification);
    } catch (const std::exception& e) {
      outcome = support::fail(std::string("internal error: ") + e.what());
    }
    if (!outcome) {
      json params = {{"type", 1},
                     {"message", "vorel[" + notification->method + "]: " + outcome.error().joined()}};
      session.send(Notification{"window/logMessage", std::move(params)});
    } else if (*outcome) {
      session.send(std::move(**outcome));
    }
  }
  // Responses (to registerCapability or progress creation) are dropped.
}

support::Result<> run_server_core(const support::Receiver<Message>& incoming,
                                  const OutgoingSender& outgoing, ServerOptions options) {
  auto state = handshake(incoming, outgoing);
  if (!state) return support::fail(std::move(state.error()));

  auto [job_sender, job_receiver] = support::make_channel<Job>();
  start_workers(job_receiver, worker_count(), options.backlog);
  Session session(std::move(*state), outgoing, std::move(job_sender));
  session.requests = options.requests;

  while (true) {
    // A client that does not read its answers gets no more of its input read.
    if (options.backlog) options.backlog->wait_for_room();
    auto message = incoming.recv();
    if (!message) break;
    if (auto* request = std::get_if<Request>(&*message); request && request->method == "shutdown") {
      // JSON-RPC loses no answer: what still runs is cancelled and answers
      // (-32800, or its result if it was done) before `shutdown` does.
      session.in_flight->cancel_all();
      session.pending->wait_idle(options.job_wait);
      session.send(make_result(request->id, nullptr));
      if (session.send_failure) return support::fail(std::move(*session.send_failure));
      return await_exit(incoming, options.exit_wait);
    }
    // Clients end a server they restart with `exit` alone and wait for the
    // process to end; without `shutdown` first, it ends with status 1.
    if (auto* n = std::get_if<Notification>(&*message); n && n->method == "exit")
      return support::fail("exit notification without shutdown");
    handle_running_message(session, std::move(*message));
    if (session.send_failure) return support::fail(std::move(*session.send_failure));
  }
  return {};
}

}  // namespace vorel::lsp
