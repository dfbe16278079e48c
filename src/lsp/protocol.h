// The LSP shapes the server core reads: document sync params, cancellation
// and the text document of a request. Readers fail with the JSON reader's
// kind of message ("missing field `uri`", "invalid type: ..."). The one place
// where protocol camelCase names are spelled. Pure; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/line_table.h"
#include "lsp/message.h"
#include "support/result.h"

namespace vorel::lsp {

struct TextDocumentItem {
  std::string uri;
  std::string language_id;
  int32_t version = 0;
  std::string text;
};

struct ContentChange {
  /// None: the text replaces the whole document.
  std::optional<LspRange> range;
  std::string text;
};

struct DidChangeParams {
  std::string uri;
  int32_t version = 0;
  std::vector<ContentChange> changes;
};

support::Result<TextDocumentItem> read_did_open(const nlohmann::json& params);
support::Result<DidChangeParams> read_did_change(const nlohmann::json& params);
/// The `textDocument.uri` of didClose and of every document request.
support::Result<std::string> read_text_document_uri(const nlohmann::json& params);
/// The `id` of `$/cancelRequest`.
support::Result<RequestId> read_cancel_id(const nlohmann::json& params);

/// What a resolve item's `data` names: the document and the version the item
/// was computed for.
struct ResolveData {
  std::string uri;
  int32_t version = 0;
};
/// "data should be preserved" when the item has no `data`.
support::Result<ResolveData> read_resolve_data(const nlohmann::json& item);

support::Result<LspPosition> read_position(const nlohmann::json& value);
support::Result<LspRange> read_range(const nlohmann::json& value);
nlohmann::json write_position(const LspPosition& position);
nlohmann::json write_range(const LspRange& range);

}  // namespace vorel::lsp
