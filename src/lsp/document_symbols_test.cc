#include "lsp/document_symbols.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/annotated.h"
#include "support/request.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using testing::state_with;
using nlohmann::json;
using testing::Annotated;
using testing::MarkedSpan;

// The handler as dispatch calls it, with the URI it read from the params.
support::Result<json> symbols_request(const DocumentRef& doc, const ServerState& state,
                                      const json& params) {
  return testing::as_json(
      handle_document_symbols({doc, state, params, support::never_cancelled(), {}, nullptr,
                               params["textDocument"]["uri"].get_ref<const std::string&>()}));
}

const char* kind_name(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Class: return "Class";
    case SymbolKind::Method: return "Method";
    case SymbolKind::Property: return "Property";
    case SymbolKind::Field: return "Field";
    case SymbolKind::Constructor: return "Constructor";
    case SymbolKind::Enum: return "Enum";
    case SymbolKind::Interface: return "Interface";
    case SymbolKind::Function: return "Function";
    case SymbolKind::Constant: return "Constant";
    case SymbolKind::Object: return "Object";
    case SymbolKind::EnumMember: return "EnumMember";
    case SymbolKind::Struct: return "Struct";
  }
  return "?";
}

// One line per symbol, children indented: "Kind name : detail !deprecated".
void draw(const DocumentOutline& o, uint32_t index, int depth, std::string& out) {
  const SymbolRecord& r = o.records[index];
  out += std::string(depth * 2, ' ') + kind_name(r.kind) + " " + r.name;
  if (r.detail) out += " : " + *r.detail;
  if (r.deprecated) out += " !deprecated";
  out += "\n";
  for (uint32_t child : r.children) draw(o, child, depth + 1, out);
}

std::string outline_text(const std::string& code) {
  auto doc = test_document(code);
  auto outline = document_symbols(*doc, support::never_cancelled());
  EXPECT_TRUE(outline.has_value());
  if (!outline) return "";
  std::string out;
  for (uint32_t root : outline->roots) draw(*outline, root, 0, out);
  return out;
}

TEST(DocumentSymbols, NamesKindsDetailsAndNesting) {
  struct Case {
    const char* code;
    const char* outline;
  };
  const Case cases[] = {
      {"class Foo { int a; Foo(int a, String b) {} void f() {} static void g() {} }",
       "Class Foo\n  Field a : int\n  Constructor Foo(int,String)\n  Method f() : void\n"
       "  Function g() : void\n"},
      // Constants need both static and final; the rest are fields.
      {"class C { static final int MAX = 1; final int x = 0; static int y; int z; "
       "private static final String S = \"\"; }",
       "Class C\n  Constant MAX : int\n  Field x : int\n  Field y : int\n  Field z : int\n"
       "  Constant S : String\n"},
      {"class M { public static void main(String[] args) {} public int size() { return 0; } }",
       "Class M\n  Function main(String[]) : void\n  Method size() : int\n"},
      {"class S { void f(int a, String[] b, long c[], Object... d) {} }",
       "Class S\n  Method f(int,String[],long[],Object...) : void\n"},
      // A receiver parameter is not part of the signature.
      {"class R { void f(R this, java.util.Map<String, Integer> m, int[]... v) {} }",
       "Class R\n  Method f(java.util.Map<String, Integer>,int[]...) : void\n"},
      // Comments and annotated parameters do not cut the list short.
      {"class K { K(/* a */ @A(1) final int x /* b */, // c\n int y) {} }",
       "Class K\n  Constructor K(int,int)\n"},
      // A lambda's typed parameters in the body are not the signature; a
      // marker on a parameter does not mark its method.
      {"class L { @Deprecated L(int a) { run((String s, int... t) -> s); } "
       "void m(@Deprecated long x) { } }",
       "Class L\n  Constructor L(int) !deprecated\n  Method m(long) : void\n"},
      {"class Box<T extends Number> {}", "Class Box : <T extends Number>\n"},
      {"interface I<T> { int K = 1; void run(); }",
       "Interface I : <T>\n  Constant K : int\n  Method run() : void\n"},
      {"record Point(int x, int y) { Point { } }",
       "Struct Point\n  Constructor Point\n"},
      {"enum E { A, B { void f() {} }; }",
       "Enum E\n  EnumMember A\n  EnumMember B\n    Method f() : void\n"},
      {"@interface Ann { String value() default \"\"; int N = 2; }",
       "Interface Ann\n  Property value : String\n  Constant N : int\n"},
      {"class A { void m() { Runnable r = new Runnable() { public void run() {} }; } }",
       "Class A\n  Method m() : void\n    Object Runnable\n      Method run() : void\n"},
      // Only a plain marker counts: not a qualified name, not with arguments.
      {"class D { @Deprecated void a() {} @java.lang.Deprecated void b() {} "
       "@Deprecated(since = \"9\") void c() {} @Override @Deprecated public void d() {} "
       "@Deprecated int e; @Deprecated static final int F = 1; "
       "@SuppressWarnings(\"x\") @Deprecated void g() {} public @Deprecated void h() {} }",
       "Class D\n  Method a() : void !deprecated\n  Method b() : void\n  Method c() : void\n"
       "  Method d() : void !deprecated\n  Field e : int !deprecated\n"
       "  Constant F : int !deprecated\n  Method g() : void !deprecated\n"
       "  Method h() : void !deprecated\n"},
      {"@Deprecated class Old {} @Deprecated interface J {} @Deprecated enum F { @Deprecated X }",
       "Class Old !deprecated\nInterface J !deprecated\nEnum F !deprecated\n"
       "  EnumMember X !deprecated\n"},
      // Each declarator of a field is its own symbol; the second nests in the
      // first because their declarations are the same node.
      {"class P { int a, b; }", "Class P\n  Field a : int\n    Field b : int\n"},
      {"class O { class In { void f() {} } }", "Class O\n  Class In\n    Method f() : void\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(outline_text(c.code), c.outline);
  }
}

TEST(DocumentSymbols, RangesAreDeclarationsAndSelectionsAreNames) {
  // Each symbol draws its whole declaration and, inside it, its name.
  const char* const cases[] = {
      "⟦class ⟦Foo⟧ {\n  ⟦private int ⟦x⟧;⟧\n  ⟦⟦Foo⟧(int a) { }⟧\n}⟧",
      "⟦@Deprecated\nenum ⟦E⟧ { ⟦⟦A⟧(1)⟧, ⟦⟦B⟧ { }⟧ }⟧",
      "class A { ⟦void ⟦f⟧() { Object o = ⟦new ⟦Object⟧() { }⟧; }⟧ }",
  };
  for (const char* marked : cases) {
    SCOPED_TRACE(marked);
    Annotated src(marked);
    auto doc = test_document(src.code());
    auto outline = document_symbols(*doc, support::never_cancelled());
    ASSERT_TRUE(outline.has_value());
    std::vector<MarkedSpan> spans;
    for (const SymbolRecord& r : outline->records) {
      spans.push_back({r.range.start_byte, r.range.end_byte, ""});
      spans.push_back({r.selection.start_byte, r.selection.end_byte, ""});
    }
    // The anonymous-class case has an enclosing class that is not marked.
    if (std::string_view(marked).starts_with("class A")) spans.erase(spans.begin(), spans.begin() + 2);
    EXPECT_EQ(testing::render(src.code(), spans), marked);
  }
}

json range_json(const LspRange& r) {
  return {{"start", {{"line", r.start.line}, {"character", r.start.character}}},
          {"end", {{"line", r.end.line}, {"character", r.end.character}}}};
}

const json kHierarchical = {
    {"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}};

TEST(DocumentSymbols, HierarchicalResultInEveryEncoding) {
  // Non-ASCII text before the names moves their characters differently per encoding.
  Annotated src("⟦class ⟦Ä⟧ {\n  /* 😀 */ ⟦@Deprecated String ⟦s⟧ = \"é\";⟧\n}⟧");
  auto doc = test_document(src.code());
  json params = {{"textDocument", {{"uri", "file:///w/A.java"}}}};
  for (PositionEncoding encoding :
       {PositionEncoding::Utf8, PositionEncoding::Utf16, PositionEncoding::Utf32}) {
    SCOPED_TRACE(std::string(wire_name(encoding)));
    ServerState state = state_with(kHierarchical);
    state.encoding = encoding;
    auto ranges = src.lsp_ranges(encoding);
    auto got = symbols_request(doc, state, params);
    ASSERT_TRUE(got.has_value());
    json field = {{"name", "s"},
                  {"kind", 8},
                  {"detail", "String"},
                  {"tags", {1}},
                  {"range", range_json(ranges[2])},
                  {"selectionRange", range_json(ranges[3])}};
    json expected = json::array({{{"name", "Ä"},
                                  {"kind", 5},
                                  {"range", range_json(ranges[0])},
                                  {"selectionRange", range_json(ranges[1])},
                                  {"children", {field}}}});
    EXPECT_EQ(*got, expected);
  }
}

TEST(DocumentSymbols, FlatResultWithContainerNamesAndTags) {
  const std::string code =
      "class A {\n  @Deprecated void m() {\n    new Runnable() { public void run() {} };\n"
      "  }\n}\n";
  auto doc = test_document(code);
  json params = {{"textDocument", {{"uri", "file:///w/A.java"}}}};
  struct Case {
    json capabilities;
    bool tags;
  };
  const Case cases[] = {
      {json::object(), false},
      {{{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", false}}}}}},
       false},
      {{{"textDocument", {{"documentSymbol", {{"tagSupport", {{"valueSet", {1}}}}}}}}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capabilities.dump());
    ServerState state = state_with(c.capabilities);
    auto got = symbols_request(doc, state, params);
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), 4u);
    std::vector<std::string> names, containers;
    for (const json& s : *got) {
      names.push_back(s["name"]);
      containers.push_back(s.value("containerName", "-"));
      EXPECT_EQ(s["location"]["uri"], "file:///w/A.java");
      EXPECT_FALSE(s.contains("deprecated"));
      EXPECT_FALSE(s.contains("selectionRange"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "m()", "Runnable", "run()"}));
    EXPECT_EQ(containers, (std::vector<std::string>{"-", "A", "m()", "Runnable"}));
    EXPECT_EQ((*got)[1].contains("tags"), c.tags);
    EXPECT_FALSE((*got)[0].contains("tags"));
    // The flat location is the whole declaration, not the name.
    EXPECT_EQ((*got)[2]["location"]["range"],
              range_json({{2, 4}, {2, 43}}));
  }
}

// The query cursor keeps a bounded number of partial matches; a repetition
// over a thousand parameters is one of them, so the signature stays whole.
TEST(DocumentSymbols, AThousandParametersKeepTheWholeSignature) {
  constexpr int kParameters = 1000;
  std::string code = "class T {\n  void m(";
  std::string signature = "m(";
  for (int i = 0; i < kParameters; ++i) {
    code += (i > 0 ? ", int p" : "int p") + std::to_string(i);
    signature += i > 0 ? ",int" : "int";
  }
  code += ") {}\n}\n";
  EXPECT_EQ(outline_text(code), "Class T\n  Method " + signature + ") : void\n");
}

TEST(DocumentSymbols, EmptyDocumentIsAnEmptyArray) {
  auto doc = test_document("");
  json params = {{"textDocument", {{"uri", "file:///w/E.java"}}}};
  for (const json& caps : {json::object(), kHierarchical}) {
    ServerState state = state_with(caps);
    auto got = symbols_request(doc, state, params);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, json::array());
  }
}

TEST(DocumentSymbols, InvalidUtf8InADetailFailsTheRequest) {
  // A comment inside the type carries a stray byte into the detail text,
  // which JSON could not carry.
  auto doc = test_document("class A { java.util.List</* \xFF */ String> x; }");
  auto outline = document_symbols(*doc, support::never_cancelled());
  ASSERT_FALSE(outline.has_value());
  EXPECT_EQ(outline.error().message(), "invalid utf-8");
}

}  // namespace
}  // namespace vorel::lsp

namespace vorel::lsp {
namespace {

// Fault: both result forms were built by recursion over the children, once
// per level of nesting, on the workers' 2 MiB stacks.
TEST(DocumentSymbols, DeepOutlinesConvertWithoutRecursion) {
  const uint32_t depth = 200'000;
  auto doc = test_document("");
  DocumentOutline outline;
  for (uint32_t i = 0; i < depth; ++i) {
    outline.records.push_back(SymbolRecord{"s" + std::to_string(i)});
    if (i > 0) outline.records[i - 1].children.push_back(i);
  }
  outline.roots = {0};
  const json uri = "file:///w/D.java";

  auto tree_text = outline_text(outline, *doc, state_with(kHierarchical), uri);
  ASSERT_TRUE(tree_text.has_value());
  // Both answers are checked in their text: reading 200,000 symbols back
  // costs far more than the conversion under test.
  auto count = [](const std::string& text, std::string_view needle) {
    uint32_t n = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(tree_text->text, "\"children\":["), depth - 1);
  EXPECT_EQ(count(tree_text->text, "\"name\":"), depth);

  auto flat_text = outline_text(outline, *doc, state_with(json::object()), uri);
  ASSERT_TRUE(flat_text.has_value());
  const std::string& flat = flat_text->text;
  EXPECT_EQ(count(flat, "\"name\":"), depth);
  EXPECT_EQ(count(flat, "\"containerName\":"), depth - 1);
  const std::string last_container = "\"containerName\":\"s" + std::to_string(depth - 2) + "\"";
  EXPECT_EQ(flat.rfind("\"containerName\":"), flat.rfind(last_container));

  // A child listed before its parent cannot come from the query; refusing it
  // keeps a damaged outline from looping.
  outline.records.back().children.push_back(0);
  for (const json& caps : {json::object(), kHierarchical}) {
    auto looped = outline_text(outline, *doc, state_with(caps), uri);
    ASSERT_FALSE(looped.has_value());
    EXPECT_EQ(looped.error().message(), "valid index");
  }
}

}  // namespace
}  // namespace vorel::lsp
