// Feature requests as the server runs them, for handler tests: a client that
// negotiated `encoding` and announced `capabilities`, asking about
// file:///w/A.java (the document given).
#pragma once

#include <nlohmann/json.hpp>

#include "lsp/request.h"
#include "lsp/server_state.h"

namespace vorel::testing {

inline support::Result<nlohmann::json> call_handler(
    lsp::RequestHandler handler, const lsp::DocumentRef& doc, lsp::PositionEncoding encoding,
    nlohmann::json params, nlohmann::json capabilities = nlohmann::json::object()) {
  lsp::ServerState state = lsp::make_server_state({{"capabilities", std::move(capabilities)}});
  state.encoding = encoding;
  params["textDocument"] = {{"uri", "file:///w/A.java"}};
  return handler(
      {doc, state, params, support::never_cancelled(), {}, nullptr, "file:///w/A.java"});
}

}  // namespace vorel::testing
