#include "lsp/session.h"

#include "lsp/dispatch.h"

namespace vorel::lsp {

Session::Session(ServerState server_state, OutgoingSender out, JobSender job_sender)
    : state(std::make_shared<const ServerState>(std::move(server_state))),
      outgoing(std::move(out)),
      jobs(std::move(job_sender)),
      folders(state->initial_folders),
      requests(request_table()) {
  services->helpers = std::make_shared<WorkerHelpers>(jobs);
}

void Session::send(Message message) {
  if (send_failure) return;
  if (auto r = outgoing.send(std::move(message)); !r) send_failure = r.error();
}

SyncContext Session::sync_context(IndexingEnv& env) {
  return SyncContext{*state, documents, parser, folders, env};
}

}  // namespace vorel::lsp
