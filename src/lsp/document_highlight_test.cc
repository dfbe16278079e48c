#include "lsp/document_highlight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/protocol.h"
#include "support/annotated.h"
#include "support/request.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using nlohmann::json;
using testing::Annotated;
using testing::MarkedSpan;

support::Result<json> request(const DocumentRef& doc, PositionEncoding encoding,
                              LspPosition position) {
  return testing::call_handler(handle_document_highlight, doc, encoding,
                               {{"position", write_position(position)}});
}

// Each case marks the cursor (‸) and every node it should highlight.
TEST(DocumentHighlight, HighlightsAsMarked) {
  const char* const cases[] = {
      // Keywords of one try statement, and nothing else.
      "class A { void f() { ⟦try⟧ { } ⟦ca‸tch⟧ (E e) { } ⟦finally⟧ { } } }",
      "class A { void f() { ⟦try⟧ (R r = g()) { } ⟦catch⟧ (E e) { } ‸⟦finally⟧ { } } }",
      // The brace of `try {` belongs to the block; written `try{` it is also the
      // end of `try`, which brings in the statement's keywords.
      "class A { void f() { ⟦try⟧ ‸⟦{⟧ ⟦}⟧ catch (E e) { } finally { } } }",
      "class A { void f() { ⟦try⟧‸⟦{⟧ ⟦}⟧ ⟦catch⟧ (E e) { } ⟦finally⟧ { } } }",
      "class A { void f() { try { } ⟦catch⟧ (E e) ⟦{⟧ ‸⟦}⟧ } }",
      // Class body braces with the keyword and the name.
      "⟦class⟧ ⟦A⟧ ‸⟦{⟧ int x; ⟦}⟧",
      // The end of a trigger is inclusive: just after a closing brace still
      // counts, as long as the construct goes on past the cursor's byte (the
      // query only looks at nodes that hold that byte).
      "class A { void f() { ⟦try⟧ ⟦{⟧ ⟦}⟧‸ catch (E e) { } } }",
      "class A { int x; }‸\n",
      // A method name is no trigger; the body's closing brace is.
      "class A { void f‸oo() { } }",
      "class A { void ⟦foo⟧() ⟦{⟧ ‸⟦}⟧ }",
      // Every label of the switch the cursor's label belongs to.
      "class A { int f(int x) { return ⟦switch⟧ (x) { ⟦ca‸se⟧ 1 -> 1; // one\n"
      "⟦case⟧ 2 -> switch (x) { case 3 -> 3; default -> 0; }; ⟦default⟧ -> 0; }; } }",
      "class A { void f(int x) { ⟦switch⟧ (x) { ⟦case⟧ 1: ⟦case⟧ 2: g(); break; "
      "‸⟦default⟧: g(); } } }",
      // An `if` without `else`: only the keyword, not the block's braces.
      "class A { void f() { ⟦i‸f⟧ (a) { g(); } } }",
      "class A { void f() { if (a) { g(); } ⟦else⟧ ‸⟦{⟧ ⟦}⟧ } }",
      "class A { void f() { ⟦do⟧ { } ⟦wh‸ile⟧ (a); } }",
      "class A { void f() { ⟦for⟧ (int x : xs) ⟦{⟧‸⟦}⟧ } }",
      "class A { void f() { ⟦synchronized⟧ (this) ‸⟦{⟧ ⟦}⟧ } }",
      "class A { ⟦static⟧ ‸⟦{⟧ ⟦}⟧ }",
      "class A { ⟦A⟧() ⟦{⟧ ‸⟦}⟧ }",
      "⟦record⟧ ⟦R⟧(int x) ‸⟦{⟧ ⟦}⟧",
      "⟦@interface⟧ ⟦N⟧ ‸⟦{⟧ ⟦}⟧",
      "⟦interface⟧ ⟦I⟧ ‸⟦{⟧ ⟦}⟧",
      "⟦enum⟧ ⟦E⟧ ‸⟦{⟧ X ⟦}⟧",
      "enum E { ⟦X⟧ ‸⟦{⟧ ⟦}⟧ }",
      "class A { int[] ⟦xs⟧ ⟦=⟧ ‸⟦{⟧ 1, 2 ⟦}⟧; }",
      // White space between statements: nothing.
      "class A { void f() { g(); ‸ h(); } }",
  };
  for (const char* marked : cases) {
    SCOPED_TRACE(marked);
    Annotated src(marked);
    auto doc = test_document(src.code());
    auto got = request(doc, PositionEncoding::Utf8, src.lsp_position(src.point(), PositionEncoding::Utf8));
    ASSERT_TRUE(got.has_value()) << got.error().joined();
    std::vector<MarkedSpan> spans{{src.point(), src.point(), ""}};
    for (const json& h : *got) {
      EXPECT_EQ(h["kind"], 2);
      const json& r = h["range"];
      spans.push_back(
          {*line_start_offset(doc->lines, r["start"]["line"]) + r["start"]["character"].get<uint32_t>(),
           *line_start_offset(doc->lines, r["end"]["line"]) + r["end"]["character"].get<uint32_t>(),
           ""});
    }
    EXPECT_EQ(testing::render(src.code(), spans), marked);
    // Each node at most once.
    EXPECT_EQ(got->size(), src.ranges().size());
  }
}

TEST(DocumentHighlight, RangesInEveryEncoding) {
  Annotated src("class A {\n  String s = \"é😀\"; void ⟦f⟧() ⟦{⟧ ‸⟦}⟧\n}");
  auto doc = test_document(src.code());
  for (PositionEncoding encoding :
       {PositionEncoding::Utf8, PositionEncoding::Utf16, PositionEncoding::Utf32}) {
    SCOPED_TRACE(std::string(wire_name(encoding)));
    auto got = request(doc, encoding, src.lsp_position(src.point(), encoding));
    ASSERT_TRUE(got.has_value());
    json expected = json::array();
    for (const LspRange& r : src.lsp_ranges(encoding))
      expected.push_back(
          {{"range",
            {{"start", {{"line", r.start.line}, {"character", r.start.character}}},
             {"end", {{"line", r.end.line}, {"character", r.end.character}}}}},
           {"kind", 2}});
    EXPECT_EQ(*got, expected);
  }
}

TEST(DocumentHighlight, PositionOutsideTheDocumentFails) {
  auto doc = test_document("class A {}\n");
  auto past = request(doc, PositionEncoding::Utf16, {2, 0});
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error().message(), "valid offset");
  auto last = request(doc, PositionEncoding::Utf16, {1, 0});
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(*last, json::array());
}

}  // namespace
}  // namespace vorel::lsp
