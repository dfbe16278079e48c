#include "lsp/capabilities.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/dispatch.h"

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

// Whether request `method` is served under the registration of `registered`:
// the method itself or one below it (semanticTokens/full), or the resolve
// request of a row that announces a resolve provider.
bool covers(std::string_view registered, const json& options, std::string_view method) {
  if (method == registered) return true;
  if (method.starts_with(std::string(registered) + "/")) return true;
  std::string_view resolved = "/resolve";
  if (!method.ends_with(resolved) || !options.value("resolveProvider", false)) return false;
  std::string_view feature = method.substr(0, method.size() - resolved.size());
  return registered.ends_with("/" + std::string(feature));
}

// A request the dispatcher serves without a capability row is one no client
// is told about; a row without a request answers "unhandled request".
TEST(Capabilities, EveryRequestRowHasACapabilityRowAndTheReverse) {
  json dynamic = {{"dynamicRegistration", true}};
  json client = {{"textDocument", json::object()}, {"workspace", {{"symbol", dynamic}}}};
  for (auto key : {"synchronization", "codeAction", "definition", "diagnostic",
                   "documentHighlight", "documentSymbol", "foldingRange", "hover", "inlayHint",
                   "selectionRange", "semanticTokens"})
    client["textDocument"][key] = dynamic;
  auto caps = build_capabilities(make_server_state({{"capabilities", client}}));
  // Every row went to the registrations, so the loops below see them all.
  EXPECT_EQ(caps.announced.size(), 2u) << caps.announced.dump();

  for (const RequestRow& row : request_table()) {
    int rows = 0;
    for (const json& r : caps.registrations)
      if (covers(r["method"].get<std::string>(), r["registerOptions"], row.method)) ++rows;
    EXPECT_EQ(rows, 1) << row.method;
  }
  for (const json& r : caps.registrations) {
    std::string method = r["method"];
    if (method.starts_with("textDocument/did")) continue;  // notifications
    int requests = 0;
    for (const RequestRow& row : request_table())
      if (covers(method, r["registerOptions"], row.method)) ++requests;
    EXPECT_GE(requests, 1) << method;
    if (r["registerOptions"].value("resolveProvider", false)) {
      std::string resolve = method.substr(method.rfind('/') + 1) + "/resolve";
      bool served = false;
      for (const RequestRow& row : request_table())
        served = served || (row.method == resolve && row.route == Route::Resolve);
      EXPECT_TRUE(served) << resolve;
    }
  }
}

}  // namespace
}  // namespace vorel::lsp
