// Annotated sources for position-heavy tests: a text with markers for ranges
// and points, split into the clean code plus the marked offsets. Java itself
// uses `^`, `$` and `]]`, so the default markers are ⟦ ⟧ for ranges and ‸ for
// points; a range or point is named by `name¦` right after its marker
// (`⟦sig¦f()⟧`, `‸cursor¦`). Ranges may nest. `render` draws results back in
// the same notation so a failing comparison reads as a diff of marked text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/line_table.h"

namespace vorel::testing {

struct Markers {
  std::string open = "\u27E6";   // ⟦
  std::string close = "\u27E7";  // ⟧
  std::string point = "\u2038";  // ‸
};

/// A marked byte span of the clean code, with its name ("" when unnamed).
struct MarkedSpan {
  uint32_t start = 0;
  uint32_t end = 0;
  std::string name;
  bool operator==(const MarkedSpan&) const = default;
};

class Annotated {
 public:
  /// Aborts the test binary on unbalanced markers (a broken test, not a result).
  explicit Annotated(std::string_view marked, const Markers& markers = {});

  const std::string& code() const { return code_; }
  /// Ranges in the order of their opening markers.
  const std::vector<MarkedSpan>& ranges() const { return ranges_; }
  /// Points as zero-width spans, in text order.
  const std::vector<MarkedSpan>& points() const { return points_; }
  /// The named range or point; aborts when there is none.
  const MarkedSpan& range(std::string_view name) const;
  uint32_t point(std::string_view name) const;
  /// The single unnamed-or-named point of a text that has exactly one.
  uint32_t point() const;

  /// Ranges converted to LSP ranges in `encoding`.
  std::vector<lsp::LspRange> lsp_ranges(lsp::PositionEncoding encoding) const;
  /// The LSP position of a byte offset of the code in `encoding`.
  lsp::LspPosition lsp_position(uint32_t offset, lsp::PositionEncoding encoding) const;

 private:
  std::string code_;
  std::vector<MarkedSpan> ranges_;
  std::vector<MarkedSpan> points_;
};

/// `code` with each span drawn as ⟦name¦text⟧ (⟦text⟧ when unnamed); spans must
/// nest or be disjoint. Zero-width spans are drawn as points.
std::string render(std::string_view code, std::vector<MarkedSpan> spans,
                   const Markers& markers = {});

}  // namespace vorel::testing
