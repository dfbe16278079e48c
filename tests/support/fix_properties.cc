#include "support/fix_properties.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "support/diagnostics.h"
#include "support/fix.h"
#include "support/syntax.h"

namespace vorel::test {

namespace {

using namespace vorel::support;

// Comment texts, sorted (organize imports may move comments), line feeds read
// as spaces (unwrapping a declaration turns those inside block comments into
// spaces).
std::vector<std::string> comments(const Tree& tree, std::string_view text) {
  std::vector<std::string> out;
  TSTreeCursor cursor = ts_tree_cursor_new(tree.root());
  for (bool more = true; more;) {
    TSNode node = ts_tree_cursor_current_node(&cursor);
    std::string_view kind = node_kind(node);
    if (kind == "line_comment" || kind == "block_comment") {
      std::string c(node_text(node, text));
      std::replace(c.begin(), c.end(), '\n', ' ');
      out.push_back(std::move(c));
    }
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        more = false;
        break;
      }
    }
  }
  ts_tree_cursor_delete(&cursor);
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string> fix_loop_violation(Parser& parser, const std::string& text,
                                              const Tree& before, bool snippet_context) {
  const EvaluateOptions options{snippet_context, std::string_view("Fuzz.java")};
  auto fixed = fix_loop(parser, text, options);
  if (!fixed || fixed->applied == 0 || fixed->text == text) return std::nullopt;
  parser.reset();
  auto after = parser.parse(fixed->text);
  if (!after) return "fixed text does not parse";
  // A text with syntax errors may be read quite differently once fixed.
  if (ts_node_has_error(before.root())) return std::nullopt;
  if (ts_node_has_error(after->root())) return "fixing introduced a syntax error";
  if (comments(before, text) != comments(*after, fixed->text)) return "a comment changed";
  return std::nullopt;
}

std::optional<std::string> fix_all_violation(const Tree& tree, const std::string& text) {
  const EvaluateOptions options{false, std::nullopt};
  auto findings = evaluate(tree, text, never_cancelled(), options);
  if (!findings) return std::nullopt;
  auto edits = fix_all(tree, text, *findings, options);
  if (!edits) return std::nullopt;
  for (const FixEdit& e : *edits)
    if (e.start > e.end || e.end > text.size()) return "edit outside the document";
  for (std::size_t i = 1; i < edits->size(); ++i)
    if (edits_overlap((*edits)[i], (*edits)[i - 1])) return "overlapping edits answered";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> fix_property_violation(const std::string& text, bool snippet_context) {
  Parser parser;
  auto tree = parser.parse(text);
  if (!tree) return std::nullopt;
  if (auto v = fix_loop_violation(parser, text, *tree, snippet_context)) return v;
  return fix_all_violation(*tree, text);
}

}  // namespace vorel::test
