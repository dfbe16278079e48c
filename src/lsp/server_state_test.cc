#include "lsp/server_state.h"

#include <gtest/gtest.h>

namespace vorel::lsp {
namespace {

using nlohmann::json;

TEST(ServerState, EncodingFromTheFirstListedOnly) {
  struct Case {
    json general;
    PositionEncoding expected;
  } cases[] = {
      {json{{"positionEncodings", {"utf-32"}}}, PositionEncoding::Utf32},
      {json{{"positionEncodings", {"utf-16", "utf-8"}}}, PositionEncoding::Utf16},
      {json{{"positionEncodings", {"utf-8", "utf-16"}}}, PositionEncoding::Utf8},
      {json{{"positionEncodings", json::array()}}, PositionEncoding::Utf16},
      {json::object(), PositionEncoding::Utf16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.general.dump());
    auto state = make_server_state(json{{"capabilities", {{"general", c.general}}}});
    EXPECT_EQ(state.encoding, c.expected);
  }
}

TEST(ServerState, FoldersFromWorkspaceFoldersElseRootUri) {
  auto both = make_server_state(json{{"rootUri", "file:///r"},
                                     {"workspaceFolders", {{{"uri", "file:///w"}, {"name", "w"}}}}});
  ASSERT_EQ(both.initial_folders.size(), 1u);
  EXPECT_EQ(both.initial_folders[0].uri, "file:///w");
  auto root = make_server_state(json{{"rootUri", "file:///r"}, {"workspaceFolders", nullptr}});
  ASSERT_EQ(root.initial_folders.size(), 1u);
  EXPECT_EQ(root.initial_folders[0].name, "root_uri");
  EXPECT_TRUE(make_server_state(json::object()).initial_folders.empty());
}

// Each client capability the server consults, with a client that sets it and
// one that comes close: a flag counts only as boolean true at its full path.
TEST(ServerState, ClientCapabilitiesDecodedOnceFromTheirPaths) {
  using Read = bool (*)(const ClientCapabilities&);
  const json kTrue = {{"dynamicRegistration", true}};
  struct Case {
    const char* name;
    Read read;
    json on;
    json off;
  } cases[] = {
      {"hover markdown", [](const ClientCapabilities& c) { return c.hover_markdown; },
       {{"textDocument", {{"hover", {{"contentFormat", {"markdown", "plaintext"}}}}}}},
       {{"textDocument", {{"hover", {{"contentFormat", {"plaintext", "markdown"}}}}}}}},
      {"inlay hint resolve", [](const ClientCapabilities& c) { return c.inlay_hint_resolve; },
       {{"textDocument", {{"inlayHint", {{"resolveSupport", {{"properties", {"textEdits", "location"}}}}}}}}},
       {{"textDocument", {{"inlayHint", {{"resolveSupport", {{"properties", {"textEdits"}}}}}}}}}},
      {"inlay hint resolve, label location",
       [](const ClientCapabilities& c) { return c.inlay_hint_resolve; },
       {{"textDocument", {{"inlayHint", {{"resolveSupport", {{"properties", {"label.location", "textEdits"}}}}}}}}},
       {{"textDocument", {{"inlayHint", {{"resolveSupport", {{"properties", "textEdits location"}}}}}}}}},
      {"code action edit", [](const ClientCapabilities& c) { return c.code_action_resolve_edit; },
       {{"textDocument", {{"codeAction", {{"resolveSupport", {{"properties", {"edit"}}}}}}}}},
       {{"textDocument", {{"codeAction", {{"resolveSupport", {{"properties", {"command"}}}}}}}}}},
      {"code action data", [](const ClientCapabilities& c) { return c.code_action_data; },
       {{"textDocument", {{"codeAction", {{"dataSupport", true}}}}}},
       {{"textDocument", {{"codeAction", {{"dataSupport", "yes"}}}}}}},
      {"hierarchical symbols", [](const ClientCapabilities& c) { return c.hierarchical_symbols; },
       {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}},
       {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", false}}}}}}},
      {"symbol tags", [](const ClientCapabilities& c) { return c.symbol_tags; },
       {{"textDocument", {{"documentSymbol", {{"tagSupport", {{"valueSet", {1}}}}}}}}},
       {{"textDocument", {{"documentSymbol", {{"tagSupport", nullptr}}}}}}},
      {"diagnostic pull", [](const ClientCapabilities& c) { return c.diagnostic_pull; },
       {{"textDocument", {{"diagnostic", json::object()}}}},
       {{"textDocument", {{"publishDiagnostics", json::object()}}}}},
      {"publish related", [](const ClientCapabilities& c) { return c.publish_diagnostics.related_information; },
       {{"textDocument", {{"publishDiagnostics", {{"relatedInformation", true}}}}}},
       {{"textDocument", {{"diagnostic", {{"relatedInformation", true}}}}}}},
      {"pull code description", [](const ClientCapabilities& c) { return c.pull_diagnostics.code_description; },
       {{"textDocument", {{"diagnostic", {{"codeDescriptionSupport", true}}}}}},
       {{"textDocument", {{"publishDiagnostics", {{"codeDescriptionSupport", true}}}}}}},
      {"pull data", [](const ClientCapabilities& c) { return c.pull_diagnostics.data; },
       {{"textDocument", {{"diagnostic", {{"dataSupport", true}}}}}},
       {{"textDocument", {{"diagnostic", {{"dataSupport", 1}}}}}}},
      {"markup message", [](const ClientCapabilities& c) { return c.diagnostic_markup_message; },
       {{"textDocument", {{"diagnostic", {{"markupMessageSupport", true}}}}}},
       {{"textDocument", {{"publishDiagnostics", {{"markupMessageSupport", true}}}}}}},
      {"publish version", [](const ClientCapabilities& c) { return c.publish_version; },
       {{"textDocument", {{"publishDiagnostics", {{"versionSupport", true}}}}}},
       {{"textDocument", {{"diagnostic", {{"versionSupport", true}}}}}}},
      {"work done progress", [](const ClientCapabilities& c) { return c.work_done_progress; },
       {{"window", {{"workDoneProgress", true}}}}, {{"workDoneProgress", true}}},
      {"document changes", [](const ClientCapabilities& c) { return c.document_changes; },
       {{"workspace", {{"workspaceEdit", {{"documentChanges", true}}}}}},
       {{"workspace", {{"workspaceEdit", true}}}}},
      {"definition link", [](const ClientCapabilities& c) { return c.definition_link; },
       {{"textDocument", {{"definition", {{"linkSupport", true}}}}}},
       {{"textDocument", {{"definition", {{"linkSupport", "yes"}}}}}}},
      {"dynamic hover", [](const ClientCapabilities& c) { return c.dynamic.hover; },
       {{"textDocument", {{"hover", kTrue}}}}, {{"textDocument", {{"definition", kTrue}}}}},
      {"dynamic sync", [](const ClientCapabilities& c) { return c.dynamic.synchronization; },
       {{"textDocument", {{"synchronization", kTrue}}}}, {{"textDocument", kTrue}}},
      {"dynamic workspace symbol", [](const ClientCapabilities& c) { return c.dynamic.workspace_symbol; },
       {{"workspace", {{"symbol", kTrue}}}}, {{"textDocument", {{"symbol", kTrue}}}}},
      {"dynamic semantic tokens", [](const ClientCapabilities& c) { return c.dynamic.semantic_tokens; },
       {{"textDocument", {{"semanticTokens", kTrue}}}}, {{"textDocument", {{"semanticTokens", true}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.read(make_server_state({{"capabilities", c.on}}).client));
    EXPECT_FALSE(c.read(make_server_state({{"capabilities", c.off}}).client));
    EXPECT_FALSE(c.read(read_client_capabilities(json::object())));
  }
  EXPECT_FALSE(make_server_state({{"capabilities", "none"}}).client.diagnostic_pull);
  EXPECT_FALSE(make_server_state(json::array()).client.diagnostic_pull);
}

}  // namespace
}  // namespace vorel::lsp
