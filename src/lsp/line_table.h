// Positions and encodings: the line table of one text version and the
// conversions between byte offsets (how everything inside the server addresses
// text) and LSP (line, character) positions in the negotiated encoding.
// Pure functions; a LineTable is immutable once built and safe to share.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

/// The unit of an LSP `character`, fixed for the life of a connection.
enum class PositionEncoding { Utf8, Utf16, Utf32 };

/// "utf-8", "utf-16" or "utf-32".
std::string_view wire_name(PositionEncoding encoding);

/// The choice made from the client's `general.positionEncodings`: only its
/// first entry counts; anything but "utf-8" or "utf-32" means UTF-16.
PositionEncoding negotiate_encoding(std::optional<std::string_view> first_entry);

struct LspPosition {
  uint32_t line = 0;
  uint32_t character = 0;
  bool operator==(const LspPosition&) const = default;
};

struct LspRange {
  LspPosition start;
  LspPosition end;
  bool operator==(const LspRange&) const = default;
};

/// A converted LSP range: lines, byte columns and byte offsets.
struct ByteSpan {
  uint32_t start_line = 0;
  uint32_t start_column = 0;
  uint32_t end_line = 0;
  uint32_t end_column = 0;
  uint32_t start_offset = 0;
  uint32_t end_offset = 0;
  bool operator==(const ByteSpan&) const = default;
};

struct LineColumn {
  uint32_t line = 0;
  uint32_t column = 0;
  bool operator==(const LineColumn&) const = default;
};

/// Line starts and multi-byte characters of one text. Only the line feed ends
/// a line (a carriage return is an ordinary character), the rule by which the
/// syntax tree counts rows, so table lines and tree rows always agree.
class LineTable {
 public:
  /// Refused ("text too large") for texts of 2^32 - 1 bytes or more, whose
  /// offsets do not fit the 32-bit positions used throughout.
  static support::Result<LineTable> build(std::string_view text);

  uint32_t length() const { return length_; }
  uint32_t line_count() const { return static_cast<uint32_t>(line_starts_.size()) + 1; }

  /// Offset just after the line feed that ends line `line - 1`, for line >= 1.
  const std::vector<uint32_t>& line_starts() const { return line_starts_; }
  /// (start, end) byte columns of the 2-4 byte characters of `line`, in order.
  std::span<const std::pair<uint32_t, uint32_t>> multi_byte(uint32_t line) const;
  /// Byte length of the line's content: without its line feed, and without a
  /// carriage return directly before that line feed.
  uint32_t content_length(uint32_t line) const;

 private:
  std::vector<uint32_t> line_starts_;
  std::vector<bool> cr_before_lf_;  // per line feed
  // Sorted by line; lines with only ASCII have no entry.
  std::vector<std::pair<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>>> multi_byte_;
  uint32_t length_ = 0;
};

std::optional<LineColumn> locate_offset(const LineTable& table, uint32_t offset);
std::optional<uint32_t> column_to_character(const LineTable& table, PositionEncoding encoding,
                                            uint32_t line, uint32_t column);
/// Wire character to byte column. A character past the end of its line is
/// clamped to the end of the line's content, as the protocol prescribes, so a
/// client that sends one edits exactly the text its own editor edits.
std::optional<uint32_t> character_to_column(const LineTable& table, PositionEncoding encoding,
                                            uint32_t line, uint32_t character);
std::optional<uint32_t> line_start_offset(const LineTable& table, uint32_t line);
/// Whether start <= end, and whether the offsets are inside the text and on
/// character boundaries, is left to the caller.
std::optional<ByteSpan> lsp_range_to_span(PositionEncoding encoding, const LspRange& range,
                                          const LineTable& table);
/// A span's syntax-tree rows and byte columns as an LSP range: the one way
/// features' byte spans reach the wire. None when a column cannot be
/// converted.
std::optional<LspRange> span_to_lsp_range(PositionEncoding encoding,
                                          const support::SourceRange& range,
                                          const LineTable& table);
/// The LSP range of a syntax node.
std::optional<LspRange> node_lsp_range(PositionEncoding encoding, TSNode node,
                                       const LineTable& table);

/// Why a request's position has no byte offset: its character cannot be
/// converted, or its line does not exist. Each handler answers these with
/// its own text.
enum class PositionError { BadCharacter, NoLine };
/// The byte offset of a request's position (a character past the end of its
/// line is clamped, as character_to_column does).
tl::expected<uint32_t, PositionError> position_to_offset(const LineTable& table,
                                                         PositionEncoding encoding,
                                                         LspPosition position);

}  // namespace vorel::lsp
