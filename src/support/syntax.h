// Java syntax trees: RAII owners for the tree-sitter parser and tree, and the
// node helpers every feature uses. A Parser belongs to one thread; a Tree may
// be read by one thread at a time (copy it with Tree::copy() to share).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <tree_sitter/api.h>

#include "support/result.h"

namespace vorel::support {

/// The Java language compiled into the executable.
const TSLanguage* java_language();

/// Byte offsets plus (row, column) points of a node; columns count bytes.
struct SourceRange {
  uint32_t start_byte = 0;
  uint32_t end_byte = 0;
  TSPoint start_point{0, 0};
  TSPoint end_point{0, 0};

  bool operator==(const SourceRange& o) const {
    return start_byte == o.start_byte && end_byte == o.end_byte &&
           start_point.row == o.start_point.row && start_point.column == o.start_point.column &&
           end_point.row == o.end_point.row && end_point.column == o.end_point.column;
  }
};

SourceRange node_range(TSNode node);

class Tree {
 public:
  explicit Tree(TSTree* tree) : tree_(tree) {}
  TSNode root() const { return ts_tree_root_node(tree_.get()); }
  TSTree* get() const { return tree_.get(); }
  /// A cheap shallow copy that another thread may query.
  Tree copy() const { return Tree(ts_tree_copy(tree_.get())); }

 private:
  struct Deleter {
    void operator()(TSTree* t) const { ts_tree_delete(t); }
  };
  std::unique_ptr<TSTree, Deleter> tree_;
};

class Parser {
 public:
  /// Aborts with "parser should be included in the binary" when the grammar's
  /// ABI is not accepted by the runtime.
  Parser();
  /// Parses the whole text from scratch; "parser should be setup" when the
  /// parser returns no tree.
  Result<Tree> parse(std::string_view text);
  /// Forgets any partial state of an earlier parse.
  void reset() { ts_parser_reset(parser_.get()); }
  TSParser* get() const { return parser_.get(); }

 private:
  struct Deleter {
    void operator()(TSParser* p) const { ts_parser_delete(p); }
  };
  std::unique_ptr<TSParser, Deleter> parser_;
};

/// The source bytes between the node's start and end byte.
inline std::string_view node_text(TSNode node, std::string_view source) {
  uint32_t start = ts_node_start_byte(node);
  uint32_t end = ts_node_end_byte(node);
  if (start > source.size()) return {};
  if (end > source.size()) end = static_cast<uint32_t>(source.size());
  return source.substr(start, end - start);
}

inline std::string_view node_kind(TSNode node) { return ts_node_type(node); }

/// The child of `ancestor` that contains `descendant` (null when none).
inline TSNode child_containing(TSNode ancestor, TSNode descendant) {
  return ts_node_child_with_descendant(ancestor, descendant);
}

}  // namespace vorel::support
