// The tree-sitter runtime, built as one unit together with a few readers of
// its compiled queries and trees. Including the runtime's amalgamation here,
// instead of copying its private struct definitions, means a runtime whose
// internals changed fails to compile rather than being misread; the pinned
// version in tree_sitter_internals.h is checked against package-lock.json by a test.
#include "lib.c"

#include "tree_sitter_internals.h"

_Static_assert(MAX_STEP_CAPTURE_COUNT == 3, "VorelPatternStart holds three capture ids");

uint32_t vorel_query_start_count(const TSQuery *query) { return query->pattern_map.size; }

// Whether pattern `pattern_index` is a single node: every branch of its root
// is one step, followed directly by the end of the pattern or by the dead-end
// step that closes an alternation branch.
static bool pattern_is_single_node(const TSQuery *query, uint32_t pattern_index) {
  const QueryPattern *pattern = array_get(&query->patterns, pattern_index);
  uint32_t end = pattern->steps.offset + pattern->steps.length;
  for (uint32_t i = pattern->steps.offset; i < end; i++) {
    const QueryStep *step = array_get(&query->steps, i);
    if (step->depth == PATTERN_DONE_MARKER) break;
    if (step->depth != 0 || step->is_pass_through) return false;
    if (step->is_dead_end) continue;
    const QueryStep *next = array_get(&query->steps, i + 1);
    if (next->depth != PATTERN_DONE_MARKER && !next->is_dead_end) return false;
  }
  return true;
}

VorelPatternStart vorel_query_start(const TSQuery *query, uint32_t index) {
  const PatternEntry *entry = array_get(&query->pattern_map, index);
  const QueryStep *step = array_get(&query->steps, entry->step_index);
  VorelPatternStart start;
  start.pattern = entry->pattern_index;
  start.symbol = step->symbol;
  start.named_only = step->is_named;
  start.missing_only = step->is_missing;
  start.rooted = entry->is_rooted && step->depth == 0;
  start.sibling_run = !entry->is_rooted && step->depth == 0;
  start.plain = !step->field && !step->supertype_symbol && !step->is_last_child &&
                !step->negated_field_list_id;
  start.single_node = pattern_is_single_node(query, entry->pattern_index);
  for (unsigned k = 0; k < MAX_STEP_CAPTURE_COUNT; k++) start.captures[k] = step->capture_ids[k];
  return start;
}

bool vorel_query_sibling_run(const TSQuery *query, uint32_t pattern_index, TSSymbol *symbol,
                             uint16_t *capture) {
  const QueryPattern *pattern = array_get(&query->patterns, pattern_index);
  if (pattern->steps.length != 3) return false;
  uint32_t first = pattern->steps.offset;
  const QueryStep *node = array_get(&query->steps, first);
  const QueryStep *repeat = array_get(&query->steps, first + 1);
  const QueryStep *done = array_get(&query->steps, first + 2);
  // The compiled form of `(kind)+ @capture`: the node, then a step that
  // goes back to it for the very next sibling, then the end.
  bool plain_node = node->depth == 0 && node->symbol != WILDCARD_SYMBOL &&
                    node->symbol != ts_builtin_sym_error && !node->supertype_symbol &&
                    !node->field && !node->negated_field_list_id && !node->is_missing &&
                    !node->is_immediate && !node->is_last_child && !node->is_pass_through &&
                    !node->is_dead_end && node->alternative_index == NONE &&
                    node->capture_ids[0] != NONE && node->capture_ids[1] == NONE;
  bool repeats = repeat->depth == 0 && repeat->is_pass_through && repeat->alternative_is_immediate &&
                 repeat->alternative_index == first && repeat->capture_ids[0] == NONE;
  if (!plain_node || !repeats || done->depth != PATTERN_DONE_MARKER) return false;
  *symbol = node->symbol;
  *capture = node->capture_ids[0];
  return true;
}

TSSymbol vorel_query_first_child_kind(const TSQuery *query, uint32_t pattern_index) {
  const QueryPattern *pattern = array_get(&query->patterns, pattern_index);
  uint32_t end = pattern->steps.offset + pattern->steps.length;
  TSSymbol first = 0;
  for (uint32_t i = pattern->steps.offset; i < end; i++) {
    const QueryStep *step = array_get(&query->steps, i);
    if (step->depth == PATTERN_DONE_MARKER) break;
    if (step->alternative_index != NONE || step->is_dead_end || step->is_pass_through ||
        step->supertype_symbol != 0 || step->is_missing)
      return 0;
    if (i > pattern->steps.offset && step->depth == 0) return 0;  // top-level siblings
    if (step->depth == 1 && first == 0) {
      // A child under a field (`name:`) is one the grammar nearly always
      // has: waiting for it would gain nothing.
      if (step->symbol == WILDCARD_SYMBOL || step->field != 0) return 0;
      first = step->symbol;
    }
  }
  return first;
}

// Whether step `i` of a tree pattern has no child steps.
static bool step_is_leaf(const TSQuery *query, uint32_t i, uint32_t end) {
  const QueryStep *step = array_get(&query->steps, i);
  if (i + 1 >= end) return true;
  const QueryStep *next = array_get(&query->steps, i + 1);
  return next->depth == PATTERN_DONE_MARKER || next->is_dead_end || next->depth <= step->depth;
}

static bool step_is_plain(const QueryStep *step) {
  return !step->is_dead_end && !step->is_pass_through && step->supertype_symbol == 0 &&
         !step->is_missing && !step->is_immediate && !step->is_last_child &&
         step->negated_field_list_id == 0;
}

// A step of a tree below its root: plain but for a `.` before it, kind or a
// wildcard for a supertype (`(_unannotated_type)`).
static bool step_is_tree_child(const QueryStep *step) {
  if (step->supertype_symbol != 0 && step->symbol != WILDCARD_SYMBOL) return false;
  return !step->is_dead_end && !step->is_pass_through && !step->is_missing &&
         !step->is_last_child;
}

// The negated fields of `step` into `out` (0 past the last); false when
// there are more than it holds.
static bool read_negated_fields(const TSQuery *query, const QueryStep *step, TSFieldId *out) {
  for (unsigned k = 0; k < VOREL_MAX_NEGATED_FIELDS; k++) out[k] = 0;
  if (step->negated_field_list_id == 0) return true;
  for (unsigned k = 0;; k++) {
    TSFieldId field = *array_get(&query->negated_fields, step->negated_field_list_id + k);
    if (field == 0) return true;
    if (k == VOREL_MAX_NEGATED_FIELDS) return false;
    out[k] = field;
  }
}

// Reads the alternation of childless nodes beginning at step `*index` into
// `out` (its first branch is already there) and moves `*index` to its last
// branch; false when the alternation is anything else. Tree-sitter compiles
// `[(a) (b) (c)]` as: a (alternative: b), a dead end (alternative: past c),
// b (alternative: c), a dead end (alternative: past c), c.
static bool read_leaf_alternation(const TSQuery *query, uint32_t *index, uint32_t end,
                                  VorelTreeStep *out) {
  const QueryStep *first = array_get(&query->steps, *index);
  uint32_t branch = *index;
  uint32_t after = NONE;
  for (;;) {
    const QueryStep *step = array_get(&query->steps, branch);
    if (!step_is_plain(step) || step->symbol == WILDCARD_SYMBOL || step->depth != first->depth ||
        step->field != first->field || !step_is_leaf(query, branch, end) ||
        memcmp(step->capture_ids, first->capture_ids, sizeof step->capture_ids) != 0)
      return false;
    if (branch != *index) {
      if (out->kind_count == VOREL_MAX_STEP_KINDS) return false;
      out->kinds[out->kind_count++] = step->symbol;
    }
    if (step->alternative_index == NONE) break;
    if (branch + 2 >= end || step->alternative_index != branch + 2) return false;
    const QueryStep *dead_end = array_get(&query->steps, branch + 1);
    if (!dead_end->is_dead_end || (after != NONE && dead_end->alternative_index != after)) return false;
    after = dead_end->alternative_index;
    branch += 2;
  }
  if (after != branch + 1) return false;
  *index = branch;
  return true;
}

uint32_t vorel_query_tree(const TSQuery *query, uint32_t pattern_index, VorelTreeStep *steps, uint32_t max) {
  const QueryPattern *pattern = array_get(&query->patterns, pattern_index);
  uint32_t end = pattern->steps.offset + pattern->steps.length;
  uint32_t count = 0;
  for (uint32_t i = pattern->steps.offset; i < end; i++) {
    const QueryStep *step = array_get(&query->steps, i);
    if (step->depth == PATTERN_DONE_MARKER) break;
    if (count == 0 ? !step_is_plain(step) : !step_is_tree_child(step)) return 0;
    if (count == 0 ? step->depth != 0 || step->symbol == WILDCARD_SYMBOL ||
                         step->alternative_index != NONE
                   : step->depth == 0 || step->depth > steps[count - 1].depth + 1)
      return 0;
    if (count == max) return 0;
    VorelTreeStep *out = &steps[count++];
    out->symbol = step->symbol;
    out->kinds[0] = step->symbol;
    out->kind_count = 1;
    out->named_only = step->is_named;
    out->field = step->field;
    out->depth = step->depth;
    out->optional = false;
    out->immediate = step->is_immediate;
    if (!read_negated_fields(query, step, out->negated_fields)) return 0;
    out->supertype = step->supertype_symbol;
    for (unsigned k = 0; k < MAX_STEP_CAPTURE_COUNT; k++) out->captures[k] = step->capture_ids[k];
    // `(kind)?` on a childless node: its alternative is the step after it.
    if (step->alternative_index == i + 1 && step_is_leaf(query, i, end)) {
      out->optional = true;
      continue;
    }
    if (step->alternative_index != NONE &&
        (out->supertype != 0 || !read_leaf_alternation(query, &i, end, out)))
      return 0;
  }
  return count;
}

// One hidden node (or the visible parent itself) whose children are being
// listed.
typedef struct {
  Subtree parent;
  const TSSymbol *aliases;
  const TSFieldMapEntry *fields, *fields_end;
  Length position;  // of the next child
  uint32_t child_index;
  uint32_t structural_index;
  TSFieldId field;  // what a child without a field of its own gets
} ChildFrame;

static ChildFrame child_frame(const TSLanguage *language, Subtree parent, Length position,
                              TSFieldId field) {
  ChildFrame frame = {
      .parent = parent,
      .aliases = ts_language_alias_sequence(language, parent.ptr->production_id),
      .position = position,
      .field = field,
  };
  ts_language_field_map(language, parent.ptr->production_id, &frame.fields, &frame.fields_end);
  // Every child's node data is read in turn: fetch them together.
  const Subtree *children = ts_subtree_children(parent);
  uint32_t ahead = parent.ptr->child_count < 16 ? parent.ptr->child_count : 16;
  for (uint32_t k = 0; k < ahead; k++)
    if (!children[k].data.is_inline) __builtin_prefetch(children[k].ptr);
  return frame;
}

// The walk of vorel_children. With `target` set it stops at the visible child
// of that index instead and says whether a hidden node of kind `supertype`
// wraps it (*found).
static inline __attribute__((always_inline)) uint32_t list_visible_children(
    TSNode node, VorelChild *children, uint32_t capacity, uint32_t target, TSSymbol supertype,
    bool *found) {
  const TSTree *tree = node.tree;
  const TSLanguage *language = tree->language;
  Subtree parent = *(const Subtree *)node.id;
  if (ts_subtree_child_count(parent) == 0) return 0;
  uint32_t count = 0;
  // Hidden nodes nest a few levels (repetitions are balanced trees), so the
  // frames live on the stack unless a tree is unusually deep.
  enum { kInlineFrames = 32 };
  ChildFrame inline_frames[kInlineFrames];
  Array(ChildFrame) heap_frames = array_new();
  ChildFrame *frames = inline_frames;
  uint32_t depth = 0;
  Length start = {.bytes = node.context[0], .extent = {node.context[1], node.context[2]}};
  frames[depth++] = child_frame(language, parent, start, 0);
  while (depth > 0) {
    ChildFrame *frame = &frames[depth - 1];
    uint32_t child_count = frame->parent.ptr->child_count;
    if (frame->child_index == child_count) {
      depth--;
      if (frames != inline_frames) heap_frames.size--;
      continue;
    }
    const Subtree *siblings = ts_subtree_children(frame->parent);
    const Subtree *child = &siblings[frame->child_index];
    Length position = frame->position;
    TSSymbol alias = 0;
    TSFieldId field = frame->field;
    if (!ts_subtree_extra(*child)) {
      if (frame->aliases) alias = frame->aliases[frame->structural_index];
      for (const TSFieldMapEntry *map = frame->fields; map < frame->fields_end; map++) {
        if (!map->inherited && map->child_index == frame->structural_index) {
          field = map->field_id;
          break;
        }
      }
      frame->structural_index++;
    }
    frame->position = length_add(position, ts_subtree_size(*child));
    frame->child_index++;
    if (frame->child_index < child_count)
      frame->position = length_add(frame->position, ts_subtree_padding(siblings[frame->child_index]));
    if (frame->child_index + 15 < child_count && !siblings[frame->child_index + 15].data.is_inline)
      __builtin_prefetch(siblings[frame->child_index + 15].ptr);  // keeps 16 in flight
    if (alias || ts_subtree_visible(*child)) {
      if (count == target) {
        // The frames below the first are the hidden nodes around the child.
        for (uint32_t k = 1; k < depth && !*found; k++)
          *found = ts_subtree_symbol(frames[k].parent) == supertype;
        break;
      }
      if (count < capacity) {
        TSSymbol symbol = alias ? alias : ts_subtree_symbol(*child);
        bool named = alias ? ts_language_symbol_metadata(language, alias).named : ts_subtree_named(*child);
        children[count] = (VorelChild){ts_node_new(tree, child, position, alias), field,
                                       ts_language_public_symbol(language, symbol), named};
      }
      count++;
    } else if (ts_subtree_child_count(*child) > 0) {
      ChildFrame next = child_frame(language, *child, position, field);
      if (frames == inline_frames && depth == kInlineFrames) {
        array_extend(&heap_frames, depth, inline_frames);  // heap_frames.size == depth from here
        frames = heap_frames.contents;
      }
      if (frames == inline_frames) {
        frames[depth++] = next;
      } else {
        array_push(&heap_frames, next);
        frames = heap_frames.contents;
        depth++;
      }
    }
  }
  array_delete(&heap_frames);
  return count;
}

uint32_t vorel_children(TSNode node, VorelChild *children, uint32_t capacity) {
  return list_visible_children(node, children, capacity, UINT32_MAX, 0, NULL);
}

bool vorel_child_has_supertype(TSNode node, uint32_t index, TSSymbol supertype) {
  bool found = false;
  list_visible_children(node, NULL, 0, index, supertype, &found);
  return found;
}

// One parent whose children are being walked.
typedef struct {
  Subtree parent;
  TSNode visible_parent;  // the node handed out as the children's parent
  const TSSymbol *aliases;
  Length position;  // of the next child
  uint32_t child_index;
  uint32_t structural_index;
  uint32_t depth;  // of the visible children
} WalkFrame;

typedef Array(WalkFrame) WalkStack;

// The frame of the root's children, where every walk begins.
static WalkFrame root_frame(const TSTree *tree) {
  return (WalkFrame){
      .parent = tree->root,
      .visible_parent = ts_tree_root_node(tree),
      .aliases = ts_language_alias_sequence(tree->language, tree->root.ptr->production_id),
      .position = ts_subtree_padding(tree->root),
      .depth = 1,
  };
}

// Moves `frame` past its current child as the walk does, and says what the
// child was: its alias (0: none), position and whether it is visible.
// `children` and `count` are the frame's parent's, read once by the caller.
static inline __attribute__((always_inline)) const Subtree *step_over(
    WalkFrame *frame, const Subtree *children, uint32_t count, TSSymbol *alias, Length *position,
    bool *visible) {
  const Subtree *child = &children[frame->child_index];
  *position = frame->position;
  *alias = 0;
  if (!ts_subtree_extra(*child)) {
    if (frame->aliases) *alias = frame->aliases[frame->structural_index];
    frame->structural_index++;
  }
  frame->position = length_add(*position, ts_subtree_size(*child));
  frame->child_index++;
  if (frame->child_index < count)
    frame->position = length_add(frame->position, ts_subtree_padding(children[frame->child_index]));
  *visible = *alias || ts_subtree_visible(*child);
  return child;
}

// The frame of `child`'s children, `child` having been stepped over in `frame`.
static inline __attribute__((always_inline)) WalkFrame child_walk_frame(
    const TSTree *tree, const WalkFrame *frame, const Subtree *child, TSSymbol alias,
    Length position, bool visible) {
  return (WalkFrame){
      .parent = *child,
      .visible_parent = visible ? ts_node_new(tree, child, position, alias) : frame->visible_parent,
      .aliases = ts_language_alias_sequence(tree->language, child->ptr->production_id),
      .position = position,
      .depth = visible ? frame->depth + 1 : frame->depth,
  };
}

// Visible nodes in a raw child's subtree, the child included.
static uint32_t visible_count(const Subtree *child, bool visible) {
  return (visible ? 1 : 0) + ts_subtree_visible_descendant_count(*child);
}

bool vorel_find_cut(const TSTree *tree, uint32_t target, uint32_t tolerance, VorelCut *cut) {
  if (ts_subtree_child_count(tree->root) == 0) return false;
  WalkFrame frame = root_frame(tree);
  uint32_t order = 1;  // the root comes first
  cut->depth = 0;
  while (cut->depth < VOREL_MAX_CUT_DEPTH) {
    // The boundary nearest the target among this node's children, and the
    // child holding the target.
    WalkFrame scan = frame;
    uint32_t count = frame.parent.ptr->child_count;
    uint32_t best = 0, best_order = 0, best_byte = 0, best_distance = UINT32_MAX;
    uint32_t inner = count, inner_order = 0;
    WalkFrame inner_frame = frame;
    for (uint32_t i = 0; i < count; i++) {
      const Subtree *next = &ts_subtree_children(frame.parent)[i];
      if (i > 0 && ts_subtree_padding(*next).bytes > 0) {
        uint32_t distance = order > target ? order - target : target - order;
        if (distance < best_distance) {
          best = i, best_order = order, best_byte = scan.position.bytes, best_distance = distance;
        }
      }
      TSSymbol alias;
      Length position;
      bool visible;
      const Subtree *child = step_over(&scan, ts_subtree_children(scan.parent), count, &alias,
                                       &position, &visible);
      uint32_t n = visible_count(child, visible);
      if (target >= order && target < order + n && ts_subtree_child_count(*child) > 0) {
        inner = i;
        inner_order = order + (visible ? 1 : 0);
        inner_frame = child_walk_frame(tree, &scan, child, alias, position, visible);
      }
      order += n;
    }
    if (best_distance <= tolerance || inner == count || cut->depth + 1 == VOREL_MAX_CUT_DEPTH) {
      if (best_distance == UINT32_MAX) return false;
      cut->index[cut->depth++] = best;
      cut->parent = frame.parent.ptr;
      cut->order = best_order;
      cut->start_byte = best_byte;
      return true;
    }
    cut->index[cut->depth++] = inner;
    frame = inner_frame;
    order = inner_order;
  }
  return false;
}

// Builds the walk's stack as it stands right before the cut, and lists the
// visible nodes on the way (the cut's ancestors). Returns the count of them.
static uint32_t descend_to(const TSTree *tree, const VorelCut *cut, WalkStack *stack,
                           VorelVisited *out, uint32_t capacity) {
  uint32_t listed = 0;
  if (capacity > 0)
    out[0] = (VorelVisited){.node = ts_tree_root_node(tree), .parent = (TSNode){0}};
  listed++;
  uint32_t order = 1;
  array_push(stack, root_frame(tree));
  for (uint32_t level = 0; level < cut->depth; level++) {
    WalkFrame *frame = array_back(stack);
    uint32_t target = cut->index[level];
    TSSymbol alias;
    Length position;
    bool visible;
    const Subtree *children = ts_subtree_children(frame->parent);
    uint32_t count = frame->parent.ptr->child_count;
    while (frame->child_index < target) {
      const Subtree *child = step_over(frame, children, count, &alias, &position, &visible);
      order += visible_count(child, visible);
    }
    if (level + 1 == cut->depth) break;  // right before the cut's child
    // The child holding the cut: it comes before the cut, and the walk goes
    // on below it.
    const Subtree *child = step_over(frame, children, count, &alias, &position, &visible);
    if (visible) {
      if (listed < capacity)
        out[listed] = (VorelVisited){.node = ts_node_new(tree, child, position, alias),
                                     .parent = frame->visible_parent,
                                     .depth = frame->depth,
                                     .order = order};
      listed++;
      order++;
    }
    WalkFrame below = child_walk_frame(tree, frame, child, alias, position, visible);
    array_push(stack, below);
  }
  return listed;
}

uint32_t vorel_cut_ancestors(const TSTree *tree, const VorelCut *cut, VorelVisited *out,
                             uint32_t capacity) {
  WalkStack stack = array_new();
  uint32_t listed = descend_to(tree, cut, &stack, out, capacity);
  array_delete(&stack);
  return listed;
}

// Like TSTreeCursor, but without a call per step and without building a node
// for each one: hidden nodes are walked through, and a node is made only for
// the visitor. The stack is on the heap, as deep trees (long chains of
// binary expressions) would overflow a thread's stack in a recursive walk.
void vorel_walk_between(const TSTree *tree, const VorelCut *from, const VorelCut *to,
                        const VorelWalkFilter *filter, VorelVisit visit, void *payload) {
  const TSLanguage *language = tree->language;
  uint32_t tick_mask = filter->tick - 1;
  uint32_t order = 0;
  WalkStack stack = array_new();
  if (from == NULL) {
    TSNode root = ts_tree_root_node(tree);
    if (!visit(payload, root, (TSNode){0}, 0, order++) || ts_subtree_child_count(tree->root) == 0) {
      array_delete(&stack);
      return;
    }
    array_push(&stack, root_frame(tree));
  } else {
    descend_to(tree, from, &stack, NULL, 0);
    order = from->order;
  }
  const void *stop_parent = to ? to->parent : NULL;
  uint32_t stop_index = to ? to->index[to->depth - 1] : 0;
  // The first mark at or after the node being looked at: nodes come in the
  // order of their start bytes, so it only moves forward.
  uint32_t mark = 0;
  if (filter->skippable != NULL && from != NULL)
    while (mark < filter->mark_count && filter->marks[mark] < from->start_byte) mark++;
  while (stack.size > 0) {
    WalkFrame *frame = array_back(&stack);
    uint32_t count = frame->parent.ptr->child_count;
    if (frame->child_index == count) {
      array_pop(&stack);
      continue;
    }
    if (frame->parent.ptr == stop_parent && frame->child_index == stop_index) break;
    // The step of step_over, written out: built from it, the same
    // instructions ran half as fast again on a large file, their loads in a
    // worse order for the memory latency the walk is bound by.
    const Subtree *children = ts_subtree_children(frame->parent);
    const Subtree *child = &children[frame->child_index];
    Length position = frame->position;
    TSSymbol alias = 0;
    if (!ts_subtree_extra(*child)) {
      if (frame->aliases) alias = frame->aliases[frame->structural_index];
      frame->structural_index++;
    }
    frame->position = length_add(position, ts_subtree_size(*child));
    frame->child_index++;
    if (frame->child_index < count)
      frame->position = length_add(frame->position, ts_subtree_padding(children[frame->child_index]));
    // The walk reads the next sibling's node data right away; the one after
    // it is fetched now, so that its memory latency overlaps this subtree.
    if (frame->child_index + 1 < count && !children[frame->child_index + 1].data.is_inline)
      __builtin_prefetch(children[frame->child_index + 1].ptr);
    uint32_t depth = frame->depth;

    bool visible = alias || ts_subtree_visible(*child);
    TSNode visible_parent = frame->visible_parent;  // `frame` moves when the stack grows
    uint32_t slot = 0;
    if (visible) {
      TSSymbol symbol = alias ? alias : ts_subtree_symbol(*child);
      slot = symbol == ts_builtin_sym_error ? filter->symbol_count
                                            : language->public_symbol_map[symbol];
      if (filter->kinds[slot] || *filter->all || (order & tick_mask) == 0 ||
          (filter->missing && ts_subtree_missing(*child))) {
        if (!visit(payload, ts_node_new(tree, child, position, alias), visible_parent, depth, order))
          break;
      }
      order++;
    }
    if (ts_subtree_child_count(*child) > 0) {
      if (visible && filter->skippable != NULL && filter->skippable[slot] && !*filter->all &&
          ts_subtree_error_cost(*child) == 0) {
        uint32_t start = position.bytes;
        uint32_t end = start + ts_subtree_size(*child).bytes;
        while (mark < filter->mark_count && filter->marks[mark] < start) mark++;
        bool marked = mark < filter->mark_count && filter->marks[mark] < end;
        // A subtree the end of this part of a split walk lies in is entered,
        // so that the walk stops there.
        bool holds_stop = to != NULL && start < to->start_byte && end >= to->start_byte;
        if (!marked && !holds_stop) {
          order += ts_subtree_visible_descendant_count(*child);
          continue;
        }
      }
      array_push(&stack, ((WalkFrame){
                             .parent = *child,
                             .visible_parent = visible ? ts_node_new(tree, child, position, alias)
                                                       : visible_parent,
                             .aliases = ts_language_alias_sequence(language, child->ptr->production_id),
                             .position = position,
                             .depth = visible ? depth + 1 : depth,
                         }));
      // Fetch the first children's node data together rather than one
      // after the other as the walk reaches them.
      const Subtree *first = ts_subtree_children(*child);
      uint32_t ahead = child->ptr->child_count < 16 ? child->ptr->child_count : 16;
      for (uint32_t k = 1; k < ahead; k++)
        if (!first[k].data.is_inline) __builtin_prefetch(first[k].ptr);
    }
  }
  array_delete(&stack);
}

void vorel_walk(const TSTree *tree, const VorelWalkFilter *filter, VorelVisit visit, void *payload) {
  vorel_walk_between(tree, NULL, NULL, filter, visit, payload);
}
