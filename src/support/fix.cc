#include "support/fix.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "support/organize_imports.h"
#include "support/queries.h"
#include "support/regex.h"
#include "support/saturating.h"
#include "support/text.h"

namespace vorel::support {

namespace {

// The characters `literal-special-space` reports: White_Space other than
// space, carriage return and line feed. Written in the query dialect and
// translated like the diagnostics query's own copy, so both agree exactly.
constexpr std::string_view kSpecialSpace = "[\\s&&[^\\u0020\\r\\n]]";

const Regex& whitespace_pattern() {
  static const std::unique_ptr<const Regex> pattern =
      expect(Regex::compile(kSpecialSpace), "whitespace regex should compile");
  return *pattern;
}

// What a fix kind sees: the error node's range, its text, the tree and text.
struct FixInput {
  const Fix& fix;
  std::size_t start;
  std::size_t end;
  std::string_view slice;
  const Tree& tree;
  std::string_view text;
};

using FixResult = Result<std::optional<FixEdit>>;

FixEdit replace_range(const FixInput& in, std::string text) {
  return FixEdit{std::move(text), in.start, in.end};
}

FixResult escape_whitespace(const FixInput& in) {
  const Regex& pattern = whitespace_pattern();
  RegexMatch scratch;
  std::string out;
  out.reserve(in.slice.size() + 8);
  std::size_t pos = 0;
  while (pos < in.slice.size()) {
    auto found = pattern.find(in.slice, pos, scratch);
    if (!found) break;
    std::size_t match_start = found->start;
    std::size_t match_end = found->end;
    VOREL_ASSERT(match_end > match_start, "capture should exist");
    out.append(in.slice.substr(pos, match_start - pos));
    for (std::size_t at = match_start; at < match_end;) {
      auto cp = decode_utf8(in.slice, at);
      VOREL_ASSERT(cp.has_value(), "capture should exist");
      out += escape_char(*cp);
    }
    pos = match_end;
  }
  out.append(in.slice.substr(pos));
  return replace_range(in, std::move(out));
}

// Whether a `//` comment overlaps [start, end): joining its line with the next
// would turn the following code into comment text.
bool has_line_comment(TSNode root, std::size_t start, std::size_t end) {
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  bool found = false;
  for (bool more = true; more && !found;) {
    TSNode node = ts_tree_cursor_current_node(&cursor);
    bool overlaps = ts_node_start_byte(node) < end && ts_node_end_byte(node) > start;
    if (overlaps && node_kind(node) == "line_comment") {
      found = true;
    } else if (!(overlaps && ts_tree_cursor_goto_first_child(&cursor))) {
      while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
        if (!ts_tree_cursor_goto_parent(&cursor)) {
          more = false;
          break;
        }
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  return found;
}

FixResult line_unwrap(const FixInput& in) {
  if (has_line_comment(in.tree.root(), in.start, in.end)) return std::nullopt;
  std::string out(in.slice);
  std::replace(out.begin(), out.end(), '\n', ' ');
  return replace_range(in, std::move(out));
}

FixResult organize(const FixInput& in) { return organize_imports(in.tree, in.text); }

FixResult static_text(const FixInput& in) { return replace_range(in, in.fix.arg); }

FixResult to_upper(const FixInput& in) {
  icu::UnicodeString upper = icu::UnicodeString::fromUTF8(
      icu::StringPiece(in.slice.data(), static_cast<int32_t>(in.slice.size())));
  upper.toUpper(icu::Locale::getRoot());
  std::string out;
  upper.toUTF8String(out);
  return replace_range(in, std::move(out));
}

using FixFunction = FixResult (*)(const FixInput&);

// Indexed by FixKind.
constexpr std::array<FixFunction, 5> kFixFunctions = {
    escape_whitespace,  // EscapeWhitespace
    line_unwrap,        // LineUnwrap
    organize,           // OrganizeImports
    static_text,        // Static
    to_upper,           // ToUpper
};

Result<std::vector<FixEdit>> sorted_unique_fixes(std::span<const Finding> findings,
                                                 const Tree& tree, std::string_view text) {
  auto edits = collect_fixes(findings, tree, text);
  if (!edits) return edits;
  return dedup_fixes(std::move(*edits));
}

bool any_neighbours_overlap(std::span<const FixEdit> edits) {
  for (std::size_t i = 1; i < edits.size(); ++i)
    if (edits_overlap(edits[i], edits[i - 1])) return true;
  return false;
}

}  // namespace

std::string escape_char(char32_t cp) {
  if (cp == U'\t') return "\\t";
  if (cp == U'\f') return "\\f";
  auto unit = [](char32_t u) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    std::string out = "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    return out;
  };
  if (cp <= 0xFFFF) return unit(cp);
  char32_t offset = cp - 0x10000;
  return unit(0xD800 + (offset >> 10)) + unit(0xDC00 + (cp & 0x3FF));
}

Result<std::optional<FixEdit>> compute_fix(const Fix& fix, std::size_t start, std::size_t end,
                                           const Tree& tree, std::string_view text) {
  if (end < start || end > text.size()) return fail("valid range");
  std::string_view slice = text.substr(start, end - start);
  if (!is_valid_utf8(slice)) return fail("invalid utf-8");
  auto kind = static_cast<std::size_t>(fix.kind);
  VOREL_ASSERT(kind < kFixFunctions.size(), "fix kind should be known");
  return kFixFunctions[kind](FixInput{fix, start, end, slice, tree, text});
}

Result<std::optional<FixEdit>> finding_fix(const Finding& finding, const Tree& tree,
                                           std::string_view text) {
  const Rule& rule = rule_at(finding.rule);
  if (!rule.fix) return std::nullopt;
  return compute_fix(*rule.fix, finding.range.start_byte, finding.range.end_byte, tree, text);
}

Result<std::vector<FixEdit>> collect_fixes(std::span<const Finding> findings, const Tree& tree,
                                           std::string_view text) {
  std::vector<FixEdit> edits;
  for (const Finding& finding : findings) {
    auto edit = finding_fix(finding, tree, text);
    if (!edit) return tl::make_unexpected(std::move(edit.error()));
    if (*edit) edits.push_back(std::move(**edit));
  }
  std::stable_sort(edits.begin(), edits.end(), [](const FixEdit& a, const FixEdit& b) {
    return a.start != b.start ? a.start > b.start : a.end > b.end;
  });
  return edits;
}

std::vector<FixEdit> dedup_fixes(std::vector<FixEdit> edits) {
  edits.erase(std::unique(edits.begin(), edits.end()), edits.end());
  return edits;
}

bool edits_overlap(const FixEdit& edit, const FixEdit& last) {
  return edit.start < last.end && last.start < edit.end;
}

AppliedFixes apply_fixes(std::string text, std::span<const FixEdit> edits) {
  AppliedFixes out;
  const FixEdit* last = nullptr;
  for (const FixEdit& edit : edits) {
    if (last != nullptr && edits_overlap(edit, *last)) {
      out.complete = false;
      continue;
    }
    VOREL_ASSERT(edit.start <= edit.end && edit.end <= text.size(), "valid range");
    text.replace(edit.start, edit.end - edit.start, edit.text);
    out.applied = saturating_add(out.applied, 1);
    last = &edit;
  }
  out.text = std::move(text);
  return out;
}

Result<FixLoopResult> fix_loop(Parser& parser, std::string text, const EvaluateOptions& options) {
  constexpr int kPassLimit = 10;  // passes 1 to 9 run
  FixLoopResult out;
  bool stale_findings = false;
  for (int pass = 1;; ++pass) {
    auto checked = check_text(parser, text, options);
    if (!checked) return tl::make_unexpected(std::move(checked.error()));
    std::vector<Finding>& findings = checked->findings;
    if (findings.empty()) break;
    auto edits = collect_fixes(findings, checked->tree, text);
    if (!edits) return tl::make_unexpected(std::move(edits.error()));
    if (edits->empty()) {
      out.findings = std::move(findings);
      break;
    }
    bool complete = edits->size() == findings.size();
    std::vector<FixEdit> unique = dedup_fixes(std::move(*edits));
    AppliedFixes applied = apply_fixes(std::move(text), unique);
    text = std::move(applied.text);
    out.applied = saturating_add(out.applied, applied.applied);
    if (complete && applied.complete) break;
    if (pass + 1 == kPassLimit) {
      stale_findings = true;
      break;
    }
  }
  // The last pass changed the text after finding what it reports; check the
  // final text once more so that reported ranges point into what is written.
  if (stale_findings) {
    auto checked = check_text(parser, text, options);
    if (!checked) return tl::make_unexpected(std::move(checked.error()));
    out.findings = std::move(checked->findings);
  }
  out.text = std::move(text);
  return out;
}

Result<std::vector<FixEdit>> fix_all(const Tree& tree, std::string_view text,
                                     std::span<const Finding> findings,
                                     const EvaluateOptions& options) {
  constexpr int kApplicationLimit = 10;  // applications 1 to 9 run
  auto edits = sorted_unique_fixes(findings, tree, text);
  if (!edits) return edits;
  if (edits->empty() || !any_neighbours_overlap(*edits)) return edits;

  Parser parser;
  std::string copy(text);
  for (int application = 1;; ) {
    AppliedFixes applied = apply_fixes(std::move(copy), *edits);
    copy = std::move(applied.text);
    if (applied.complete) break;
    auto checked = check_text(parser, copy, options);
    if (!checked) return tl::make_unexpected(std::move(checked.error()));
    edits = sorted_unique_fixes(checked->findings, checked->tree, copy);
    if (!edits) return edits;
    if (edits->empty() || ++application == kApplicationLimit) break;
  }
  return std::vector<FixEdit>{FixEdit{std::move(copy), 0, text.size()}};
}

}  // namespace vorel::support
