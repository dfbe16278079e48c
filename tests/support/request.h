// Feature requests as the server runs them, for handler tests: a client that
// negotiated `encoding` and announced `capabilities`, asking about
// file:///w/A.java (the document given).
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/request.h"
#include "lsp/server_state.h"

namespace vorel::testing {

/// The server's state after an initialize that announced `capabilities`, and
/// the client's name when given.
inline lsp::ServerState state_with(nlohmann::json capabilities,
                                   std::optional<std::string> client = std::nullopt) {
  nlohmann::json params{{"capabilities", std::move(capabilities)}};
  if (client) params["clientInfo"] = {{"name", *client}};
  return lsp::make_server_state(std::move(params));
}

/// A handler's answer written as text, read back as a value for comparing.
inline support::Result<nlohmann::json> as_json(support::Result<lsp::RawJson> answer) {
  if (!answer) return tl::make_unexpected(std::move(answer.error()));
  auto value = nlohmann::json::parse(answer->text, nullptr, false);
  if (value.is_discarded()) return support::fail("answer should be JSON: " + answer->text);
  return value;
}

inline support::Result<nlohmann::json> call_handler(
    lsp::RequestHandler handler, const lsp::DocumentRef& doc, lsp::PositionEncoding encoding,
    nlohmann::json params, nlohmann::json capabilities = nlohmann::json::object()) {
  lsp::ServerState state = state_with(std::move(capabilities));
  state.encoding = encoding;
  params["textDocument"] = {{"uri", "file:///w/A.java"}};
  return handler(
      {doc, state, params, support::never_cancelled(), {}, nullptr, "file:///w/A.java"});
}

inline support::Result<nlohmann::json> call_handler(
    lsp::RawRequestHandler handler, const lsp::DocumentRef& doc, lsp::PositionEncoding encoding,
    nlohmann::json params, nlohmann::json capabilities = nlohmann::json::object()) {
  lsp::ServerState state = state_with(std::move(capabilities));
  state.encoding = encoding;
  params["textDocument"] = {{"uri", "file:///w/A.java"}};
  return as_json(
      handler({doc, state, params, support::never_cancelled(), {}, nullptr, "file:///w/A.java"}));
}

}  // namespace vorel::testing
