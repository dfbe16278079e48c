// The per-file report of `check`: counts a checked file and its findings, and
// turns the findings into the texts the output thread prints, one text per
// finding, as annotated snippets (`full`) or one line each (`concise`).
// Called on walker threads; each call touches only its caller's counters.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/check/counters.h"
#include "support/diagnostics.h"
#include "support/result.h"
#include "support/rules.h"

namespace vorel::cli {

/// How findings are printed: annotated snippets or one line each.
enum class OutputFormat { Full, Concise };

/// What the report reads of a finding's rule row.
struct ReportRule {
  std::string_view name;
  support::Severity severity = support::Severity::Error;
  std::string_view severity_name;
  bool has_fix = false;
  std::optional<std::string_view> context_label;
};

/// The fields of `rule` the report needs; views into `rule`.
ReportRule report_rule(const support::Rule& rule);

/// Finds the rule of a finding by its `Finding::rule` index.
using RuleLookup = std::function<ReportRule(uint32_t index)>;

/// Hands one text to the output thread; fails once that thread is gone.
using SendText = std::function<support::Result<>(std::string)>;

/// `path:row:column: severity[rule]: title` and a newline; rows and columns
/// from 1, columns in bytes. A display name that is not UTF-8 is shown with
/// replacement characters.
std::string render_concise(const support::Finding& finding, const ReportRule& rule,
                           std::string_view display_name);

/// The finding as a styled snippet over the whole lines it touches, ending
/// with a blank line. `source` must be valid UTF-8. Fails with "valid bounds"
/// when a range of the finding lies outside `source`.
support::Result<std::string> render_full(const support::Finding& finding, const ReportRule& rule,
                                         std::string_view display_name, std::string_view source);

/// Counts the file and each finding by severity, then sends one text per
/// finding in order. In the full format a source that is not valid UTF-8
/// fails the file (the counts stay). A failed send stops the report and is
/// returned as is.
support::Result<> report_file(CheckCounters& counters, std::string_view display_name,
                              std::string_view source,
                              std::span<const support::Finding> findings, OutputFormat format,
                              const SendText& send, const RuleLookup& rules);

/// The closing line of `check`, without its newline: "Success: ..." when no
/// problem remains, else the failure text (the entry prefixes "Error: ").
/// Finding no file at all is a failure too.
struct Summary {
  bool success = false;
  std::string text;
};
Summary summary_line(const CheckCounters& totals, std::chrono::milliseconds elapsed);

/// report_file() against the rule table of the diagnostics query.
support::Result<> report_file(CheckCounters& counters, std::string_view display_name,
                              std::string_view source,
                              std::span<const support::Finding> findings, OutputFormat format,
                              const SendText& send);

}  // namespace vorel::cli
