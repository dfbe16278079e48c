#include "lsp/capabilities.h"

#include <gtest/gtest.h>

namespace vorel::lsp {
namespace {

using nlohmann::json;

const json kJava = json::array({{{"language", "java"}}});

TEST(Capabilities, StaticWhenNothingIsDynamic) {
  auto caps = build_capabilities(make_server_state({{"capabilities", json::object()}}));
  EXPECT_TRUE(caps.registrations.empty());
  const json& a = caps.announced;
  EXPECT_EQ(a["positionEncoding"], "utf-16");
  EXPECT_EQ(a["textDocumentSync"], json({{"openClose", true}, {"change", 2}}));
  EXPECT_EQ(a["foldingRangeProvider"],
            json({{"id", "textDocument/foldingRange"}, {"documentSelector", kJava}}));
  EXPECT_EQ(a["hoverProvider"], json::object());
  EXPECT_EQ(a["workspaceSymbolProvider"], json({{"resolveProvider", false}}));
  EXPECT_EQ(a["semanticTokensProvider"]["legend"]["tokenTypes"][10], "typeParameter");
  EXPECT_EQ(a["workspace"]["workspaceFolders"],
            json({{"supported", true}, {"changeNotifications", true}}));
  EXPECT_EQ(a.size(), 14u);  // 12 features, the encoding and workspace
}

TEST(Capabilities, DynamicRowsAreRegisteredInTableOrder) {
  json client = {
      {"general", {{"positionEncodings", {"utf-8", "utf-16"}}}},
      {"textDocument",
       {{"synchronization", {{"dynamicRegistration", true}}},
        {"hover", {{"dynamicRegistration", true}}},
        {"documentSymbol", {{"dynamicRegistration", true}}},
        {"semanticTokens", {{"dynamicRegistration", true}}},
        {"definition", {{"dynamicRegistration", false}}}}},
      {"workspace", {{"symbol", {{"dynamicRegistration", true}}}}},
  };
  auto caps = build_capabilities(make_server_state({{"capabilities", client}}));
  EXPECT_EQ(caps.announced["positionEncoding"], "utf-8");
  for (auto key : {"textDocumentSync", "hoverProvider", "documentSymbolProvider",
                   "semanticTokensProvider", "workspaceSymbolProvider"})
    EXPECT_FALSE(caps.announced.contains(key)) << key;
  EXPECT_TRUE(caps.announced.contains("definitionProvider"));

  std::vector<std::string> ids;
  for (const auto& r : caps.registrations) ids.push_back(r["id"]);
  EXPECT_EQ(ids, (std::vector<std::string>{"textDocument/didOpen", "textDocument/didChange",
                                           "textDocument/didClose", "textDocument/documentSymbol",
                                           "textDocument/hover", "textDocument/semanticTokens/full",
                                           "workspace/symbol"}));
  EXPECT_EQ(caps.registrations[1]["registerOptions"],
            json({{"documentSelector", kJava}, {"syncKind", 2}}));
  EXPECT_EQ(caps.registrations[3]["registerOptions"], json::object());
  EXPECT_EQ(caps.registrations[4],
            json({{"id", "textDocument/hover"},
                  {"method", "textDocument/hover"},
                  {"registerOptions", {{"documentSelector", kJava}}}}));
  EXPECT_EQ(caps.registrations[5]["method"], "textDocument/semanticTokens");
  EXPECT_EQ(caps.registrations[6]["registerOptions"], json({{"resolveProvider", false}}));
}

}  // namespace
}  // namespace vorel::lsp
