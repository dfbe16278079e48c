/*
 * Feeds raw bytes frame by frame into one single-threaded session, draining queued jobs and
 * outgoing messages after each message, and returns the first broken property as text. Parsing
 * stops at the first frame that is not complete, so trailing or malformed bytes end the run
 * instead of failing it.
 */
#include "support/server_replay.h"

#include "lsp/dispatch.h"
#include "lsp/server.h"
#include "lsp/transport.h"

namespace vorel::test {

using nlohmann::json;

std::optional<std::string> server_replay_violation(std::string_view bytes) {
  // A client that asks for everything: dynamic registration off, push mode,
  // versions on published diagnostics, work-done progress, one folder.
  json params = {{"capabilities",
                  {{"textDocument", {{"publishDiagnostics", {{"versionSupport", true}}}}},
                   {"window", {{"workDoneProgress", true}}}}},
                 {"workspaceFolders", {{{"uri", "file:///w"}, {"name", "w"}}}}};
  auto [out, out_rx] = support::make_channel<lsp::Outgoing>();
  auto [jobs, job_rx] = support::make_channel<lsp::Job>();
  lsp::Session session(lsp::make_server_state(params), out, jobs);

  std::string_view rest = bytes;
  while (true) {
    auto frame = lsp::parse_frame(rest);
    if (frame.status != lsp::FrameParse::Status::Complete) break;
    rest.remove_prefix(frame.consumed);
    auto decoded = lsp::decode_body(frame.body);
    // A response sent by the client is only run through encode_frame and never reaches the
    // session.
    if (auto* answer = std::get_if<lsp::Response>(&decoded)) {
      lsp::encode_frame(*answer);
      continue;
    }
    lsp::Message message = std::move(std::get<lsp::Message>(decoded));
    // Notifications leave `asked` empty, so the one-answer check below applies only to requests.
    std::optional<lsp::RequestId> asked;
    if (auto* request = std::get_if<lsp::Request>(&message)) asked = request->id;
    lsp::handle_running_message(session, std::move(message));
    while (auto job = job_rx.try_recv()) (*job)();
    if (session.send_failure) return "outgoing channel refused: " + session.send_failure->message();

    int answers = 0;
    while (auto item = out_rx.try_recv()) {
      // A null item is the stop marker, which handling a client message must never produce.
      if (!*item) return "stop marker sent by the core";
      if (lsp::encode_frame(**item).empty()) return "empty frame";
      if (auto* response = std::get_if<lsp::Response>(&**item); response && response->id == asked)
        ++answers;
    }
    if (asked && answers != 1)
      return "request answered " + std::to_string(answers) + " times: " +
             std::string(frame.body.substr(0, 200));
    // Once the single answer is sent, the request must no longer be tracked as in flight.
    if (session.in_flight->size() != 0) return "answered request left in the in-flight table";
  }
  return std::nullopt;
}

}  // namespace vorel::test
