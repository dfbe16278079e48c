// libFuzzer target for the fix engine: any bytes go through parse, the
// diagnostic engine (snippet context off and on) and the fix loop, then the
// "Fix all" path. Besides crashes and sanitizer reports it checks that fixing
// a text that parsed cleanly keeps it free of syntax errors and keeps every
// comment. Built by scripts/build-fuzz.sh; not part of the normal build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "support/diagnostics.h"
#include "support/fix.h"
#include "support/syntax.h"

namespace {

using namespace vorel::support;

// Comment texts in document order, line feeds read as spaces (unwrapping a
// declaration turns the line feeds inside its block comments into spaces).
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
  std::sort(out.begin(), out.end());  // organize imports may move comments
  return out;
}

[[noreturn]] void violated(const char* what) {
  std::fprintf(stderr, "fix property violated: %s\n", what);
  std::abort();
}

void check_fix_loop(Parser& parser, const std::string& text, const Tree& before,
                    bool snippet_context) {
  const EvaluateOptions options{snippet_context, std::string_view("Fuzz.java")};
  auto fixed = fix_loop(parser, text, options);
  if (!fixed || fixed->applied == 0 || fixed->text == text) return;
  parser.reset();
  auto after = parser.parse(fixed->text);
  if (!after) violated("fixed text does not parse");
  // A text with syntax errors may be read quite differently once fixed.
  if (ts_node_has_error(before.root())) return;
  if (ts_node_has_error(after->root())) violated("fixing introduced a syntax error");
  if (comments(before, text) != comments(*after, fixed->text)) violated("a comment changed");
}

void check_fix_all(const Tree& tree, const std::string& text) {
  const CancelFlag& never = never_cancelled();
  const EvaluateOptions options{false, std::nullopt};
  auto findings = evaluate(tree, text, never, options);
  if (!findings) return;
  auto edits = fix_all(tree, text, *findings, options);
  if (!edits) return;
  for (const FixEdit& e : *edits)
    if (e.start > e.end || e.end > text.size()) violated("edit outside the document");
  // Edits of the answer never overlap one another.
  for (std::size_t i = 1; i < edits->size(); ++i)
    if (edits_overlap((*edits)[i], (*edits)[i - 1])) violated("overlapping edits answered");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Parser parser;
  const std::string text(reinterpret_cast<const char*>(data), size);
  parser.reset();
  auto tree = parser.parse(text);
  if (!tree) return 0;
  // Parsing damaged text is the slow part, so each input takes one of the two
  // snippet settings; the corpus covers both.
  check_fix_loop(parser, text, *tree, size % 2 == 1);
  check_fix_all(*tree, text);
  return 0;
}
