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

struct WorkspaceFolder {
  std::string uri;
  std::string name;
};
/// A workspace folder record {uri, name} as the handshake and folder changes
/// carry it; none when either member is missing or not a string.
std::optional<WorkspaceFolder> read_workspace_folder(const nlohmann::json& value);

/// What a resolve item's `data` names: the document and the version the item
/// was computed for.
struct ResolveData {
  std::string uri;
  int32_t version = 0;
};
/// "data should be preserved" when the item has no `data`.
support::Result<ResolveData> read_resolve_data(const nlohmann::json& item);

/// Which of the client's dynamicRegistration flags are set, one per row of
/// the capability table.
struct DynamicRegistration {
  bool synchronization = false;
  bool code_action = false;
  bool definition = false;
  bool diagnostic = false;
  bool document_highlight = false;
  bool document_symbol = false;
  bool folding_range = false;
  bool hover = false;
  bool inlay_hint = false;
  bool selection_range = false;
  bool semantic_tokens = false;
  bool workspace_symbol = false;
};

/// The flags of one diagnostic-delivery capability set
/// (`publishDiagnostics` or `diagnostic`).
struct DiagnosticClientFlags {
  bool related_information = false;
  bool code_description = false;
  bool data = false;
};

/// The client capabilities the server consults, decoded once at the
/// handshake. A flag is set only when its value is boolean true; anything
/// absent or of another type leaves the default.
struct ClientCapabilities {
  /// The first entry of `general.positionEncodings` when it is a string.
  std::optional<std::string> first_position_encoding;
  /// `hover.contentFormat` lists "markdown" first.
  bool hover_markdown = false;
  /// `inlayHint.resolveSupport.properties` lists "textEdits" and a location.
  bool inlay_hint_resolve = false;
  /// `codeAction.resolveSupport.properties` lists "edit".
  bool code_action_resolve_edit = false;
  bool code_action_data = false;
  bool hierarchical_symbols = false;
  /// `documentSymbol.tagSupport` is present and not null.
  bool symbol_tags = false;
  /// `textDocument.diagnostic` is present: the client pulls diagnostics.
  bool diagnostic_pull = false;
  DiagnosticClientFlags publish_diagnostics;
  DiagnosticClientFlags pull_diagnostics;
  bool diagnostic_markup_message = false;
  bool publish_version = false;
  bool work_done_progress = false;
  bool document_changes = false;
  bool definition_link = false;
  DynamicRegistration dynamic;
};

/// Decodes the `capabilities` member of the `initialize` params; never fails.
ClientCapabilities read_client_capabilities(const nlohmann::json& capabilities);

support::Result<LspPosition> read_position(const nlohmann::json& value);
/// The `position` of a request's params; "missing field `position`" when
/// there is none.
support::Result<LspPosition> read_position_params(const nlohmann::json& params);
/// The `range` of a request's params; "missing field `range`" when there is
/// none.
support::Result<LspRange> read_range_params(const nlohmann::json& params);
support::Result<LspRange> read_range(const nlohmann::json& value);
nlohmann::json write_position(const LspPosition& position);
nlohmann::json write_range(const LspRange& range);

}  // namespace vorel::lsp
