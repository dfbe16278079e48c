#include "support/annotated.h"

#include <gtest/gtest.h>

namespace vorel::testing {
namespace {

TEST(Annotated, SplitsCodeRangesAndPoints) {
  Annotated src("class ⟦name¦A⟧ {⟦ void ‸f() {} ⟧}");
  EXPECT_EQ(src.code(), "class A { void f() {} }");
  EXPECT_EQ(src.range("name"), (MarkedSpan{6, 7, "name"}));
  EXPECT_EQ(src.ranges()[1], (MarkedSpan{9, 22, ""}));
  EXPECT_EQ(src.point(), 15u);
}

TEST(Annotated, NestedRangesAndNamedPoints) {
  Annotated src("⟦a⟦b⟧‸x¦c⟧‸y¦");
  EXPECT_EQ(src.code(), "abc");
  EXPECT_EQ(src.ranges(), (std::vector<MarkedSpan>{{0, 3, ""}, {1, 2, ""}}));
  EXPECT_EQ(src.point("x"), 2u);
  EXPECT_EQ(src.point("y"), 3u);
}

TEST(Annotated, JavaTextIsNotAMarker) {
  Annotated src("int[] a = {1}; // ^ $x ]]");
  EXPECT_EQ(src.code(), "int[] a = {1}; // ^ $x ]]");
  EXPECT_TRUE(src.ranges().empty());
}

TEST(Annotated, LspRangesInEachEncoding) {
  Annotated src("\xC3\xA9\xF0\x9F\x98\x80⟦x⟧\n⟦y⟧");
  EXPECT_EQ(src.lsp_ranges(lsp::PositionEncoding::Utf8)[0], (lsp::LspRange{{0, 6}, {0, 7}}));
  EXPECT_EQ(src.lsp_ranges(lsp::PositionEncoding::Utf16)[0], (lsp::LspRange{{0, 3}, {0, 4}}));
  EXPECT_EQ(src.lsp_ranges(lsp::PositionEncoding::Utf32)[0], (lsp::LspRange{{0, 2}, {0, 3}}));
  EXPECT_EQ(src.lsp_ranges(lsp::PositionEncoding::Utf16)[1], (lsp::LspRange{{1, 0}, {1, 1}}));
}

// The helper's own position counting, pinned by hand: a carriage return is an
// ordinary character, a three-byte character is one UTF-16 unit, and a
// four-byte one is two.
TEST(Annotated, LspPositionsCountedByHand) {
  using lsp::PositionEncoding;
  Annotated src("a\r\n\xE2\x82\xAC\xF0\x9F\x98\x80‸x¦b\n\n‸y¦");
  struct Case {
    std::string_view point;
    PositionEncoding encoding;
    lsp::LspPosition want;
  } cases[] = {
      {"x", PositionEncoding::Utf8, {1, 7}},  {"x", PositionEncoding::Utf16, {1, 3}},
      {"x", PositionEncoding::Utf32, {1, 2}}, {"y", PositionEncoding::Utf16, {3, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(src.lsp_position(src.point(c.point), c.encoding), c.want) << c.point;
  EXPECT_EQ(src.lsp_position(2, PositionEncoding::Utf8), (lsp::LspPosition{0, 2}));
}

TEST(Annotated, RenderDrawsNestedSpansBack) {
  const std::string marked = "⟦class¦A⟧ ⟦body¦{ ⟦f⟧ }⟧‸";
  Annotated src(marked);
  auto spans = src.ranges();
  spans.insert(spans.end(), src.points().begin(), src.points().end());
  EXPECT_EQ(render(src.code(), spans), marked);
}

}  // namespace
}  // namespace vorel::testing
