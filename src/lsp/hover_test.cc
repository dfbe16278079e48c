#include "lsp/hover.h"

#include <gtest/gtest.h>

#include "support/annotated.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using nlohmann::json;

support::Result<std::optional<Hover>> hover_of(const Document& doc, uint32_t offset) {
  support::Tree tree = doc.tree.copy();
  return hover_at(doc, tree, offset, support::never_cancelled());
}

// A hover in one line: the language section's summary, or "type name: role" for a local.
std::string describe(const HoverContent& content) {
  if (const auto* spec = std::get_if<SpecHover>(&content)) return std::string(spec->summary);
  const auto& ref = std::get<ReferenceHover>(content);
  return ref.type + " " + ref.name + ": " + std::string(ref.role);
}

struct HoverCase {
  const char* code;  // ‸ is the cursor, ⟦ ⟧ the expected hover range
  const char* expected;  // describe() of the answer; "" for null
};

void check(const HoverCase& c) {
  SCOPED_TRACE(c.code);
  testing::Annotated src(c.code);
  auto doc = test_document(src.code());
  auto got = hover_of(*doc, src.point());
  ASSERT_TRUE(got) << got.error().message();
  if (std::string_view(c.expected).empty()) {
    EXPECT_FALSE(*got) << describe((*got)->content);
    return;
  }
  ASSERT_TRUE(*got);
  EXPECT_EQ(describe((*got)->content), c.expected);
  ASSERT_EQ(src.ranges().size(), 1u);
  EXPECT_EQ((*got)->range.start_byte, src.ranges()[0].start);
  EXPECT_EQ((*got)->range.end_byte, src.ranges()[0].end);
}

TEST(Hover, KeywordsAndTypes) {
  const HoverCase cases[] = {
      {"class A { ⟦in‸t⟧ x; }", "integer type"},
      {"class A { ⟦‸int⟧ x; }", "integer type"},
      {"class A { ⟦in‸t⟧[] x; }", "integer type"},
      {"class A { ⟦sh‸ort⟧ x; }", "short type"},   // not "reserved keyword"
      {"class A { ⟦by‸te⟧ x; }", "byte type"},
      {"class A { ⟦ch‸ar⟧ x; }", "char type"},
      {"class A { ⟦lo‸ng⟧ x; }", "long integer type"},
      {"class A { ⟦fl‸oat⟧ x; }", "single-precision floating-point type"},
      {"class A { ⟦dou‸ble⟧ x; }", "double-precision floating-point type"},
      {"class A { ⟦bool‸ean⟧ x; }", "boolean field"},
      {"class A { void f() { ⟦bool‸ean⟧ x; } }", "boolean type"},
      {"class A { ⟦bool‸ean⟧ f() { return true; } }", "boolean type"},
      {"⟦cl‸ass⟧ A { }", "reserved keyword"},
      {"public ⟦st‸atic⟧ class A { }", "reserved keyword"},
      {"class A { ⟦vo‸id⟧ f() { } }", "reserved keyword"},
      {"class A { A() { ⟦th‸is⟧(1); } }", "reserved keyword"},
      {"class A { void f() { ⟦su‸per⟧.f(); } }", "reserved keyword"},
      {"class A { Object f() { return ⟦n‸ew⟧ A(); } }", "reserved keyword"},
      {"class A { void f() { ⟦v‸ar⟧ x = 1; } }", "contextual keyword"},
      {"⟦rec‸ord⟧ R(int x) { }", "contextual keyword"},
      {"⟦se‸aled⟧ interface I permits A { }", "contextual keyword"},
      {"sealed interface I ⟦per‸mits⟧ A { }", "contextual keyword"},
      {"⟦non-se‸aled⟧ class A implements I { }", "contextual keyword"},
      {"class A { int f(int k) { return switch (k) { default -> { ⟦yi‸eld⟧ 1; } }; } }",
       "contextual keyword"},
      {"class A { int f(Object o) { return switch (o) { case String s ⟦wh‸en⟧ s.isEmpty() -> 1;"
       " default -> 0; }; } }",
       "contextual keyword"},
      {"⟦mod‸ule⟧ m { requires java.base; }", "contextual keyword"},
      {"module m { ⟦req‸uires⟧ transitive java.base; }", "contextual keyword"},
      {"module m { requires ⟦trans‸itive⟧ java.base; }", "contextual keyword"},
      {"module m { ⟦exp‸orts⟧ a to b; }", "contextual keyword"},
      {"module m { exports a ⟦t‸o⟧ b; }", "contextual keyword"},
      {"module m { ⟦us‸es⟧ S; provides S with T; }", "contextual keyword"},
      {"module m { provides S ⟦wi‸th⟧ T; }", "contextual keyword"},
      {"⟦op‸en⟧ module m { opens p; }", "contextual keyword"},
      {"open module m { ⟦op‸ens⟧ p; }", "contextual keyword"},
      {"⟦abs‸tract⟧ class A { }", "abstract class modifier"},
      {"abstract class A { ⟦abs‸tract⟧ void f(); }", "abstract method modifier"},
      {"⟦abs‸tract⟧ interface I { }", "abstract interface modifier"},
      {"class A { void f() { ⟦ass‸ert⟧ x; } }", "assert statement"},
  };
  for (const HoverCase& c : cases) check(c);
}

TEST(Hover, StatementFormsTheMostSpecificPatternWins) {
  const HoverCase cases[] = {
      {"class A { void f() { if (o ⟦instance‸of⟧ String) {} } }", "type comparison operator"},
      {"class A { void f() { if (o ⟦instance‸of⟧ String s) {} } }", "pattern match operator"},
      {"class A { void f() { if (o ⟦instance‸of⟧ P(int x, int y)) {} } }",
       "pattern match operator"},
      {"class A { void f() { while (true) { ⟦bre‸ak⟧; } } }", "break statement"},
      {"class A { void f() { l: while (true) { ⟦bre‸ak⟧ l; } } }", "break statement"},
      {"class A { void f() { ⟦t‸ry⟧ { } catch (E e) { } } }", "try-catch statement"},
      {"class A { void f() { ⟦t‸ry⟧ { } finally { } } }", "try-finally statement"},
      {"class A { void f() { ⟦t‸ry⟧ { } catch (E e) { } finally { } } }",
       "try-catch-finally statement"},
      {"class A { void f() { ⟦t‸ry⟧ { } catch (E e) { } catch (F e) { } finally { } } }",
       "try-catch-finally statement"},
      {"class A { void f() { ⟦t‸ry⟧ (var r = open()) { } } }", "try-with-resources statement"},
      {"class A { void f() { ⟦t‸ry⟧ (var r = open()) { } finally { } } }",
       "extended try-with-resources statement"},
      {"class A { void f() { ⟦t‸ry⟧ (var r = open()) { } catch (E e) { } } }",
       "extended try-with-resources statement"},
      {"class A { void f() { ⟦t‸ry⟧ (var r = open()) { } catch (E e) { } finally { } } }",
       "extended try-with-resources statement"},
  };
  for (const HoverCase& c : cases) check(c);

  // The two labelled and plain breaks differ in their descriptions only.
  auto doc = test_document("class A { void f() { l: while (true) { break l; } } }");
  auto got = hover_of(*doc, static_cast<uint32_t>(doc->text.find("break")));
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(std::get<SpecHover>((**got).content).description,
            "Breaks to target: it is a `goto`.");
}

TEST(Hover, LocalsShowTypeNameAndRole) {
  const HoverCase cases[] = {
      {"class A { int f(int count) { return ⟦cou‸nt⟧ + 1; } }", "int count: parameter"},
      {"class A { int f(int ⟦cou‸nt⟧) { return count; } }", "int count: parameter"},
      {"class A { void f(String... ⟦ar‸gs⟧) { } }", "String args: parameter"},
      {"class A { Object f() { return x -> ⟦‸x⟧ + 1; } }", "var x: parameter"},
      {"class A { Object f() { return (int a, int b) -> ⟦‸b⟧; } }", "int b: parameter"},
      {"class A { void f() { var y = 1; g(⟦‸y⟧); } }", "var y: variable"},
      {"class A { void f() { java.util.List<String> ys = g(); h(⟦y‸s⟧); } }",
       "java.util.List<String> ys: variable"},
      {"class A { void f() { for (int i = 0; ⟦‸i⟧ < 3; i++) { } } }", "int i: variable"},
      {"class A { void f(java.util.List<String> xs) { for (String x : xs) g(⟦‸x⟧); } }",
       "String x: variable"},
      {"class A { void f() { try { } catch (java.io.IOException e) { g(⟦‸e⟧); } } }",
       "java.io.IOException e: parameter"},
      {"class A { void f(Object o) { if (!(o instanceof String s)) return; g(⟦‸s⟧); } }",
       "String s: variable"},
      {"record R(int x) { int twice() { return ⟦‸x⟧ * 2; } }", "int x: property"},
      {"class A { <T> T f(⟦‸T⟧ t) { return t; } }", "var T: typeParameter"},
  };
  for (const HoverCase& c : cases) check(c);
}

TEST(Hover, NamesThatAreNoLocalHere) {
  const HoverCase cases[] = {
      // The local's scope starts after its statement: the right `x` is the field.
      {"class A { int x; void f() { int x = ‸x; } }", ""},
      // A member access wins over the parameter of the same name.
      {"class A { int count; A(int count) { this.cou‸nt = count; } }", ""},
      {"class A { void f(int n) { obj.‸n(); } }", ""},
      // Declared in a sibling block.
      {"class A { void f() { { int k = 1; } { g(‸k); } } }", ""},
  };
  for (const HoverCase& c : cases) check(c);
}

TEST(Hover, ReferenceTextsByteForByte) {
  ReferenceHover count{"int", "count", "parameter"};
  EXPECT_EQ(render_hover(count, MarkupKind::Markdown), "```java\nint count\n```\n---\n`parameter`\n");
  EXPECT_EQ(render_hover(count, MarkupKind::PlainText), "int count\n---\nparameter\n");
}

TEST(Hover, NothingOnMembersSpacesAndOperators) {
  const HoverCase cases[] = {
      {"class A { int count; int f() { return this.cou‸nt; } }", ""},
      {"class A { int f() { return obj.fi‸eld; } }", ""},
      {"class A { int f() { return obj.ca‸ll(); } }", ""},
      {"class A { int count; int f() { return cou‸nt; } }", ""},
      {"class A { int f() { return call‸(); } }", ""},
      {"class A { int f() { return 1 ‸+ 2; } }", ""},
      {"class A {  ‸  int x; }", ""},
  };
  for (const HoverCase& c : cases) check(c);
}

TEST(Hover, SpecTextsByteForByte) {
  SpecHover int_hover{"int", "integer type",
                      "32-bit signed integer: -2,147,483,648 .. 2,147,483,647.", "4.2.1", "4"};
  EXPECT_EQ(render_hover(int_hover, MarkupKind::Markdown),
            "```java\nint\n```\n---\n`integer type`\n\n"
            "32-bit signed integer: -2,147,483,648 .. 2,147,483,647.\n\n"
            "[JLS §4.2.1](https://docs.oracle.com/javase/specs/jls/se26/html/jls-4.html#jls-4.2.1)\n");
  EXPECT_EQ(render_hover(int_hover, MarkupKind::PlainText),
            "int\n---\ninteger type\n\n"
            "32-bit signed integer: -2,147,483,648 .. 2,147,483,647.\n\n"
            "JLS §4.2.1: https://docs.oracle.com/javase/specs/jls/se26/html/jls-4.html#jls-4.2.1\n");
  EXPECT_EQ(jls_link("14", "14.20.3.2"),
            "https://docs.oracle.com/javase/specs/jls/se26/html/jls-14.html#jls-14.20.3.2");
}

TEST(Hover, QueryTextsReachTheHoverUnchanged) {
  // The query's strings go through its own escaping: the char description
  // keeps its backslashes, the boolean one its back-quotes.
  struct {
    const char* code;
    const char* description;
    const char* reference;
    const char* chapter;
  } cases[] = {
      {"class A { ch‸ar c; }", "16-bit unsigned integer: 0 .. 65,535 (\\u0000-\\uFFFF).",
       "4.2.1", "4"},
      {"class A { boo‸lean b; }",
       "Boolean type: `true` or `false`. Probably uses a byte of space here.", "4.2.5", "4"},
      {"‸class A { }", "You can't name a variable with this word.", "3.9", "3"},
      {"class A { void f() { t‸ry (var r = open()) { } catch (E e) { } finally { } } }",
       "Try statement with automatic resource closure, `catch` blocks for resource exception "
       "handling, and a `finally` block that is always executed.",
       "14.20.3.2", "14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    testing::Annotated src(c.code);
    auto doc = test_document(src.code());
    auto got = hover_of(*doc, src.point());
    ASSERT_TRUE(got && *got);
    const auto& spec = std::get<SpecHover>((**got).content);
    EXPECT_EQ(spec.description, c.description);
    EXPECT_EQ(spec.reference, c.reference);
    EXPECT_EQ(spec.chapter, c.chapter);
  }
}

TEST(Hover, MarkupFromTheFirstContentFormat) {
  struct {
    json format;
    MarkupKind kind;
  } cases[] = {
      {json{"markdown", "plaintext"}, MarkupKind::Markdown},
      {json{"plaintext", "markdown"}, MarkupKind::PlainText},
      {json::array(), MarkupKind::PlainText},
      {json("markdown"), MarkupKind::PlainText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format.dump());
    json caps = {{"textDocument", {{"hover", {{"contentFormat", c.format}}}}}};
    EXPECT_EQ(hover_markup(make_server_state(json{{"capabilities", caps}})), c.kind);
  }
  EXPECT_EQ(hover_markup(make_server_state(json::object())), MarkupKind::PlainText);
}

struct HoverFixture {
  DocumentRef doc;
  ServerState state;
  support::CancelFlag cancel{false};

  HoverFixture(std::string text, json capabilities)
      : doc(test_document(std::move(text))),
        state(make_server_state(json{{"capabilities", std::move(capabilities)}})) {}

  support::Result<json> hover(uint32_t line, uint32_t character) {
    json params = {{"textDocument", {{"uri", "file:///A.java"}}},
                   {"position", {{"line", line}, {"character", character}}}};
    return handle_hover({doc, state, params, cancel});
  }
};

TEST(HoverHandler, MarkdownHoverWithTheKeywordRange) {
  json caps = {{"general", {{"positionEncodings", {"utf-8"}}}},
               {"textDocument", {{"hover", {{"contentFormat", {"markdown"}}}}}}};
  HoverFixture f("class A {\n  // é\n  int x;\n}\n", caps);
  auto got = f.hover(2, 3);
  ASSERT_TRUE(got) << got.error().message();
  json expected = {
      {"contents",
       {{"kind", "markdown"},
        {"value",
         "```java\nint\n```\n---\n`integer type`\n\n"
         "32-bit signed integer: -2,147,483,648 .. 2,147,483,647.\n\n"
         "[JLS §4.2.1](https://docs.oracle.com/javase/specs/jls/se26/html/jls-4.html#jls-4.2.1)\n"}}},
      {"range", {{"start", {{"line", 2}, {"character", 2}}}, {"end", {{"line", 2}, {"character", 5}}}}}};
  EXPECT_EQ(*got, expected);
}

TEST(HoverHandler, PositionsInTheNegotiatedEncoding) {
  // "é" is two bytes and one UTF-16 unit: `int` starts at byte 16, character 15.
  std::string code = "class A { /*é*/int x; }";
  for (auto [encoding, start] : {std::pair{"utf-8", 16u}, {"utf-16", 15u}}) {
    SCOPED_TRACE(encoding);
    HoverFixture f(code, json{{"general", {{"positionEncodings", {encoding}}}}});
    auto got = f.hover(0, start + 1);
    ASSERT_TRUE(got) << got.error().message();
    ASSERT_TRUE(got->is_object());
    EXPECT_EQ((*got)["contents"]["kind"], "plaintext");
    EXPECT_EQ((*got)["range"]["start"]["character"], start);
    EXPECT_EQ((*got)["range"]["end"]["character"], start + 3);
  }
}

TEST(HoverHandler, NullAndFailures) {
  HoverFixture f("class A {\n  int x;\n}\n// \u00E9\n", json::object());
  auto blank = f.hover(1, 0);
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->is_null());
  auto past = f.hover(9, 0);
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "should be valid offset");
  auto overflow = f.hover(3, UINT32_MAX);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error().message(), "should decode");
}

}  // namespace
}  // namespace vorel::lsp
