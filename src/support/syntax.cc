#include "support/syntax.h"

#include "java_grammar.h"

namespace vorel::support {

const TSLanguage* java_language() { return tree_sitter_java_norvik(); }

SourceRange node_range(TSNode node) {
  return SourceRange{ts_node_start_byte(node), ts_node_end_byte(node), ts_node_start_point(node),
                     ts_node_end_point(node)};
}

Parser::Parser() : parser_(ts_parser_new()) {
  VOREL_ASSERT(ts_parser_set_language(parser_.get(), java_language()),
               "parser should be included in the binary");
}

Result<Tree> Parser::parse(std::string_view text) {
  // tree-sitter addresses text with 32-bit offsets.
  if (text.size() > UINT32_MAX) return fail("parser should be setup");
  TSTree* tree = ts_parser_parse_string(parser_.get(), nullptr, text.data(),
                                        static_cast<uint32_t>(text.size()));
  if (tree == nullptr) return fail("parser should be setup");
  return Tree(tree);
}

bool deeper_than(const Tree& tree, std::size_t limit) {
  TSTreeCursor cursor = ts_tree_cursor_new(tree.root());
  std::size_t depth = 0;
  bool deep = false;
  for (;;) {
    // A subtree of too few nodes to reach past the limit is not entered. In
    // real code that is nearly every subtree below the members of a class, so
    // the check (made on every change the server stores) costs little.
    TSNode node = ts_tree_cursor_current_node(&cursor);
    const bool may_reach = depth + ts_node_descendant_count(node) - 1 > limit;
    if (may_reach && ts_tree_cursor_goto_first_child(&cursor)) {
      if (++depth > limit) {
        deep = true;
        break;
      }
      continue;
    }
    bool moved = false;
    while (!(moved = ts_tree_cursor_goto_next_sibling(&cursor))) {
      if (!ts_tree_cursor_goto_parent(&cursor)) break;
      --depth;
    }
    if (!moved) break;
  }
  ts_tree_cursor_delete(&cursor);
  return deep;
}

}  // namespace vorel::support
