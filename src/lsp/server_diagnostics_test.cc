#include "lsp/server_diagnostics.h"

#include <gtest/gtest.h>

#include "support/doc_url.h"
#include "support/request.h"
#include "support/rules.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using testing::state_with;
using nlohmann::json;

// Initialize params with `capabilities` and, when given, a client name.
const json kAllFlags = {{"relatedInformation", true},
                        {"codeDescriptionSupport", true},
                        {"dataSupport", true}};

std::string describe(const DiagnosticCapabilities& c) {
  return std::string(c.related_information ? "related " : "") +
         (c.code_description ? "description " : "") + (c.data ? "data " : "") +
         (c.markup_message ? "markup" : "");
}

TEST(ServerDiagnosticsTest, CapabilitySetDependsOnDeliveryAndClientName) {
  json under_publish{{"textDocument", {{"publishDiagnostics", kAllFlags}}}};
  json under_pull{{"textDocument",
                   {{"diagnostic", {{"markupMessageSupport", true}}},
                    {"publishDiagnostics", kAllFlags}}}};
  json pull_flags = kAllFlags;
  pull_flags["markupMessageSupport"] = true;
  json only_pull{{"textDocument", {{"diagnostic", pull_flags}}}};
  struct Case {
    const char* what;
    json capabilities;
    std::optional<std::string> client;
    Delivery delivery;
    std::string expected;
  } cases[] = {
      {"push reads publishDiagnostics", under_publish, std::nullopt, Delivery::Push,
       "related description data "},
      {"push never uses markup", only_pull, std::nullopt, Delivery::Push, ""},
      {"VS Code pulls with publishDiagnostics flags", under_pull, "Visual Studio Code",
       Delivery::Pull, "related description data markup"},
      {"other clients pull with diagnostic flags", under_pull, "Visual Studio Code - Insiders",
       Delivery::Pull, "markup"},
      {"no client info", under_pull, std::nullopt, Delivery::Pull, "markup"},
      {"pull flags of another client", only_pull, "Neovim", Delivery::Pull,
       "related description data markup"},
      {"VS Code still reads markup from diagnostic", only_pull, "Visual Studio Code",
       Delivery::Pull, "markup"},
      {"a flag that is not true", json{{"textDocument", {{"publishDiagnostics",
                                                           {{"dataSupport", "yes"}}}}}},
       std::nullopt, Delivery::Push, ""},
      {"no textDocument", json::object(), std::nullopt, Delivery::Push, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(describe(diagnostic_capabilities(state_with(c.capabilities, c.client), c.delivery)),
              c.expected);
  }
}

TEST(ServerDiagnosticsTest, LowercaseLongLiteralMapsFieldByField) {
  auto doc = test_document("class A {\n  long x = 10l;\n}\n");
  ServerState state = state_with({{"textDocument", {{"publishDiagnostics", kAllFlags}}}});
  auto list = push_diagnostics(state, *doc, "file:///w/A.java", PushCause::Opened);
  ASSERT_TRUE(list) << list.error().joined();
  json range = {{"start", {{"line", 1}, {"character", 11}}},
                {"end", {{"line", 1}, {"character", 14}}}};
  std::string help = "Replace with uppercase L suffix to improve legibility";
  json expected = json::array({{
      {"range", range},
      {"severity", 4},
      {"code", "lowercase-long-literal"},
      {"codeDescription",
       {{"href", std::string(support::kDocumentationBaseUrl) + "lowercase-long-literal"}}},
      {"source", "vorel"},
      {"message", "Lowercase long integer literal: `10l`"},
      {"relatedInformation",
       json::array({{{"location", {{"uri", "file:///w/A.java"}, {"range", range}}},
                     {"message", help}}})},
      {"data", {{"fix", help}}},
  }});
  EXPECT_EQ(*list, expected);

  // Without capabilities: only the plain fields.
  auto plain = document_diagnostics(state_with(json::object()), "file:///w/A.java", *doc,
                                    Delivery::Push, support::never_cancelled());
  ASSERT_TRUE(plain);
  EXPECT_EQ(*plain, json::array({{{"range", range},
                                  {"severity", 4},
                                  {"code", "lowercase-long-literal"},
                                  {"source", "vorel"},
                                  {"message", "Lowercase long integer literal: `10l`"}}}));
}

TEST(ServerDiagnosticsTest, MultipleDeclarationRelatedInformationInOrder) {
  auto doc = test_document("class A { void f() { int a, b; } }");
  ServerState state = state_with({{"textDocument", {{"publishDiagnostics", kAllFlags}}}});
  auto list = document_diagnostics(state, "file:///A.java", *doc, Delivery::Push,
                                   support::never_cancelled());
  ASSERT_TRUE(list) << list.error().joined();
  ASSERT_EQ(list->size(), 1u);
  const json& d = (*list)[0];
  EXPECT_EQ(d["code"], "multiple-declaration");
  EXPECT_EQ(d["severity"], 3);
  EXPECT_FALSE(d.contains("data"));  // the rule has no fix
  json messages = json::array();
  json starts = json::array();
  for (const json& r : d["relatedInformation"]) {
    messages.push_back(r["message"]);
    starts.push_back(r["location"]["range"]["start"]["character"]);
    EXPECT_EQ(r["location"]["uri"], "file:///A.java");
  }
  EXPECT_EQ(messages, json::array({"First variable", "Additional variable",
                                   "Move `b` to separate declaration"}));
  EXPECT_EQ(starts, json::array({25, 28, 28}));
}

TEST(ServerDiagnosticsTest, PullMessageIsMarkdownForMarkupClients) {
  auto doc = test_document("class A { long x = 1l; }");
  ServerState state = state_with({{"textDocument", {{"diagnostic", {{"markupMessageSupport", true}}}}}});
  json params{{"textDocument", {{"uri", "file:///A.java"}}}};
  support::CancelFlag cancel{false};
  auto report =
      handle_document_diagnostic({doc, state, params, cancel, {}, nullptr, "file:///A.java"});
  ASSERT_TRUE(report) << report.error().joined();
  EXPECT_EQ((*report)["kind"], "full");
  EXPECT_FALSE(report->contains("resultId"));
  ASSERT_EQ((*report)["items"].size(), 1u);
  EXPECT_EQ((*report)["items"][0]["message"],
            json({{"kind", "markdown"}, {"value", "Lowercase long integer literal: `1l`"}}));
}

TEST(ServerDiagnosticsTest, RangesFollowTheNegotiatedEncoding) {
  // "é" is two UTF-8 bytes and one UTF-16 unit; "𝄞" four bytes, two units.
  std::string text = "class A { String s = \"\u00e9\U0001D11E\"; long x = 1l; }";
  auto doc = test_document(text);
  for (auto [encoding, start] : {std::pair{PositionEncoding::Utf8, 40u},
                                 {PositionEncoding::Utf16, 37u},
                                 {PositionEncoding::Utf32, 36u}}) {
    ServerState state = state_with(json::object());
    state.encoding = encoding;
    auto list = document_diagnostics(state, "file:///A.java", *doc, Delivery::Push,
                                     support::never_cancelled());
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ((*list)[0]["range"]["start"]["character"], start) << wire_name(encoding);
  }
}

TEST(ServerDiagnosticsTest, DocumentPathFeedsTheFileNameRule) {
  auto doc = test_document("class Bar {}");
  ServerState state = state_with(json::object());
  auto names = [&](std::string_view uri) {
    auto list = document_diagnostics(state, uri, *doc, Delivery::Push, support::never_cancelled());
    std::vector<std::string> out;
    for (const json& d : *list) out.push_back(d["code"]);
    return out;
  };
  EXPECT_EQ(names("file:///src/Foo.java"), std::vector<std::string>{"wrong-filename"});
  EXPECT_EQ(names("file:///src/Bar.java"), std::vector<std::string>{});
  EXPECT_EQ(names("file:///src/%46oo.java"), std::vector<std::string>{"wrong-filename"});
  EXPECT_EQ(names("untitled:Foo.java"), std::vector<std::string>{});
}

}  // namespace
}  // namespace vorel::lsp
