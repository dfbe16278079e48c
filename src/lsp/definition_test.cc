#include "lsp/definition.h"

#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "lsp/document.h"
#include "support/annotated.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using nlohmann::json;
using testing::Annotated;

std::optional<DefinitionLink> definition_at(const Document& doc, uint32_t offset) {
  auto locals = build_locals(doc.tree, doc.text, support::never_cancelled());
  EXPECT_TRUE(locals) << locals.error().joined();
  auto link = find_definition(doc.tree.root(), doc.text, *locals, offset,
                              support::never_cancelled());
  EXPECT_TRUE(link) << link.error().joined();
  return link ? *link : std::nullopt;
}

std::pair<uint32_t, uint32_t> bytes(const support::SourceRange& r) {
  return {r.start_byte, r.end_byte};
}

// ‸ is the cursor. ⟦target¦⟧ is the expected target range, ⟦sel¦⟧ the target
// selection (the target when absent) and ⟦origin¦⟧ the node under the cursor
// (the selection when absent). No ranges: the answer is null.
TEST(Definition, AnswersTheConstructUnderTheCursor) {
  const char* cases[] = {
      // a parameter use links to the parameter name
      "class A { void f(int ⟦target¦x⟧) { return ⟦origin¦‸x⟧; } }",
      // `int x = x;`: the right-hand x is the member, which is not resolved
      "class A { int x; void f() { int x = ‸x; } }",
      // ... and the left-hand x is the declaration itself
      "class A { int x; void f() { ⟦target¦int ⟦sel¦‸x⟧ = x;⟧ } }",
      // `this.x = x;`: the member access bails, the right-hand x is the parameter
      "class A { int x; A(int x) { this.‸x = x; } }",
      "class A { int x; A(int ⟦target¦x⟧) { this.x = ⟦origin¦‸x⟧; } }",
      // a member call on a local bails even though the name is a local too
      "class A { void f(A a, int g) { a.‸g(); } }",
      // a flow-scoped binding after the early return
      "class A { void f(Object o) { if (!(o instanceof String ⟦target¦s⟧)) return; use(⟦origin¦‸s⟧); } }",
      // the for variable in the condition and in the update
      "class A { void f(int n) { for (int ⟦target¦i⟧ = 0; ⟦origin¦‸i⟧ < n; i++) {} } }",
      "class A { void f(int n) { for (int ⟦target¦i⟧ = 0; i < n; ⟦origin¦‸i⟧++) {} } }",
      // a local of a sibling block is not in scope
      "class A { void f() { { int y = 1; } { ‸y++; } } }",
      // keywords answer themselves; `new` answers the whole creation
      "⟦target¦‸class⟧ A {}",
      "class A { Object f() { return ⟦target¦⟦sel¦‸new⟧ A()⟧; } }",
      "class A { void f() { ⟦target¦‸var⟧ list = g(); } }",
      "class A { void f() { ⟦target¦⟦sel¦‸try⟧ {} finally {}⟧ } }",
      // declaration names answer their declaration
      "class A { ⟦target¦void ⟦sel¦‸f⟧() {}⟧ }",
      "⟦target¦class ⟦sel¦‸A⟧ {}⟧",
      "class A { ⟦target¦int ⟦sel¦‸count⟧ = 0;⟧ }",
      "⟦target¦import ⟦sel¦java.util.‸List⟧;⟧",
      // a call without receiver and a field used by its simple name: nothing
      "class A { int n; void f() { ‸g(n); } }",
      "class A { int n; void f() { g(‸n); } }",
      // inferred lambda parameters are their own declarations
      "class A { void f() { run((⟦target¦‸a⟧, b) -> a); } }",
  };
  for (const char* marked : cases) {
    SCOPED_TRACE(marked);
    Annotated src(marked);
    DocumentRef doc = test_document(src.code());
    std::optional<DefinitionLink> got = definition_at(*doc, src.point());
    if (src.ranges().empty()) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    auto span = [&](std::string_view name, std::string_view fallback) {
      for (const auto& r : src.ranges())
        if (r.name == name) return std::pair{r.start, r.end};
      return std::pair{src.range(fallback).start, src.range(fallback).end};
    };
    auto target = span("target", "target");
    auto sel = span("sel", "target");
    bool has_sel = std::any_of(src.ranges().begin(), src.ranges().end(),
                               [](const auto& r) { return r.name == "sel"; });
    auto origin = span("origin", has_sel ? "sel" : "target");
    EXPECT_EQ(bytes(got->target), target);
    EXPECT_EQ(bytes(got->target_selection), sel);
    EXPECT_EQ(bytes(got->origin), origin);
  }
}

struct DefinitionFixture {
  explicit DefinitionFixture(std::string marked, json capabilities,
                             json extra_params = json::object())
      : src(marked),
        doc(test_document(src.code())),
        state(make_server_state(json{{"capabilities", std::move(capabilities)}})) {
    params = {{"textDocument", {{"uri", "file:///A.java"}}},
              {"position", position_json(src.lsp_position(src.point(), state.encoding))}};
    params.update(extra_params);
  }
  static json position_json(const LspPosition& p) {
    return {{"line", p.line}, {"character", p.character}};
  }
  support::Result<json> run() const {
    return handle_definition(RequestContext{
        doc, state, params, support::never_cancelled(), {}, nullptr, "file:///A.java"});
  }
  json range(std::string_view name) const {
    const auto& r = src.range(name);
    return {{"start", position_json(src.lsp_position(r.start, state.encoding))},
            {"end", position_json(src.lsp_position(r.end, state.encoding))}};
  }

  Annotated src;
  DocumentRef doc;
  ServerState state;
  json params;
};

TEST(DefinitionHandler, LinkOrLocationByClientSupport) {
  // Non-ASCII text before the names makes the encodings disagree on columns.
  const char* marked =
      "class A { void f(String ⟦t¦größe⟧) { g(\"😀\", ⟦o¦‸größe⟧); } }";
  for (const char* encoding : {"utf-8", "utf-16", "utf-32"}) {
    SCOPED_TRACE(encoding);
    json general = {{"positionEncodings", {encoding}}};
    DefinitionFixture links(marked, {{"general", general},
                                  {"textDocument", {{"definition", {{"linkSupport", true}}}}}});
    auto got = links.run();
    ASSERT_TRUE(got) << got.error().joined();
    json want = json::array({{{"originSelectionRange", links.range("o")},
                              {"targetUri", "file:///A.java"},
                              {"targetRange", links.range("t")},
                              {"targetSelectionRange", links.range("t")}}});
    EXPECT_EQ(*got, want);

    DefinitionFixture plain(marked, {{"general", general}});
    got = plain.run();
    ASSERT_TRUE(got) << got.error().joined();
    EXPECT_EQ(*got, (json{{"uri", "file:///A.java"}, {"range", plain.range("t")}}));
  }
}

TEST(DefinitionHandler, NullAndFailures) {
  DefinitionFixture member("class A { int n; void f() { g(‸n); } }", json::object());
  auto got = member.run();
  ASSERT_TRUE(got) << got.error().joined();
  EXPECT_TRUE(got->is_null());

  DefinitionFixture past_end("class A {}‸", json::object(),
                          {{"position", {{"line", 7}, {"character", 0}}}});
  got = past_end.run();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().joined(), "should be valid offset");

  DefinitionFixture no_position("class A {}‸", json::object());
  no_position.params.erase("position");
  got = no_position.run();
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().joined(), "missing field `position`");
}

}  // namespace
}  // namespace vorel::lsp
