// The fix engine: turns findings of fixable rules into byte-range edits,
// applies sorted edit lists back to front, and repeats parse-check-fix passes
// for `check --fix` and the server's "Fix all". Pure functions of their
// inputs; the compiled whitespace pattern is the only shared (read-only) state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/diagnostics.h"
#include "support/fix_edit.h"
#include "support/result.h"
#include "support/rules.h"
#include "support/syntax.h"

namespace vorel::support {

/// The edit for one fix over the error node's byte range, or nothing when the
/// fix has nothing to change.
Result<std::optional<FixEdit>> compute_fix(const Fix& fix, std::size_t start, std::size_t end,
                                           const Tree& tree, std::string_view text);

/// The Java escape `escape_whitespace` writes for one character: \t, \f,
/// \uXXXX, or a \uXXXX\uXXXX surrogate pair above U+FFFF.
std::string escape_char(char32_t cp);

/// The edit of one finding's fix (the server's quick fix), or nothing when its
/// rule has no fix or the fix has nothing to change.
Result<std::optional<FixEdit>> finding_fix(const Finding& finding, const Tree& tree,
                                           std::string_view text);

/// Edits of every fixable finding, stably sorted by descending start, then
/// descending end.
Result<std::vector<FixEdit>> collect_fixes(std::span<const Finding> findings, const Tree& tree,
                                           std::string_view text);

/// Drops consecutive duplicates (same start, end and text).
std::vector<FixEdit> dedup_fixes(std::vector<FixEdit> edits);

struct AppliedFixes {
  std::string text;
  uint64_t applied = 0;
  bool complete = true;  // no edit was skipped for overlapping
};

/// Whether `edit` shares a byte with `last`; touching ranges and an insertion
/// at last.start do not.
bool edits_overlap(const FixEdit& edit, const FixEdit& last);

/// One application pass over a sorted, deduplicated list: an edit that
/// overlaps the last applied one is skipped.
AppliedFixes apply_fixes(std::string text, std::span<const FixEdit> edits);

struct FixLoopResult {
  std::string text;
  uint64_t applied = 0;  // saturating
  std::vector<Finding> findings;  // what remains to report
};

/// `check --fix`: up to nine parse-check-fix passes with the caller's parser
/// (reset before every parse). The findings to report always refer to the
/// returned text.
Result<FixLoopResult> fix_loop(Parser& parser, std::string text, const EvaluateOptions& options);

/// The server's "Fix all" for a document, its tree and its findings: the
/// edits themselves when none overlaps its neighbour, else one edit replacing
/// the whole document with the result of up to nine passes on a copy (parsed
/// with a parser of its own). Empty when there is nothing to fix.
Result<std::vector<FixEdit>> fix_all(const Tree& tree, std::string_view text,
                                     std::span<const Finding> findings,
                                     const EvaluateOptions& options);

}  // namespace vorel::support
