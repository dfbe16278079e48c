#include "cli/check/report.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "cli/check/snippet.h"
#include "support/doc_url.h"
#include "support/text.h"

namespace vorel::cli {

namespace {

// The renderer level, and so the colour, of each severity; indexed by Severity.
constexpr Level kLevelOfSeverity[] = {Level::Error, Level::Warning, Level::Info, Level::Help};

// `text` with each byte of an ill-formed sequence (Latin-1 sources, say)
// shown as '?': valid UTF-8 for the snippet, with every byte offset of the
// findings still in place.
std::string displayable(std::string_view text) {
  std::string out(text);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    if (!support::decode_utf8(text, at)) out[start] = '?';
  }
  return out;
}

bool is_char_boundary(std::string_view text, std::size_t index) {
  if (index >= text.size()) return index == text.size();
  return (static_cast<unsigned char>(text[index]) & 0xC0) != 0x80;
}

// Start of the line holding byte `offset`. memrchr, because findings can sit
// deep in lines of any length and std::string_view::rfind goes byte by byte.
std::size_t line_start(std::string_view text, std::size_t offset) {
  const void* feed = offset == 0 ? nullptr : memrchr(text.data(), '\n', offset);
  return feed == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(feed) - text.data()) + 1;
}

// The ranges a full report shows, the finding's own first.
std::vector<const support::SourceRange*> shown_ranges(const support::Finding& finding) {
  std::vector<const support::SourceRange*> ranges{&finding.range};
  for (const auto* extra : {&finding.context, &finding.visible, &finding.scope})
    if (*extra) ranges.push_back(&**extra);
  return ranges;
}

}  // namespace

ReportRule report_rule(const support::Rule& rule) {
  std::optional<std::string_view> context_label;
  if (rule.context_label) context_label = *rule.context_label;
  return {rule.name, rule.severity, support::severity_name(rule.severity), rule.fix.has_value(),
          context_label};
}

std::string render_concise(const support::Finding& finding, const ReportRule& rule,
                           std::string_view display_name) {
  std::string line = support::utf8_lossy(display_name);
  line += ':';
  line += std::to_string(uint64_t{finding.range.start_point.row} + 1);
  line += ':';
  line += std::to_string(uint64_t{finding.range.start_point.column} + 1);
  line += ": ";
  line += rule.severity_name;
  line += '[';
  line += rule.name;
  line += "]: ";
  line += finding.title;
  line += '\n';
  return line;
}

support::Result<std::string> render_full(const support::Finding& finding, const ReportRule& rule,
                                         std::string_view display_name, std::string_view source) {
  // The window: whole lines from the earliest start to the latest end. Its
  // first line number comes from the range that starts first.
  auto ranges = shown_ranges(finding);
  const support::SourceRange* first = ranges.front();
  std::size_t end = 0;
  for (const auto* r : ranges) {
    if (r->start_byte < first->start_byte) first = r;
    end = std::max<std::size_t>(end, r->end_byte);
  }
  std::size_t start = first->start_byte;
  if (start > source.size() || end > source.size() || start > end)
    return support::fail("valid bounds");
  start = line_start(source, start);
  std::size_t line_feed = source.find('\n', end);
  end = line_feed == std::string_view::npos ? source.size() : line_feed + 1;
  if (!is_char_boundary(source, start) || !is_char_boundary(source, end))
    return support::fail("valid bounds");

  Snippet snippet;
  snippet.source = source.substr(start, end - start);
  snippet.first_line = std::size_t{first->start_point.row} + 1;
  if (support::is_valid_utf8(display_name)) snippet.origin = display_name;
  auto relative = [&](const support::SourceRange& r, AnnotationKind kind,
                      std::optional<std::string_view> label) {
    snippet.annotations.push_back({r.start_byte - start, r.end_byte - start, kind, label});
  };
  std::optional<std::string_view> label;
  if (finding.label) label = *finding.label;
  relative(finding.range, AnnotationKind::Primary, label);
  if (finding.context) relative(*finding.context, AnnotationKind::Context, rule.context_label);
  if (finding.visible) relative(*finding.visible, AnnotationKind::Visible, std::nullopt);
  if (finding.scope) relative(*finding.scope, AnnotationKind::Visible, std::nullopt);

  std::string url(support::kDocumentationBaseUrl);
  url += rule.name;
  Message message;
  message.level = kLevelOfSeverity[static_cast<uint8_t>(rule.severity)];
  message.level_name = rule.severity_name;
  message.id = rule.name;
  message.id_url = url;
  message.title = finding.title;
  message.snippet = std::move(snippet);
  message.footers.push_back(
      {Level::Help, rule.has_fix ? "help (fix available)" : "help", finding.help});

  std::string text = render(message);
  text += '\n';  // the blank line that separates findings
  return text;
}

support::Result<> report_file(CheckCounters& counters, std::string_view display_name,
                              std::string_view source,
                              std::span<const support::Finding> findings, OutputFormat format,
                              const SendText& send, const RuleLookup& rules) {
  // Counted before anything is rendered, so the counts stand when rendering fails.
  bump(counters.files);
  std::vector<ReportRule> finding_rules;
  finding_rules.reserve(findings.size());
  for (const auto& finding : findings) {
    finding_rules.push_back(rules(finding.rule));
    bump(counters.of_severity(finding_rules.back().severity));
  }
  if (findings.empty()) return {};

  if (format == OutputFormat::Concise) {
    for (std::size_t i = 0; i < findings.size(); ++i)
      if (auto sent = send(render_concise(findings[i], finding_rules[i], display_name)); !sent)
        return sent;
    return {};
  }

  std::string lossy;
  if (!support::is_valid_utf8(source)) {
    lossy = displayable(source);
    source = lossy;
  }
  for (std::size_t i = 0; i < findings.size(); ++i) {
    auto text = render_full(findings[i], finding_rules[i], display_name, source);
    if (!text) return tl::make_unexpected(std::move(text.error()));
    if (auto sent = send(std::move(*text)); !sent) return sent;
  }
  return {};
}

support::Result<> report_file(CheckCounters& counters, std::string_view display_name,
                              std::string_view source,
                              std::span<const support::Finding> findings, OutputFormat format,
                              const SendText& send) {
  return report_file(counters, display_name, source, findings, format, send,
                     [](uint32_t index) { return report_rule(support::rule_at(index)); });
}

namespace {

std::string severity_list(const CheckCounters& c) {
  return "Error:" + std::to_string(c.errors) + " Warning:" + std::to_string(c.warnings) +
         " Info:" + std::to_string(c.infos) + " Hint:" + std::to_string(c.hints);
}

}  // namespace

Summary summary_line(const CheckCounters& totals, std::chrono::milliseconds elapsed) {
  std::string ms = std::to_string(elapsed.count());
  std::string files = std::to_string(totals.files);
  std::string fixed = std::to_string(totals.fixed);
  uint64_t problems = totals.problems();
  if (problems == 0) {
    if (totals.files == 0) return {false, "Found no java files to check"};
    if (totals.fixed == 0) return {true, "Success: No problems found in " + files + " files / " + ms + " ms"};
    return {true, "Success: No problems remain in " + files + " files / " + ms + " ms [" + fixed + " fixed]"};
  }
  std::string count = std::to_string(problems);
  if (totals.fixed == 0)
    return {false, "Found " + count + " problems in " + files + " files / " + ms + " ms [" +
                       severity_list(totals) + "]"};
  return {false, count + " problems remain in " + files + " files / " + ms + " ms [" +
                     severity_list(totals) + "] [" + fixed + " fixed]"};
}

}  // namespace vorel::cli
