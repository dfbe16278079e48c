#include "lsp/capabilities.h"

#include <initializer_list>
#include <string>

namespace vorel::lsp {

using nlohmann::json;

namespace {

json java_selector() { return json::array({{{"language", "java"}}}); }

// How a row's registerOptions derive from its static value.
enum class Options { Selector, Static, Empty, SyncSelector };

struct Registration {
  std::string_view method;
  std::string_view id;
};

struct CapabilityRow {
  std::string_view key;
  /// The client's dynamicRegistration flag for the row.
  bool DynamicRegistration::*flag;
  std::initializer_list<Registration> registrations;
  Options options;
  /// The value announced in the `initialize` result when the row is static.
  json (*static_value)();
};

json no_options() { return json::object(); }

const CapabilityRow kCapabilities[] = {
    {"textDocumentSync",
     &DynamicRegistration::synchronization,
     {{"textDocument/didOpen", "textDocument/didOpen"},
      {"textDocument/didChange", "textDocument/didChange"},
      {"textDocument/didClose", "textDocument/didClose"}},
     Options::SyncSelector,
     []() -> json { return {{"openClose", true}, {"change", 2}}; }},
    {"codeActionProvider",
     &DynamicRegistration::code_action,
     {{"textDocument/codeAction", "textDocument/codeAction"}},
     Options::Selector,
     []() -> json {
       return {{"codeActionKinds", {"quickfix", "source.fixAll", "source.organizeImports"}},
               {"resolveProvider", true}};
     }},
    {"definitionProvider",
     &DynamicRegistration::definition,
     {{"textDocument/definition", "textDocument/definition"}},
     Options::Selector,
     no_options},
    {"diagnosticProvider",
     &DynamicRegistration::diagnostic,
     {{"textDocument/diagnostic", "textDocument/diagnostic"}},
     Options::Static,
     []() -> json {
       return {{"id", "textDocument/diagnostic"},  {"documentSelector", java_selector()},
               {"identifier", "vorel"},            {"interFileDependencies", false},
               {"workspaceDiagnostics", false}};
     }},
    {"documentHighlightProvider",
     &DynamicRegistration::document_highlight,
     {{"textDocument/documentHighlight", "textDocument/documentHighlight"}},
     Options::Selector,
     no_options},
    {"documentSymbolProvider",
     &DynamicRegistration::document_symbol,
     {{"textDocument/documentSymbol", "textDocument/documentSymbol"}},
     Options::Empty,
     no_options},
    {"foldingRangeProvider",
     &DynamicRegistration::folding_range,
     {{"textDocument/foldingRange", "textDocument/foldingRange"}},
     Options::Static,
     []() -> json {
       return {{"id", "textDocument/foldingRange"}, {"documentSelector", java_selector()}};
     }},
    {"hoverProvider",
     &DynamicRegistration::hover,
     {{"textDocument/hover", "textDocument/hover"}},
     Options::Selector,
     no_options},
    {"inlayHintProvider",
     &DynamicRegistration::inlay_hint,
     {{"textDocument/inlayHint", "textDocument/inlayHint"}},
     Options::Static,
     []() -> json {
       return {{"id", "textDocument/inlayHint"},
               {"documentSelector", java_selector()},
               {"resolveProvider", true}};
     }},
    {"selectionRangeProvider",
     &DynamicRegistration::selection_range,
     {{"textDocument/selectionRange", "textDocument/selectionRange"}},
     Options::Static,
     []() -> json {
       return {{"id", "textDocument/selectionRange"}, {"documentSelector", java_selector()}};
     }},
    {"semanticTokensProvider",
     &DynamicRegistration::semantic_tokens,
     {{"textDocument/semanticTokens", "textDocument/semanticTokens/full"}},
     Options::Static,
     []() -> json {
       json types = json::array(), modifiers = json::array();
       for (auto t : kTokenTypes) types.push_back(t);
       for (auto m : kTokenModifiers) modifiers.push_back(m);
       return {{"id", "textDocument/semanticTokens/full"},
               {"documentSelector", java_selector()},
               {"legend", {{"tokenTypes", types}, {"tokenModifiers", modifiers}}},
               {"range", true},
               {"full", {{"delta", true}}}};
     }},
    {"workspaceSymbolProvider",
     &DynamicRegistration::workspace_symbol,
     {{"workspace/symbol", "workspace/symbol"}},
     Options::Static,
     []() -> json { return {{"resolveProvider", false}}; }},
};

json register_options(const CapabilityRow& row, std::string_view method) {
  switch (row.options) {
    case Options::Selector: {
      json options = row.static_value();
      options["documentSelector"] = java_selector();
      return options;
    }
    case Options::SyncSelector: {
      json options = {{"documentSelector", java_selector()}};
      if (method == "textDocument/didChange") options["syncKind"] = 2;
      return options;
    }
    case Options::Static:
      return row.static_value();
    case Options::Empty:
      return json::object();
  }
  return json::object();
}

}  // namespace

Capabilities build_capabilities(const ServerState& state) {
  Capabilities out;
  out.announced = {{"positionEncoding", wire_name(state.encoding)}};
  for (const auto& row : kCapabilities) {
    if (!(state.client.dynamic.*row.flag)) {
      out.announced[std::string(row.key)] = row.static_value();
      continue;
    }
    for (const auto& r : row.registrations)
      out.registrations.push_back(
          {{"id", r.id}, {"method", r.method}, {"registerOptions", register_options(row, r.method)}});
  }
  out.announced["workspace"] = {
      {"workspaceFolders", {{"supported", true}, {"changeNotifications", true}}}};
  return out;
}

}  // namespace vorel::lsp
