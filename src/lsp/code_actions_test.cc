#include "lsp/code_actions.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "lsp/server_diagnostics.h"
#include "support/request.h"
#include "support/rules.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using testing::state_with;
using nlohmann::json;

constexpr std::string_view kUri = "file:///w/A.java";

json code_action_capabilities(bool data_support = true, json properties = {"edit"}) {
  return {{"textDocument",
           {{"codeAction",
             {{"dataSupport", data_support}, {"resolveSupport", {{"properties", properties}}}}},
            {"publishDiagnostics", {{"dataSupport", true}}}}}};
}

// The pushed diagnostics of `doc`, as a client would send them back.
json diagnostics_of(const ServerState& state, const Document& doc) {
  return support::expect(
      document_diagnostics(state, kUri, doc, Delivery::Push, support::never_cancelled()),
      "diagnostics");
}

support::Result<json> list_actions(const ServerState& state, DocumentRef doc, json context) {
  json params{{"textDocument", {{"uri", kUri}}},
              {"range", {{"start", {{"line", 0}, {"character", 0}}},
                         {"end", {{"line", 0}, {"character", 0}}}}},
              {"context", std::move(context)}};
  support::CancelFlag cancel{false};
  return handle_code_action({std::move(doc), state, params, cancel, {}, nullptr, kUri});
}

std::vector<std::string> titles(const json& actions) {
  std::vector<std::string> out;
  for (const json& a : actions) out.push_back(a["title"]);
  return out;
}

support::Result<json> resolve(const ServerState& state, DocumentRef doc, const json& action) {
  support::CancelFlag cancel{false};
  return handle_code_action_resolve({std::move(doc), state, action, cancel});
}

// The text edits of a resolved action, in either form.
json edits_of(const json& action) {
  const json& edit = action.at("edit");
  if (edit.contains("documentChanges")) return edit["documentChanges"][0]["edits"];
  return edit["changes"][std::string(kUri)];
}

// Applies the edits of a resolved action the way a client does: every range
// refers to the unchanged document.
std::string apply(const Document& doc, const json& action, PositionEncoding encoding) {
  std::vector<support::FixEdit> edits;
  for (const json& e : edits_of(action)) {
    LspRange range{{e["range"]["start"]["line"], e["range"]["start"]["character"]},
                   {e["range"]["end"]["line"], e["range"]["end"]["character"]}};
    auto span = lsp_range_to_span(encoding, range, doc.lines);
    EXPECT_TRUE(span);
    if (span) edits.push_back({e["newText"], span->start_offset, span->end_offset});
  }
  std::sort(edits.begin(), edits.end(),
            [](const auto& a, const auto& b) { return a.start > b.start; });
  std::string text = doc.text;
  for (const auto& e : edits) text.replace(e.start, e.end - e.start, e.text);
  return text;
}

// Rule names of what `vorel check` would report on `text`.
std::vector<std::string> rules_in(std::string_view text) {
  support::Parser parser;
  auto tree = *parser.parse(text);
  auto findings = *support::evaluate(tree, text, support::never_cancelled(), {});
  std::vector<std::string> out;
  for (const auto& f : findings) out.push_back(support::rule_at(f.rule).name);
  return out;
}

json action_of_kind(std::string_view kind, int32_t version = 3) {
  return {{"title", "t"}, {"kind", kind}, {"data", {{"uri", kUri}, {"version", version}}}};
}

// A quick fix action as listed for the first diagnostic of `doc`.
json quick_fix_action(const ServerState& state, DocumentRef doc) {
  json diagnostics = diagnostics_of(state, *doc);
  auto actions = list_actions(state, doc, {{"diagnostics", diagnostics}, {"only", {"quickfix"}}});
  EXPECT_TRUE(actions && !actions->empty());
  return (*actions)[0];
}

TEST(CodeActionsTest, NothingWithoutDataAndEditResolveSupport) {
  auto doc = test_document("class A {}", 3);
  struct Case {
    const char* what;
    json capabilities;
    std::size_t count;
  } cases[] = {
      {"no capabilities", json::object(), 0},
      {"no data support", code_action_capabilities(false), 0},
      {"resolves other properties", code_action_capabilities(true, {"command"}), 0},
      {"resolves edit", code_action_capabilities(true, {"command", "edit"}), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto actions = list_actions(state_with(c.capabilities), doc, json::object());
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->size(), c.count);
  }
}

TEST(CodeActionsTest, OnlyFiltersTheKinds) {
  ServerState state = state_with(code_action_capabilities());
  auto doc = test_document("class A { long a = 1l; }", 3);
  json diagnostics = diagnostics_of(state, *doc);
  using Titles = std::vector<std::string>;
  std::string fix = "lowercase-long-literal: Replace with uppercase L suffix to improve legibility";
  struct Case {
    json only;
    Titles expected;
  } cases[] = {
      {nullptr, {fix, "Organize Imports", "Fix all"}},
      {json::array(), {}},
      {{"quickfix"}, {fix}},
      {{"source"}, {"Organize Imports", "Fix all"}},
      {{"source.organizeImports"}, {"Organize Imports"}},
      {{"source.fixAll"}, {"Fix all"}},
      {{"source.fixAll", "quickfix"}, {fix, "Fix all"}},
      {{"refactor"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.only.dump());
    json context{{"diagnostics", diagnostics}};
    if (!c.only.is_null()) context["only"] = c.only;
    auto actions = list_actions(state, doc, context);
    ASSERT_TRUE(actions) << actions.error().joined();
    EXPECT_EQ(titles(*actions), c.expected);
  }
}

TEST(CodeActionsTest, ListedActionsCarryTheirDocumentAndVersion) {
  ServerState state = state_with(code_action_capabilities());
  auto doc = test_document("class A { long a = 1l; }", 12);
  json diagnostic = diagnostics_of(state, *doc)[0];
  auto actions = list_actions(state, doc, {{"diagnostics", {diagnostic}}});
  ASSERT_TRUE(actions);
  json data{{"uri", kUri}, {"version", 12}};
  EXPECT_EQ(*actions,
            json::array({{{"title", "lowercase-long-literal: " + diagnostic["data"]["fix"].get<std::string>()},
                          {"kind", "quickfix"},
                          {"diagnostics", {diagnostic}},
                          {"isPreferred", true},
                          {"data", data}},
                         {{"title", "Organize Imports"}, {"kind", "source.organizeImports"}, {"data", data}},
                         {{"title", "Fix all"}, {"kind", "source.fixAll"}, {"data", data}}}));
}

TEST(CodeActionsTest, QuickFixTitlesAndPayloads) {
  ServerState state = state_with(code_action_capabilities());
  auto doc = test_document("class A {}", 3);
  json range{{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 1}}}};
  struct Case {
    json diagnostic;
    std::vector<std::string> titles;
  } cases[] = {
      {{{"range", range}, {"message", "m"}, {"data", {{"fix", "x"}}}}, {"x"}},
      {{{"range", range}, {"message", "m"}, {"code", "rule"}, {"data", {{"fix", "x"}}}},
       {"rule: x"}},
      {{{"range", range}, {"message", "m"}, {"code", 42}, {"data", {{"fix", "x"}, {"more", 1}}}},
       {"42: x"}},
      {{{"range", range}, {"message", "m"}, {"data", {"in an array"}}}, {"in an array"}},
      {{{"range", range}, {"message", "no data"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.diagnostic.dump());
    auto actions = list_actions(state, doc, {{"diagnostics", {c.diagnostic}}, {"only", {"quickfix"}}});
    ASSERT_TRUE(actions) << actions.error().joined();
    EXPECT_EQ(titles(*actions), c.titles);
  }
}

TEST(CodeActionsTest, MalformedFixPayloadFailsTheRequest) {
  ServerState state = state_with(code_action_capabilities());
  auto doc = test_document("class A {}", 3);
  struct Case {
    json data;
    std::string error;
  } cases[] = {
      {json::object(), "missing field `fix`"},
      {{{"fix", 3}}, "invalid type: integer `3`, expected a string"},
      {"text", "invalid type: string \"text\", expected struct DiagnosticData"},
      {{"a", "b"}, "invalid length 2, expected struct DiagnosticData with 1 element"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data.dump());
    json good{{"message", "ok"}, {"data", {{"fix", "x"}}}};
    json bad{{"message", "bad"}, {"data", c.data}};
    auto actions = list_actions(state, doc, {{"diagnostics", {good, bad}}});
    ASSERT_FALSE(actions);
    EXPECT_EQ(actions.error().joined(), c.error);
  }
}

TEST(CodeActionsTest, ResolveQuickFixInBothEditForms) {
  std::string text = "class A {\n  void f() {\n    try {} catch (Exception e) {}\n  }\n}\n";
  auto doc = test_document(text, 3);
  for (bool document_changes : {false, true}) {
    SCOPED_TRACE(document_changes);
    json caps = code_action_capabilities();
    caps["workspace"] = {{"workspaceEdit", {{"documentChanges", document_changes}}}};
    ServerState state = state_with(caps);
    json action = quick_fix_action(state, doc);
    EXPECT_EQ(action["diagnostics"][0]["code"], "swallowed-exception");
    auto resolved = resolve(state, doc, action);
    ASSERT_TRUE(resolved) << resolved.error().joined();
    json edit = {{"range", {{"start", {{"line", 2}, {"character", 28}}},
                            {"end", {{"line", 2}, {"character", 29}}}}},
                 {"newText", "_"}};
    json expected = action;
    if (document_changes)
      expected["edit"] = {{"documentChanges",
                           {{{"textDocument", {{"uri", kUri}, {"version", 3}}},
                             {"edits", {edit}}}}}};
    else
      expected["edit"] = {{"changes", {{kUri, {edit}}}}};
    EXPECT_EQ(*resolved, expected);
    EXPECT_EQ(rules_in(apply(*doc, *resolved, state.encoding)), std::vector<std::string>{});
  }
}

TEST(CodeActionsTest, ResolveQuickFixOfEveryFixKind) {
  ServerState state = state_with(code_action_capabilities());
  struct Case {
    std::string text;
    std::string fixed;
  } cases[] = {
      {"class A { long a = 1l; }", "class A { long a = 1L; }"},
      {"class A { String s = \"\\010\"; }", "class A { String s = \"\\b\"; }"},
      {"class A { String s = \"a\tb\"; }", "class A { String s = \"a\\tb\"; }"},
      {"import a.\n  B;\nclass A {}", "import a.   B;\nclass A {}"},
      {"import b.B;\nimport a.A;\nclass A {}", "import a.A;\nimport b.B;\nclass A {}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = test_document(c.text, 3);
    auto resolved = resolve(state, doc, quick_fix_action(state, doc));
    ASSERT_TRUE(resolved) << resolved.error().joined();
    EXPECT_EQ(apply(*doc, *resolved, state.encoding), c.fixed);
  }
}

TEST(CodeActionsTest, ResolveQuickFixOfARuleWithoutFixLeavesTheAction) {
  ServerState state = state_with(code_action_capabilities());
  auto doc = test_document("class a {}", 3);
  json action = action_of_kind("quickfix");
  action["diagnostics"] = {{{"range", {{"start", {{"line", 0}, {"character", 6}}},
                                       {"end", {{"line", 0}, {"character", 7}}}}},
                            {"code", "lowercase-class"}}};
  auto resolved = resolve(state, doc, action);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(*resolved, action);
}

TEST(CodeActionsTest, ResolveOrganizeImports) {
  ServerState state = state_with(code_action_capabilities());
  json action = action_of_kind("source.organizeImports");
  auto single = test_document("import a.A;\nclass A {}", 3);
  auto unchanged = resolve(state, single, action);
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(*unchanged, action);

  auto unsorted =
      test_document("import c.C;\n// about a\nimport a.A;\nimport b.B;\n\nclass A {}\n", 3);
  auto resolved = resolve(state, unsorted, action);
  ASSERT_TRUE(resolved) << resolved.error().joined();
  EXPECT_EQ(edits_of(*resolved).size(), 1u);
  EXPECT_EQ(apply(*unsorted, *resolved, state.encoding),
            "// about a\nimport a.A;\nimport b.B;\nimport c.C;\n\nclass A {}\n");
}

TEST(CodeActionsTest, ResolveFixAllAsSeparateEdits) {
  ServerState state = state_with(code_action_capabilities());
  auto doc = test_document("class A {\n  long a = 1l;\n  long b = 2l;\n  class b {}\n}\n", 3);
  auto resolved = resolve(state, doc, action_of_kind("source.fixAll"));
  ASSERT_TRUE(resolved) << resolved.error().joined();
  json edits = edits_of(*resolved);
  ASSERT_EQ(edits.size(), 2u);
  // Descending positions, each against the unchanged document.
  EXPECT_EQ(edits[0]["range"]["start"], json({{"line", 2}, {"character", 11}}));
  EXPECT_EQ(edits[1]["range"]["start"], json({{"line", 1}, {"character", 11}}));
  std::string fixed = apply(*doc, *resolved, state.encoding);
  EXPECT_EQ(fixed, "class A {\n  long a = 1L;\n  long b = 2L;\n  class b {}\n}\n");
  EXPECT_EQ(rules_in(fixed), std::vector<std::string>{"lowercase-class"});
}

TEST(CodeActionsTest, ResolveFixAllWithOverlapsReplacesTheWholeDocument) {
  ServerState state = state_with(code_action_capabilities());
  // The wrapped import is also out of order: its unwrap edit and the block
  // edit overlap. The comment above the first import must survive, and stays
  // above the block.
  std::string text =
      "package p;\n\n// keep me\nimport c.\n    C;\nimport a.A;\n\nclass A { long x = 1l; }\n";
  auto doc = test_document(text, 3);
  auto resolved = resolve(state, doc, action_of_kind("source.fixAll"));
  ASSERT_TRUE(resolved) << resolved.error().joined();
  json edits = edits_of(*resolved);
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0]["range"], json({{"start", {{"line", 0}, {"character", 0}}},
                                     {"end", {{"line", 8}, {"character", 0}}}}));
  std::string fixed = apply(*doc, *resolved, state.encoding);
  EXPECT_EQ(fixed,
            "package p;\n\n// keep me\nimport a.A;\nimport c.     C;\n\nclass A { long x = 1L; }\n");
  EXPECT_EQ(rules_in(fixed), std::vector<std::string>{});
}

TEST(CodeActionsTest, ResolveFixAllWithNothingToFix) {
  ServerState state = state_with(code_action_capabilities());
  json action = action_of_kind("source.fixAll");
  for (std::string text : {"class A {}", "class a {}"}) {
    auto resolved = resolve(state, test_document(text, 3), action);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, action);
  }
}

TEST(CodeActionsTest, ResolveFailures) {
  ServerState state = state_with(code_action_capabilities());
  auto doc = test_document("class A {\n  long a = 1l;\n}\n", 3);
  json range{{"start", {{"line", 1}, {"character", 11}}}, {"end", {{"line", 1}, {"character", 13}}}};
  auto quick = [&](json diagnostics) {
    json a = action_of_kind("quickfix");
    if (!diagnostics.is_null()) a["diagnostics"] = std::move(diagnostics);
    return a;
  };
  json no_data = action_of_kind("source.fixAll");
  no_data.erase("data");
  json no_kind = action_of_kind("x");
  no_kind.erase("kind");
  struct Case {
    const char* what;
    json action;
    std::string error;
  } cases[] = {
      {"no data", no_data, "data should be preserved"},
      {"no kind", no_kind, "invalid or missing kind"},
      {"unknown kind", action_of_kind("refactor"), "invalid or missing kind"},
      {"no diagnostics", quick(nullptr), "missing diagnostics"},
      {"empty diagnostics", quick(json::array()), "missing diagnostics"},
      {"range past the text",
       quick({{{"range", {{"start", {{"line", 9}, {"character", 0}}},
                          {"end", {{"line", 9}, {"character", 1}}}}},
               {"code", "lowercase-long-literal"}}}),
       "valid range"},
      {"no range", quick({{{"code", "lowercase-long-literal"}}}), "valid range"},
      {"no code", quick({{{"range", range}}}), "invalid or missing code"},
      {"numeric code", quick({{{"range", range}, {"code", 30}}}), "invalid or missing code"},
      {"unknown code", quick({{{"range", range}, {"code", "no-such-rule"}}}), "invalid code"},
      {"reversed range",
       quick({{{"range", {{"start", range["end"]}, {"end", range["start"]}}},
               {"code", "lowercase-long-literal"}}}),
       "valid range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto resolved = resolve(state, doc, c.action);
    ASSERT_FALSE(resolved);
    EXPECT_EQ(resolved.error().joined(), c.error);
  }
}

}  // namespace
}  // namespace vorel::lsp
