// What the public tree-sitter API does not offer: where each pattern of a
// compiled query can begin and whether it is one node alone (read from the
// query's own step table), and a walk over a tree's visible nodes that hands
// only the nodes asked for to the caller. tree_sitter_internals.c reads the
// runtime's internal structures, so it is built together with the runtime and
// pinned to one runtime version.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#include <tree_sitter/api.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The tree-sitter runtime release whose internal layout tree_sitter_internals.c reads.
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
  /// The pattern begins with one of several top-level siblings (a repetition
  /// such as `(line_comment)+`): it can only be matched from its parent.
  bool sibling_run;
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

/// The node kind of the first child step of pattern `pattern` when no match
/// can begin without a child of that kind: the pattern has no optional,
/// alternative or repeated part, and that step names a kind (not `_`) and no
/// field (a child under a field is one the grammar nearly always has).
/// Otherwise 0. Every node a match captures below its root is that child or
/// comes after it.
TSSymbol vorel_query_first_child_kind(const TSQuery *query, uint32_t pattern);

/// Whether pattern `pattern` is a run of siblings of one kind and nothing
/// more (`(line_comment)+ @c`, predicates aside): its kind (a named or
/// anonymous node, not `_`, ERROR or MISSING, without field) and the one
/// capture of its nodes.
bool vorel_query_sibling_run(const TSQuery *query, uint32_t pattern, TSSymbol *symbol,
                             uint16_t *capture);

#define VOREL_MAX_STEP_KINDS 8
#define VOREL_MAX_NEGATED_FIELDS 2

/// One step of a pattern that is a plain tree of nodes.
typedef struct {
  /// The node kind; 0 stands for any node but ERROR (a wildcard).
  TSSymbol symbol;
  /// An alternation of childless nodes (`[(a) (b)]`) lists every kind it
  /// accepts here, `symbol` being the first; otherwise only `symbol`.
  TSSymbol kinds[VOREL_MAX_STEP_KINDS];
  uint8_t kind_count;
  /// A wildcard `(_)` matches named nodes only.
  bool named_only;
  /// The field the node must have in its parent; 0 for none.
  TSFieldId field;
  /// Nesting below the pattern's root (the root is 0).
  uint16_t depth;
  /// As in VorelPatternStart.
  uint16_t captures[3];
  /// `(kind)?`: a childless step the match may go without.
  bool optional;
  /// `. (kind)`: the first named node after the step before it (or the
  /// first named child) must be this step's node.
  bool immediate;
  /// `!field`: fields the node must have no child in (0 past the last).
  TSFieldId negated_fields[VOREL_MAX_NEGATED_FIELDS];
  /// A supertype the node must be wrapped in (`(_unannotated_type)`), 0 for
  /// none: the wildcard matches its subtypes only.
  TSSymbol supertype;
} VorelTreeStep;

/// The steps of pattern `pattern` in pattern order when it is a plain tree:
/// one root of a named kind, and below it only nodes given by kind (or `_`,
/// or a supertype) and field, with at most two negated fields, without
/// `MISSING` or anchors other than `.` before a child,
/// without quantifiers other than `?` on a childless node, and without
/// alternatives other than a choice of kinds for a childless node. Returns how many steps were written to `steps`,
/// or 0 when the pattern is not such a tree or has more than `max` steps.
uint32_t vorel_query_tree(const TSQuery *query, uint32_t pattern, VorelTreeStep *steps, uint32_t max);

/// A visible child and the field a query cursor standing on it would report.
typedef struct {
  TSNode node;
  TSFieldId field;
  /// ts_node_symbol and ts_node_is_named of `node`.
  TSSymbol symbol;
  bool named;
} VorelChild;

/// The visible children of `node` (the children of hidden children taken in
/// their place), each with the field tree-sitter's query cursor gives it: its
/// own, or that of the nearest hidden ancestor below `node` that has one.
/// Writes the first `capacity` to `children` and returns how many there are.
uint32_t vorel_children(TSNode node, VorelChild *children, uint32_t capacity);

/// Whether the `index`th of vorel_children(`node`) lies inside a hidden node
/// of kind `supertype` below `node`, as a query step `(supertype)` requires.
bool vorel_child_has_supertype(TSNode node, uint32_t index, TSSymbol supertype);

/// Called by vorel_walk for a visible node: its visible parent (a null node
/// for the root), its nesting depth among visible nodes (the root is 0) and
/// its pre-order index among them. Returns false to end the walk.
typedef bool (*VorelVisit)(void *payload, TSNode node, TSNode parent, uint32_t depth,
                           uint32_t order);

/// Which nodes vorel_walk hands to its visitor.
typedef struct {
  /// By public symbol: nonzero for kinds to visit. `symbol_count` entries and
  /// one more, the last standing for ERROR nodes.
  const uint8_t *kinds;
  uint32_t symbol_count;
  /// Visit every node the parser inserted (MISSING).
  bool missing;
  /// While the pointee is true, visit every node.
  const bool *all;
  /// Also visit every node whose pre-order index is a multiple of this power
  /// of two, so that the visitor can poll a cancellation flag.
  uint32_t tick;
  /// Subtrees the visitor needs no node of, or NULL. Indexed as `kinds`:
  /// nonzero for kinds below whose nodes the walk may step over everything
  /// (the node itself is still visited) when the subtree has no error, no
  /// offset of `marks` (sorted) lies in its text and `*all` is false after
  /// the node's visit. The walk's pre-order indices count the nodes stepped
  /// over.
  const uint8_t *skippable;
  const uint32_t *marks;
  uint32_t mark_count;
} VorelWalkFilter;

/// Walks the visible nodes of `tree` in pre-order, as a TSTreeCursor would,
/// and visits those `filter` selects. Nodes handed out are the ones a
/// TSTreeCursor or query cursor would give (same ids).
void vorel_walk(const TSTree *tree, const VorelWalkFilter *filter, VorelVisit visit, void *payload);

/// A place in a tree's pre-order walk between two raw children of one node,
/// where the walk can be split: the nodes before it all start before
/// `start_byte`, the nodes from it on all start at or after it (the child
/// after the cut has whitespace before it, so no node of either side can
/// share that byte with the other).
#define VOREL_MAX_CUT_DEPTH 48
typedef struct {
  /// The raw child indices from the root to the child the cut comes before.
  uint32_t depth;
  uint32_t index[VOREL_MAX_CUT_DEPTH];
  /// The raw node whose children the cut is between.
  const void *parent;
  /// The pre-order index of the first visible node from the cut on (the
  /// count of visible nodes before it).
  uint32_t order;
  uint32_t start_byte;
} VorelCut;

/// A cut whose order is as near `target` as the tree allows: it goes down
/// into the child holding the target while no boundary of the current node
/// is within `tolerance` nodes of it. False when the tree has no such place.
bool vorel_find_cut(const TSTree *tree, uint32_t target, uint32_t tolerance, VorelCut *cut);

/// A visible node as vorel_walk hands it to its visitor.
typedef struct {
  TSNode node;
  TSNode parent;
  uint32_t depth;
  uint32_t order;
} VorelVisited;

/// The visible nodes whose subtrees the cut is inside, outermost (the root)
/// first: the nodes before the cut that a walk from it is still below.
/// Writes the first `capacity` and returns how many there are.
uint32_t vorel_cut_ancestors(const TSTree *tree, const VorelCut *cut, VorelVisited *out,
                             uint32_t capacity);

/// vorel_walk over the part of the walk from cut `from` (NULL: the start) up
/// to cut `to` (NULL: the end), with the depths and pre-order indices of the
/// whole walk.
void vorel_walk_between(const TSTree *tree, const VorelCut *from, const VorelCut *to,
                        const VorelWalkFilter *filter, VorelVisit visit, void *payload);

#ifdef __cplusplus
}
#endif
