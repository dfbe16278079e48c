// The diagnostic engine: runs the diagnostics query over one syntax tree and
// turns every accepted match into a Finding with filled message templates.
// Re-entrant; called concurrently by check workers and server jobs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/anchors.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/syntax.h"
#include "support/task_sharing.h"

namespace vorel::support {

struct Finding {
  uint32_t rule = 0;  // row of the rule table, = the pattern index
  SourceRange range;  // the node captured as `error`
  std::string title;
  std::string help;
  std::optional<std::string> label;
  std::optional<SourceRange> context;
  std::optional<SourceRange> visible;  // only with snippet context
  std::optional<SourceRange> scope;    // only with snippet context
};

struct EvaluateOptions {
  /// Gather `visible` and `scope` ranges for snippet output.
  bool snippet_context = false;
  /// The file's path, for the rule that compares class and file names.
  std::optional<std::string_view> file_path;
  /// Parts the query walk is split into, and who shares them
  /// (RunOptions::parts, RunOptions::helpers).
  uint32_t parts = 1;
  const Helpers* helpers = nullptr;
};

/// Findings in query-cursor order; stops after the first syntax finding.
/// When `cancel` is set during the run, returns what was gathered so far.
Result<std::vector<Finding>> evaluate(const Tree& tree, std::string_view source,
                                      const CancelFlag& cancel, const EvaluateOptions& options);

/// The second half of `evaluate`: findings from the diagnostics query's
/// accepted matches, given in cursor order. Tests feed it the matches of a
/// whole-tree cursor to check the anchored runs against.
Result<std::vector<Finding>> findings_from_matches(const MatchList& matches, TSNode root,
                                                   std::string_view source,
                                                   const EvaluateOptions& options);

/// A text's tree and its findings; the tree refers to the text it came from.
struct CheckedText {
  Tree tree;
  std::vector<Finding> findings;
};

/// Parses `text` from scratch with `parser` (reset first), then evaluates the
/// tree. Safe from any thread: the parser is the caller's own, used by one
/// thread at a time.
Result<CheckedText> check_text(Parser& parser, std::string_view text, const EvaluateOptions& options,
                               const CancelFlag& cancel = never_cancelled());

}  // namespace vorel::support
