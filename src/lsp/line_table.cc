#include "lsp/line_table.h"

#include <algorithm>
#include <limits>

namespace vorel::lsp {

namespace {

// Wire units of one character of `utf8_length` bytes.
uint32_t width(PositionEncoding encoding, uint32_t utf8_length) {
  if (encoding == PositionEncoding::Utf16) return utf8_length == 4 ? 2 : 1;
  return 1;
}

// Length of the UTF-8 sequence a lead byte announces; 1 for anything else, so
// invalid bytes count as one-byte characters and never hide a line feed.
uint32_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

std::string_view wire_name(PositionEncoding encoding) {
  switch (encoding) {
    case PositionEncoding::Utf8:
      return "utf-8";
    case PositionEncoding::Utf32:
      return "utf-32";
    case PositionEncoding::Utf16:
      break;
  }
  return "utf-16";
}

PositionEncoding negotiate_encoding(std::optional<std::string_view> first_entry) {
  if (first_entry == "utf-8") return PositionEncoding::Utf8;
  if (first_entry == "utf-32") return PositionEncoding::Utf32;
  return PositionEncoding::Utf16;
}

support::Result<LineTable> LineTable::build(std::string_view text) {
  if (text.size() >= std::numeric_limits<uint32_t>::max()) return support::fail("text too large");
  LineTable table;
  table.length_ = static_cast<uint32_t>(text.size());
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  uint32_t line = 0;
  uint32_t line_start = 0;
  for (uint32_t i = 0; i < table.length_;) {
    unsigned char b = bytes[i];
    if (b == '\n') {
      table.line_starts_.push_back(i + 1);
      table.cr_before_lf_.push_back(i > line_start && bytes[i - 1] == '\r');
      ++line;
      line_start = i + 1;
      ++i;
      continue;
    }
    if (b < 0x80) {
      ++i;
      continue;
    }
    uint32_t n = std::min(sequence_length(b), table.length_ - i);
    // A malformed sequence (which valid documents never hold) must not run
    // over a line feed: stop at the first byte that is not a continuation.
    uint32_t k = 1;
    while (k < n && (bytes[i + k] & 0xC0) == 0x80) ++k;
    if (k >= 2) {
      if (table.multi_byte_.empty() || table.multi_byte_.back().first != line)
        table.multi_byte_.push_back({line, {}});
      table.multi_byte_.back().second.push_back({i - line_start, i - line_start + k});
    }
    i += k;
  }
  return table;
}

std::span<const std::pair<uint32_t, uint32_t>> LineTable::multi_byte(uint32_t line) const {
  auto it = std::lower_bound(multi_byte_.begin(), multi_byte_.end(), line,
                             [](const auto& entry, uint32_t l) { return entry.first < l; });
  if (it == multi_byte_.end() || it->first != line) return {};
  return it->second;
}

uint32_t LineTable::content_length(uint32_t line) const {
  uint32_t start = line == 0 ? 0 : line_starts_[line - 1];
  if (line >= line_starts_.size()) return length_ - start;  // last line: no line feed
  return line_starts_[line] - 1 - start - (cr_before_lf_[line] ? 1 : 0);
}

std::optional<LineColumn> locate_offset(const LineTable& table, uint32_t offset) {
  if (offset > table.length()) return std::nullopt;
  const auto& starts = table.line_starts();
  auto line = static_cast<uint32_t>(std::upper_bound(starts.begin(), starts.end(), offset) -
                                    starts.begin());
  uint32_t column = offset - (line == 0 ? 0 : starts[line - 1]);
  for (const auto& [start, end] : table.multi_byte(line)) {
    if (start >= column) break;
    if (column < end) return std::nullopt;
  }
  return LineColumn{line, column};
}

std::optional<uint32_t> column_to_character(const LineTable& table, PositionEncoding encoding,
                                            uint32_t line, uint32_t column) {
  if (encoding == PositionEncoding::Utf8) return column;
  uint32_t character = column;
  for (const auto& [start, end] : table.multi_byte(line)) {
    if (end > column) break;
    uint32_t shrink = (end - start) - width(encoding, end - start);
    if (shrink > character) return std::nullopt;
    character -= shrink;
  }
  return character;
}

std::optional<uint32_t> character_to_column(const LineTable& table, PositionEncoding encoding,
                                            uint32_t line, uint32_t character) {
  uint32_t column = character;
  if (encoding != PositionEncoding::Utf8) {
    for (const auto& [start, end] : table.multi_byte(line)) {
      if (start >= column) break;
      uint32_t grow = (end - start) - width(encoding, end - start);
      if (column > std::numeric_limits<uint32_t>::max() - grow) return std::nullopt;
      column += grow;
    }
  }
  if (line < table.line_count()) column = std::min(column, table.content_length(line));
  return column;
}

std::optional<uint32_t> line_start_offset(const LineTable& table, uint32_t line) {
  if (line == 0) return 0;
  if (line - 1 >= table.line_starts().size()) return std::nullopt;
  return table.line_starts()[line - 1];
}

std::optional<ByteSpan> lsp_range_to_span(PositionEncoding encoding, const LspRange& range,
                                          const LineTable& table) {
  auto start_column = character_to_column(table, encoding, range.start.line, range.start.character);
  auto end_column = character_to_column(table, encoding, range.end.line, range.end.character);
  if (!start_column || !end_column) return std::nullopt;
  auto start_line = line_start_offset(table, range.start.line);
  auto end_line = line_start_offset(table, range.end.line);
  if (!start_line || !end_line) return std::nullopt;
  return ByteSpan{range.start.line, *start_column, range.end.line, *end_column,
                  *start_line + *start_column, *end_line + *end_column};
}

std::optional<LspRange> span_to_lsp_range(PositionEncoding encoding,
                                          const support::SourceRange& range,
                                          const LineTable& table) {
  TSPoint s = range.start_point, e = range.end_point;
  auto start = column_to_character(table, encoding, s.row, s.column);
  auto end = column_to_character(table, encoding, e.row, e.column);
  if (!start || !end) return std::nullopt;
  return LspRange{{s.row, *start}, {e.row, *end}};
}

std::optional<LspRange> node_lsp_range(PositionEncoding encoding, TSNode node,
                                       const LineTable& table) {
  return span_to_lsp_range(encoding, support::node_range(node), table);
}

tl::expected<uint32_t, PositionError> position_to_offset(const LineTable& table,
                                                         PositionEncoding encoding,
                                                         LspPosition position) {
  auto column = character_to_column(table, encoding, position.line, position.character);
  if (!column) return tl::make_unexpected(PositionError::BadCharacter);
  auto start = line_start_offset(table, position.line);
  if (!start) return tl::make_unexpected(PositionError::NoLine);
  return *start + *column;
}

}  // namespace vorel::lsp
