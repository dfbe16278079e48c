#include "lsp/line_table.h"

#include <gtest/gtest.h>

#include <string>

namespace vorel::lsp {
namespace {

constexpr auto U8 = PositionEncoding::Utf8;
constexpr auto U16 = PositionEncoding::Utf16;
constexpr auto U32 = PositionEncoding::Utf32;

LineTable table_of(std::string_view text) { return *LineTable::build(text); }

TEST(LineTable, LineStartsCountOnlyLineFeeds) {
  auto t = table_of("a\r\nb\rc\n");
  EXPECT_EQ(t.line_starts(), (std::vector<uint32_t>{3, 7}));
  EXPECT_EQ(t.line_count(), 3u);
  EXPECT_EQ(t.content_length(0), 1u);  // CR before LF is not content
  EXPECT_EQ(t.content_length(1), 3u);  // a lone CR is
  EXPECT_EQ(t.content_length(2), 0u);
}

TEST(LineTable, LocateOffset) {
  auto t = table_of("a\r\nb");
  EXPECT_EQ(locate_offset(t, 1), (LineColumn{0, 1}));
  EXPECT_EQ(locate_offset(t, 3), (LineColumn{1, 0}));
  EXPECT_EQ(locate_offset(t, 4), (LineColumn{1, 1}));  // the length itself
  EXPECT_EQ(locate_offset(t, 5), std::nullopt);
  auto emoji = table_of("\xF0\x9F\x98\x80x");
  EXPECT_EQ(locate_offset(emoji, 2), std::nullopt);  // inside the emoji
  EXPECT_EQ(locate_offset(emoji, 4), (LineColumn{0, 4}));
}

// One row per conversion: text, encoding, line, character and the byte column
// it converts to; the reverse direction is checked where it round-trips.
TEST(LineTable, CharacterAndColumnConversions) {
  const std::string e_acute = "\xC3\xA9=1";
  const std::string emoji = "\xF0\x9F\x98\x80x";
  struct Case {
    std::string text;
    PositionEncoding encoding;
    uint32_t line, character;
    std::optional<uint32_t> column;
    bool round_trip;
  } cases[] = {
      {e_acute, U16, 0, 1, 2, true},
      {e_acute, U32, 0, 1, 2, true},
      {e_acute, U8, 0, 2, 2, true},
      {emoji, U16, 0, 2, 4, true},
      {emoji, U32, 0, 1, 4, true},
      {emoji, U16, 0, 1, 3, false},  // middle of the surrogate pair: inside the emoji
      {"ab\ncd", U16, 0, 4, 2, false},  // past the line end: clamped before the line feed
      {"ab\r\ncd", U8, 0, 9, 2, false},  // and before the CR of a CR LF
      {"ab\ncd", U32, 1, 7, 2, false},   // the last line ends at the text's end
      {"\xC3\xA9\xC3\xA9\n", U16, 0, 5, 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " line " + std::to_string(c.line) + " char " +
                 std::to_string(c.character) + " " + std::string(wire_name(c.encoding)));
    auto t = table_of(c.text);
    EXPECT_EQ(character_to_column(t, c.encoding, c.line, c.character), c.column);
    if (c.round_trip) {
      EXPECT_EQ(column_to_character(t, c.encoding, c.line, *c.column), c.character);
    }
  }
}

TEST(LineTable, PositionToOffset) {
  auto t = table_of("ab\ncd");
  EXPECT_EQ(*position_to_offset(t, U16, {0, 4}), 2u);  // clamped, not the `d` of line 1
  EXPECT_EQ(*position_to_offset(t, U16, {1, 1}), 4u);
  EXPECT_EQ(position_to_offset(t, U16, {2, 0}).error(), PositionError::NoLine);
  auto crlf = table_of("a\r\nb");
  EXPECT_EQ(*position_to_offset(crlf, U8, {0, 2}), 1u);  // clamped before the CR
  auto empty = table_of("");
  EXPECT_EQ(*position_to_offset(empty, U16, {0, 0}), 0u);
  EXPECT_FALSE(position_to_offset(empty, U16, {1, 0}));
  EXPECT_EQ(*position_to_offset(table_of("ab\n"), U16, {1, 0}), 3u);
}

TEST(LineTable, RangeConversions) {
  auto t = table_of("x\xF0\x9F\x98\x80y\nz");
  auto span = lsp_range_to_span(U16, {{0, 3}, {1, 1}}, t);
  ASSERT_TRUE(span);
  EXPECT_EQ(*span, (ByteSpan{0, 5, 1, 1, 5, 8}));
  EXPECT_EQ(lsp_range_to_span(U16, {{0, 0}, {2, 0}}, t), std::nullopt);
  support::SourceRange r{5, 8, {0, 5}, {1, 1}};
  EXPECT_EQ(span_to_lsp_range(U16, r, t), (LspRange{{0, 3}, {1, 1}}));
  EXPECT_EQ(span_to_lsp_range(U32, r, t), (LspRange{{0, 2}, {1, 1}}));
  EXPECT_EQ(span_to_lsp_range(U8, r, t), (LspRange{{0, 5}, {1, 1}}));
}

TEST(LineTable, Negotiation) {
  EXPECT_EQ(negotiate_encoding("utf-8"), U8);
  EXPECT_EQ(negotiate_encoding("utf-32"), U32);
  EXPECT_EQ(negotiate_encoding("utf-16"), U16);
  EXPECT_EQ(negotiate_encoding("UTF-8"), U16);
  EXPECT_EQ(negotiate_encoding(std::nullopt), U16);
}

}  // namespace
}  // namespace vorel::lsp
