// Read-only facts about a compiled tree-sitter query that the public API does
// not offer: where each pattern can begin and whether it is one node alone.
// They come from the query's own step table (query_steps.c reads tree-sitter's
// internal structures, so it is built together with the runtime and pinned to
// one runtime version).
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include <tree_sitter/api.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The tree-sitter runtime release whose internal layout query_steps.c reads.
#define VOREL_PINNED_TREE_SITTER_VERSION "0.25.1"

/// Capture ids of a step end at the first one equal to this.
#define VOREL_NO_CAPTURE UINT16_MAX

/// One way a pattern can begin: the node its first step (or one alternative
/// of an alternation at its root) matches.
typedef struct {
  uint32_t pattern;
  /// The node kind; 0 stands for any node (a wildcard root).
  TSSymbol symbol;
  /// A wildcard `(_)` matches named nodes only.
  bool named_only;
  /// `(MISSING)`: matches only nodes the parser inserted.
  bool missing_only;
  /// The step is the single root of the pattern (not one of several
  /// top-level siblings, not a child found below a skipped wildcard parent).
  bool rooted;
  /// The step puts no condition on the node's place among its siblings or
  /// its parent: no field, supertype, last-child anchor or negated field.
  bool plain;
  /// The whole pattern is this node: every alternative is one step without
  /// children, quantifiers or siblings.
  bool single_node;
  /// Capture ids given to the node by this step, in the order a match lists
  /// them; the unused tail holds VOREL_NO_CAPTURE.
  uint16_t captures[3];
} VorelPatternStart;

/// Number of pattern beginnings of `query` (at least one per pattern).
uint32_t vorel_query_start_count(const TSQuery *query);

/// The `index`th pattern beginning, in tree-sitter's own order (by node kind,
/// then pattern index).
VorelPatternStart vorel_query_start(const TSQuery *query, uint32_t index);

#ifdef __cplusplus
}
#endif
