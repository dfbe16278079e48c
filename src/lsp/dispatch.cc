#include "lsp/dispatch.h"

#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "lsp/code_actions.h"
#include "lsp/definition.h"
#include "lsp/document_highlight.h"
#include "lsp/document_symbols.h"
#include "lsp/folding_range.h"
#include "lsp/hover.h"
#include "lsp/inlay_hints.h"
#include "lsp/selection_range.h"
#include "lsp/semantic_tokens.h"
#include "lsp/server_diagnostics.h"
#include "lsp/workspace_symbols.h"

namespace vorel::lsp {

using nlohmann::json;

namespace {

// One row per supported request method. Methods not listed here answer
// -32601 "unhandled request".
const RequestRow kRequests[] = {
    {"textDocument/hover", Route::Document, handle_hover},
    {"textDocument/definition", Route::Document, handle_definition},
    {"textDocument/documentHighlight", Route::Document, handle_document_highlight},
    {"textDocument/documentSymbol", Route::Document, handle_document_symbols},
    {"textDocument/foldingRange", Route::Document, handle_folding_range},
    {"textDocument/selectionRange", Route::Document, handle_selection_range},
    {"textDocument/semanticTokens/full", Route::Document, handle_semantic_tokens_full},
    {"textDocument/semanticTokens/full/delta", Route::Document, handle_semantic_tokens_delta},
    {"textDocument/semanticTokens/range", Route::Document, handle_semantic_tokens_range},
    {"textDocument/inlayHint", Route::Document, handle_inlay_hint},
    {"inlayHint/resolve", Route::Resolve, handle_inlay_hint_resolve},
    {"textDocument/codeAction", Route::Document, handle_code_action},
    {"codeAction/resolve", Route::Resolve, handle_code_action_resolve},
    {"textDocument/diagnostic", Route::Document, handle_document_diagnostic},
    {"workspace/symbol", Route::Workspace, handle_workspace_symbol},
};

using NotificationHandler = support::Result<std::optional<Message>> (*)(Session&, const json&);

struct NotificationRow {
  std::string_view method;
  NotificationHandler handler;
};

support::Result<std::optional<Message>> on_did_open(Session& s, const json& params) {
  IndexingEnv env{*s.state, s.outgoing, s.progress_tokens};
  auto sync = s.sync_context(env);
  return did_open(sync, params);
}

support::Result<std::optional<Message>> on_did_change(Session& s, const json& params) {
  IndexingEnv env{*s.state, s.outgoing, s.progress_tokens};
  auto sync = s.sync_context(env);
  return did_change(sync, params);
}

support::Result<std::optional<Message>> on_did_close(Session& s, const json& params) {
  IndexingEnv env{*s.state, s.outgoing, s.progress_tokens};
  auto sync = s.sync_context(env);
  return did_close(sync, params);
}

support::Result<std::optional<Message>> on_folders_changed(Session& s, const json& params) {
  if (auto r = s.folders.apply_change(params); !r) return support::fail(std::move(r.error()));
  return std::optional<Message>();
}

support::Result<std::optional<Message>> on_cancel(Session& s, const json& params) {
  auto id = read_cancel_id(params);
  if (!id) return support::fail(std::move(id.error()));
  s.in_flight->cancel(*id);
  return std::optional<Message>();
}

const NotificationRow kNotifications[] = {
    {"textDocument/didOpen", on_did_open},
    {"textDocument/didChange", on_did_change},
    {"textDocument/didClose", on_did_close},
    {"workspace/didChangeWorkspaceFolders", on_folders_changed},
    {"$/cancelRequest", on_cancel},
};

}  // namespace

std::span<const RequestRow> request_table() {
  return std::span<const RequestRow>(kRequests);
}

namespace {

// The way from the table row to the queued job; a failure here is answered
// by dispatch_request.
support::Result<> route_request(Session& session, Request request, const ReplyTicket& ticket) {
  const RequestRow* row = nullptr;
  for (const auto& r : session.requests)
    if (r.method == request.method) row = &r;
  if (row == nullptr) {
    session.send(finish_reply(
        ticket, make_error(request.id, error_code::kMethodNotFound, "unhandled request")));
    return {};
  }

  DocumentRef document;
  std::string uri;
  std::vector<IndexedFolder> folders;
  switch (row->route) {
    case Route::Document: {
      auto parsed = read_text_document_uri(request.params);
      if (!parsed) return support::fail(std::move(parsed.error()));
      auto doc = session.documents.resolve(*parsed);
      if (!doc) return support::fail(std::move(doc.error()));
      document = std::move(*doc);
      uri = std::move(*parsed);
      break;
    }
    case Route::Resolve: {
      auto data = read_resolve_data(request.params);
      if (!data) return support::fail(std::move(data.error()));
      auto doc = session.documents.resolve(data->uri);
      if (!doc) return support::fail(std::move(doc.error()));
      if ((*doc)->version != data->version) {
        session.send(finish_reply(ticket, make_error(request.id, error_code::kContentModified,
                                                     "stale resolve request")));
        return {};
      }
      document = std::move(*doc);
      uri = std::move(data->uri);
      break;
    }
    case Route::Workspace:
      folders = session.folders.indexed();
      break;
  }

  auto job = [ticket, out = session.outgoing, state = session.state,
              params = std::move(request.params), document = std::move(document),
              uri = std::move(uri), folders = std::move(folders), services = session.services,
              handler = row->handler, pending = session.pending->track()] {
    RequestContext context{document, *state, params, *ticket.flag, folders, services.get(), uri};
    if (const auto* raw = std::get_if<RawRequestHandler>(&handler))
      run_raw_job_frame(ticket, out, [&] { return (*raw)(context); });
    else
      run_job_frame(ticket, out, [&] { return std::get<RequestHandler>(handler)(context); });
  };
  if (auto r = session.jobs.send(std::move(job)); !r) return support::fail(std::move(r.error()));
  return {};
}

}  // namespace

void dispatch_request(Session& session, Request request) {
  RequestId id = request.id;
  ReplyTicket ticket{id, session.in_flight->insert(id), session.in_flight};
  support::Result<> routed;
  try {
    routed = route_request(session, std::move(request), ticket);
  } catch (const std::exception& e) {
    // Last resort: a value of a type or range nobody checked must not end
    // the server; the request fails like one with unreadable parameters.
    routed = support::fail(std::string("internal error: ") + e.what());
  }
  if (!routed)
    session.send(
        finish_reply(ticket, make_error(id, error_code::kRequestFailed, routed.error().joined())));
}

support::Result<std::optional<Message>> handle_notification(Session& session,
                                                            const Notification& notification) {
  for (const auto& row : kNotifications)
    if (row.method == notification.method) return row.handler(session, notification.params);
  if (notification.method.starts_with("$/")) return std::optional<Message>();
  return support::fail("unexpected notification");
}

}  // namespace vorel::lsp
