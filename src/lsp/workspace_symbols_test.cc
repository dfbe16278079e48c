#include "lsp/workspace_symbols.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace vorel::lsp {
namespace {

using nlohmann::json;

IndexedFolder index_of(NameTable names) {
  return {"file:///w", std::make_shared<const WorkspaceIndex>(WorkspaceIndex{std::move(names)})};
}

std::vector<std::string> names(std::vector<WorkspaceSymbol> symbols) {
  std::vector<std::string> out;
  for (auto& s : symbols) out.push_back(s.container + "." + s.name);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(WorkspaceSymbolsTest, CaseInsensitiveSubsequence) {
  struct Case {
    std::string_view query;
    std::string_view name;
    bool matches;
  } cases[] = {
      {"wdg", "Widget", true},
      {"WIDGET", "widget", true},
      {"xw", "Widget", false},
      {"", "Anything", true},
      {"gw", "Widget", false},  // order matters
      {"wdgtt", "Widget", false},
      {"\u00c9t\u00c9", "\u00e9t\u00e9", true},      // from U+00C0 up: Unicode lowering
      {"\u03a3", "\u03c3igma", true},                // Greek capital sigma
      {"i\u0307", "\u0130stanbul", true},            // İ lowers to two characters
      {"\u00d7", "\u00d7", true},                    // no case: equal to itself
      {"\u0130", "i\u0307x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " in " + std::string(c.name));
    EXPECT_EQ(matches_query(fold_query(c.query), c.name), c.matches);
  }
}

TEST(WorkspaceSymbolsTest, SymbolsComeFromJavaSourcesWithAPackage) {
  auto index = index_of({
      {"com.example.Widget", "/w/src/com/example/Widget.java"},
      {"com.example.Gadget", "/w/src/com/example/Gadget.JAVA"},
      {"com.example.Lib", "/w/lib.jar"},           // archive entries are never listed
      {"NoPackage", "/w/NoPackage.java"},          // no container
      {"com.example.Hidden", "/w/src/.java"},      // a hidden name has no extension
      {"a.b.C", "C:\\w\\a b\\C.java"},
  });
  std::vector<IndexedFolder> indexes{index};
  auto all = workspace_symbols(indexes, "", support::never_cancelled());
  EXPECT_EQ(names(all), (std::vector<std::string>{"a.b.C", "com.example.Gadget",
                                                  "com.example.Widget"}));
  auto widget = workspace_symbols(indexes, "wdg", support::never_cancelled());
  ASSERT_EQ(widget.size(), 1u);
  EXPECT_EQ(symbols_json(widget),
            json::array({{{"name", "Widget"},
                          {"kind", 1},
                          {"containerName", "com.example"},
                          {"location", {{"uri", "file:///w/src/com/example/Widget.java"}}}}}));
  auto c = workspace_symbols(indexes, "c", support::never_cancelled());
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].uri, "file:///C:/w/a%20b/C.java");
}

TEST(WorkspaceSymbolsTest, AtMost128SymbolsOverAllFolders) {
  NameTable first, second;
  for (int i = 0; i < 150; ++i) {
    first["p.Type" + std::to_string(i)] = "/a/Type" + std::to_string(i) + ".java";
    second["q.Type" + std::to_string(i)] = "/b/Type" + std::to_string(i) + ".java";
  }
  std::vector<IndexedFolder> indexes{index_of(first), {"file:///none", nullptr},
                                     index_of(second)};
  EXPECT_EQ(workspace_symbols(indexes, "type", support::never_cancelled()).size(), 128u);
  // Matches found in the second folder count too.
  EXPECT_EQ(workspace_symbols(indexes, "type149", support::never_cancelled()).size(), 2u);
}

TEST(WorkspaceSymbolsTest, CancelledSearchDropsItsResults) {
  NameTable names;
  for (int i = 0; i < 300; ++i) names["p.T" + std::to_string(i)] = "/a/T.java";
  std::vector<IndexedFolder> indexes{index_of(names)};
  support::CancelFlag cancel{true};
  EXPECT_TRUE(workspace_symbols(indexes, "", cancel).empty());
}

TEST(WorkspaceSymbolsTest, HandlerReadsTheQuery) {
  auto index = index_of({{"com.example.Widget", "/w/Widget.java"}, {"com.example.Other", "/w/Other.java"}});
  ServerState state;
  support::CancelFlag cancel{false};
  json params{{"query", "WIDGET"}};
  std::vector<IndexedFolder> folders{index};
  RequestContext ctx{nullptr, state, params, cancel, folders};
  auto answer = handle_workspace_symbol(ctx);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->size(), 1u);
  EXPECT_EQ((*answer)[0]["name"], "Widget");
}

}  // namespace
}  // namespace vorel::lsp
