// One immutable text version of an open Java document: text, syntax tree and
// line table. Built by the main loop (open and change) and shared by reference
// counting with every job dispatched on it; nobody modifies it afterwards.
// The tree is not thread-safe: a job that queries it takes `tree.copy()`.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "lsp/line_table.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

struct Document {
  std::string text;
  int32_t version = 0;
  support::Tree tree;
  LineTable lines;
  /// URI of the workspace folder holding the document, if any.
  std::optional<std::string> folder;
  /// Nested deeper than the queries can follow (support::kMaxCheckedDepth):
  /// the store keeps it in step with the editor, but every feature answers
  /// support::kNestedTooDeeply instead of a partial result.
  bool too_deep = false;
};

using DocumentRef = std::shared_ptr<const Document>;

/// Parses `text` from scratch into a new snapshot ("broken parser setup" when
/// the parser gives no tree; the line table's error for oversized texts),
/// measuring its depth.
support::Result<DocumentRef> parse_document(support::Parser& parser, std::string text,
                                            int32_t version,
                                            std::optional<std::string> folder = std::nullopt);

/// Text per part of a split query walk (support::RunOptions::parts), and
/// the most parts.
inline constexpr size_t kBytesPerWalkPart = 64 * 1024;
inline constexpr uint32_t kMaxWalkParts = 4;

/// How many parts the walks of the whole-document features (diagnostics,
/// semantic tokens, symbols, folding) of `doc` are split into: the editor
/// waits on them, and on a large file a core of its own per part shortens
/// the wait; a small file is walked in one go.
uint32_t walk_parts(const Document& doc);

}  // namespace vorel::lsp
