// The tree-sitter runtime, built as one unit together with a few readers of
// its compiled query structure. Including the runtime's amalgamation here,
// instead of copying its private struct definitions, means a runtime whose
// internals changed fails to compile rather than being misread; the pinned
// version in query_steps.h is checked against package-lock.json by a test.
#include "lib.c"

#include "query_steps.h"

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
  start.plain = !step->field && !step->supertype_symbol && !step->is_last_child &&
                !step->negated_field_list_id;
  start.single_node = pattern_is_single_node(query, entry->pattern_index);
  for (unsigned k = 0; k < MAX_STEP_CAPTURE_COUNT; k++) start.captures[k] = step->capture_ids[k];
  return start;
}
