#include "lsp/selection_range.h"

#include <gtest/gtest.h>

#include <algorithm>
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
                              const json& positions) {
  return testing::call_handler(handle_selection_range, doc, encoding, {{"positions", positions}});
}

// The levels of one SelectionRange, innermost first.
std::vector<LspRange> levels(const json& selection) {
  std::vector<LspRange> out;
  for (const json* at = &selection; at != nullptr;
       at = at->contains("parent") ? &(*at)["parent"] : nullptr) {
    const json& r = (*at)["range"];
    out.push_back({{r["start"]["line"], r["start"]["character"]},
                   {r["end"]["line"], r["end"]["character"]}});
  }
  return out;
}

// Each case marks the cursor and every level it should get (outermost first).
TEST(SelectionRange, ChainsAsMarked) {
  const char* const cases[] = {
      // Identifier, call, declarator, statement, block, method, class body,
      // class, and the whole file.
      "⟦⟦class A ⟦{\n  ⟦void f() ⟦{\n    ⟦int ⟦x = ⟦⟦f‸oo⟧(1)⟧⟧;⟧\n  }⟧⟧\n}⟧⟧\n⟧",
      // An anonymous token is a level of its own. A class that is the whole
      // file has the file's range: one level for both.
      "⟦class A ⟦{ ⟦int ⟦x = ⟦1 ‸⟦+⟧ 2⟧⟧;⟧ }⟧⟧",
      // A cursor in white space selects the innermost node around it.
      "⟦class A ⟦{ ‸ }⟧⟧",
      // A cursor between two tokens belongs to the one that starts there.
      "⟦class A ⟦{ ⟦void f() ⟦{ ⟦⟦g‸⟦⟦(⟧)⟧⟧;⟧ }⟧⟧ }⟧⟧",
      // The expression statement and the call differ only by the `;`; a
      // parenthesized expression is its own level, its content another.
      "⟦class A ⟦{ ⟦int ⟦y = ⟦(⟦g‸o⟧)⟧⟧;⟧ }⟧⟧",
  };
  for (const char* marked : cases) {
    SCOPED_TRACE(marked);
    Annotated src(marked);
    auto doc = test_document(src.code());
    for (PositionEncoding encoding :
         {PositionEncoding::Utf8, PositionEncoding::Utf16, PositionEncoding::Utf32}) {
      SCOPED_TRACE(std::string(wire_name(encoding)));
      auto got = request(doc, encoding, json::array({write_position(src.lsp_position(src.point(), encoding))}));
      ASSERT_TRUE(got.has_value()) << got.error().joined();
      ASSERT_EQ(got->size(), 1u);
      std::vector<LspRange> want = src.lsp_ranges(encoding);
      std::reverse(want.begin(), want.end());
      if (encoding == PositionEncoding::Utf8) {
        // Drawn back for a readable diff.
        std::vector<MarkedSpan> spans;
        for (const LspRange& r : levels((*got)[0]))
          spans.push_back({*line_start_offset(doc->lines, r.start.line) + r.start.character,
                           *line_start_offset(doc->lines, r.end.line) + r.end.character, ""});
        spans.push_back({src.point(), src.point(), ""});
        EXPECT_EQ(testing::render(src.code(), spans), marked);
      }
      EXPECT_EQ(levels((*got)[0]), want);
    }
  }
}

TEST(SelectionRange, PositionsAnswerInOrderInEveryEncoding) {
  // The identifier after non-ASCII text has different characters per encoding.
  Annotated src("class A { String s = \"é😀\" + ‸a¦x; int ‸b¦y; }");
  auto doc = test_document(src.code());
  for (PositionEncoding encoding :
       {PositionEncoding::Utf8, PositionEncoding::Utf16, PositionEncoding::Utf32}) {
    SCOPED_TRACE(std::string(wire_name(encoding)));
    LspPosition a = src.lsp_position(src.point("a"), encoding);
    LspPosition b = src.lsp_position(src.point("b"), encoding);
    auto got = request(doc, encoding, json::array({write_position(b), write_position(a)}));
    ASSERT_TRUE(got.has_value());
    ASSERT_EQ(got->size(), 2u);
    EXPECT_EQ(levels((*got)[0])[0], (LspRange{b, {b.line, b.character + 1}}));
    EXPECT_EQ(levels((*got)[1])[0], (LspRange{a, {a.line, a.character + 1}}));
  }
}

TEST(SelectionRange, FailuresFailTheWholeRequest) {
  auto doc = test_document("class A {}\n");
  auto empty = request(doc, PositionEncoding::Utf16, json::array());
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, json::array());

  // Line 2 is one past the last line (the text ends with a line feed).
  auto past = request(doc, PositionEncoding::Utf16,
                      json::array({write_position({0, 1}), write_position({2, 0})}));
  ASSERT_FALSE(past.has_value());
  EXPECT_EQ(past.error().message(), "valid offset");

  // A character too large to convert past a multi-byte character.
  auto wide = test_document("😀\n");
  auto overflow = request(wide, PositionEncoding::Utf16, json::array({write_position({0, 0xFFFFFFFF})}));
  ASSERT_FALSE(overflow.has_value());
  EXPECT_EQ(overflow.error().message(), "valid position");
}

}  // namespace
}  // namespace vorel::lsp
