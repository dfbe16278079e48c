// Anchored query runs: instead of letting one query cursor walk every node of
// a tree, walk the tree once ourselves and run the query only on the nodes
// where one of its patterns can begin (its anchors), each run limited to
// that node. Most nodes of a Java file can begin no pattern of the rule
// query, and the cursor's own walk over them was most of its cost.
//
// At an anchor, patterns of one node are tested directly, and patterns that
// are plain trees (kinds, supertypes, fields and negated fields, optional
// childless nodes, `.` before a child, no other alternatives, quantifiers or
// anchors) are matched by trying their steps on the anchor's children; the
// cursor runs only where a pattern needs more than that.
//
// The table of anchors comes from the compiled query (the first step of each
// pattern), not from knowledge of the patterns written here. The matches of
// all runs come back in the order the whole-tree cursor would have given
// them; run_anchored documents the rule.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <tree_sitter/api.h>

#include "embedded_queries.h"
#include "support/queries.h"
#include "support/tree_sitter_internals.h"

namespace vorel::support {

/// For each node kind, the patterns of a query that can begin at such a node.
/// Immutable after construction; shared by all threads.
class StartTable {
 public:
  /// One way a pattern begins. `captures` holds the ids the first node gets,
  /// used when a one-node pattern is tested without a cursor.
  struct Start {
    uint16_t pattern = 0;
    TSSymbol symbol = 0;       // 0: any node
    bool named_only = false;   // with symbol 0: named nodes only
    bool missing_only = false;  // only nodes the parser inserted
    bool single_node = false;  // the whole pattern is this node
    bool sibling_run = false;  // begins a run of siblings: matched from the parent
    bool keyed = false;        // single node matching only some texts (`key_of`)
    std::array<uint16_t, 3> captures{};
    uint8_t capture_count = 0;
    // For a pattern of more than one node: the kind of child no match can
    // begin without, everything it captures below the node being that child
    // or after it (0: none such).
    TSSymbol first_child = 0;
    // For a pattern of more than one node that is a plain tree (see
    // TreePattern): its index in trees(); -1 otherwise.
    int16_t tree = -1;
    // A run of siblings of this one kind and nothing more (`(line_comment)+
    // @c`), its nodes captured as captures[0].
    bool plain_run = false;
  };

  /// A pattern of more than one node without anchors (but for `.` before a
  /// child), alternatives (but for a choice of kinds for a childless node)
  /// or quantifiers (but for `?` on a childless node), its steps possibly
  /// negating fields: its steps in pattern order, each a node kind (or `_`,
  /// or a supertype) with an optional field, below its parent step. Its
  /// matches can be found without a cursor by trying each step on the
  /// children of its parent's node.
  struct TreePattern {
    struct Step {
      TSSymbol symbol = 0;  // 0: any node but ERROR
      // The kinds a choice of childless nodes accepts (`symbol` first).
      std::array<TSSymbol, VOREL_MAX_STEP_KINDS> kinds{};
      uint8_t kind_count = 1;
      bool named_only = false;
      TSFieldId field = 0;  // 0: any or none
      TSSymbol supertype = 0;  // a hidden node the node must be inside (`(_unannotated_type)`)
      int8_t parent = -1;        // the step whose node's children this one is among
      // The steps before and after it among the same parent's that a match
      // cannot go without, if any.
      int8_t previous = -1;
      int8_t next = -1;
      bool has_children = false;
      bool optional = false;  // `(kind)? @capture`: childless, captured
      // `. (kind)`: no named child between it and the step before it (or
      // the first child).
      bool immediate = false;
      // For an anchored step right after an optional one (`(a)? . (b)`):
      // that optional step, which its search places (-1: none).
      int8_t anchored_optional = -1;
      std::array<TSFieldId, VOREL_MAX_NEGATED_FIELDS> negated_fields{};  // `!field`, 0 past the last
      std::array<uint16_t, 3> captures{};
      uint8_t capture_count = 0;
    };
    std::vector<Step> steps;
    // The optional steps, in pattern order.
    std::vector<uint8_t> optionals;
    // Some step captures nothing, nor does any step below it: two ways of
    // matching can then give one list of captures, which the cursor
    // delivers once.
    bool may_repeat_captures = false;
  };

  /// Reads the pattern beginnings of `query`. A pattern that does not begin
  /// at one node or at a run of siblings, without conditions on its place
  /// among its siblings or its parent, cannot be run anchored; such a query
  /// is a fatal invariant failure.
  explicit StartTable(const Query& query);

  /// Beginnings at nodes of kind `symbol` (the ERROR kind included), by
  /// pattern index.
  std::span<const Start> at(TSSymbol symbol) const {
    uint32_t slot = slot_of(symbol);
    return std::span<const Start>(starts_).subspan(first_[slot], first_[slot + 1] - first_[slot]);
  }
  /// Beginnings at any node of any kind (`(_)`, `(MISSING)`), by pattern index.
  std::span<const Start> any_kind() const { return any_kind_; }
  uint32_t slot_count() const { return static_cast<uint32_t>(first_.size() - 1); }
  uint32_t slot_of(TSSymbol symbol) const {
    return symbol == static_cast<TSSymbol>(-1) ? slot_count() - 1 : symbol;
  }
  uint32_t pattern_count() const { return pattern_count_; }
  const TreePattern& tree(int16_t index) const { return trees_[static_cast<size_t>(index)]; }

  /// Whether `text` is one of the texts a keyed one-node pattern beginning
  /// at `symbol` requires: a node whose text is none of them matches none of
  /// those patterns, and its many short nodes (escape sequences in a table of
  /// strings) cost one lookup instead of a test per pattern.
  bool is_key(TSSymbol symbol, std::string_view text) const {
    uint32_t slot = slot_of(symbol);
    if (text.size() < 8) {
      const auto& packed = short_keys_[slot];
      return std::binary_search(packed.begin(), packed.end(), pack_short(text));
    }
    const auto& keys = keys_[slot];
    return keys.find(text) != keys.end();
  }
  /// Whether every pattern beginning at `symbol` is keyed (and there is one).
  bool only_keyed(TSSymbol symbol) const { return only_keyed_[slot_of(symbol)] != 0; }

 private:
  std::vector<Start> starts_;   // grouped by slot, each group by pattern index
  std::vector<uint32_t> first_;  // slot -> first index in starts_; one extra at the end
  std::vector<Start> any_kind_;
  std::vector<TreePattern> trees_;
  // A text of fewer than 8 bytes as one number: its bytes, its length in the
  // top byte. Escapes are such texts, and a file of tables has thousands.
  static uint64_t pack_short(std::string_view text) {
    uint64_t packed = uint64_t{text.size()} << 56;
    for (size_t i = 0; i < text.size(); ++i)
      packed |= uint64_t{static_cast<unsigned char>(text[i])} << (8 * i);
    return packed;
  }
  std::vector<std::unordered_set<std::string_view>> keys_;  // by slot; into the query
  std::vector<std::vector<uint64_t>> short_keys_;           // by slot: pack_short, sorted
  std::vector<uint8_t> only_keyed_;                          // by slot
  uint32_t pattern_count_ = 0;
};

/// The start table of an embedded query, built once per process on first use.
const StartTable& start_table(QueryId id);

/// What the caller of an anchored run knows about where its query cannot
/// begin a match, so that the walk steps over those subtrees: below a node of
/// a kind flagged in `kinds` (by StartTable slot), a subtree without errors
/// whose text holds no offset of `marks` (sorted byte offsets, typically of
/// the words every match needs). The run honours it only where skipping
/// cannot change its matches: while no match waits for a later node to
/// complete, no run of siblings may still grow, and the query has no
/// patterns that need the walk to hand over nodes below an anchor (deferred
/// cursor runs, wildcards, MISSING).
struct SubtreeSkip {
  std::span<const uint8_t> kinds;
  std::vector<uint32_t> marks;
};

/// A table for SubtreeSkip::kinds: every node kind but those named in
/// `entered` (which must be node kinds of the grammar) and ERROR.
std::vector<uint8_t> kinds_except(std::span<const std::string_view> entered);

/// The byte offsets in `text` where one of `words` begins, sorted.
std::vector<uint32_t> word_offsets(std::string_view text, std::span<const std::string_view> words);

/// Matches collected from anchored runs; they own their captures, so they
/// outlive the runs. Index them in order with `match(i)`.
class MatchList {
 public:
  size_t size() const { return entries_.size(); }
  /// Appends a copy of `m`.
  void push(const Match& m) {
    entries_.push_back({m.pattern, static_cast<uint32_t>(captures_.size()),
                        static_cast<uint32_t>(m.captures.size())});
    captures_.insert(captures_.end(), m.captures.begin(), m.captures.end());
  }
  Match match(size_t i) const {
    const Entry& e = entries_[i];
    return Match{e.pattern, static_cast<uint32_t>(i),
                 std::span<const TSQueryCapture>(captures_).subspan(e.first, e.count)};
  }

 private:
  friend class AnchoredRunner;
  struct Entry {
    uint16_t pattern;
    uint32_t first;
    uint32_t count;
  };
  std::vector<Entry> entries_;
  std::vector<TSQueryCapture> captures_;
};

/// Runs `query` over `tree` on anchors only, and returns the matches that pass
/// their predicates, in whole-tree cursor order.
///
/// `live` has one flag per pattern: a pattern whose flag is false is known not
/// to match in this text (its required text is absent), so its beginnings make
/// no anchors. The options are those of a whole-tree run (no byte range); when
/// the cancellation flag is set the walk stops and the matches returned are
/// those the whole-tree run would have delivered before the same point (for
/// a walk split into parts, none).
MatchList run_anchored(const Query& query, const StartTable& starts, const Tree& tree,
                       std::string_view source, std::span<const uint8_t> live,
                       const RunOptions& options);

/// Where a walk of `tree` splits into `parts` parts of about equal node
/// counts (RunOptions::parts), as `parts - 1` cuts in walk order; none when
/// the tree has no such places (a part would get less than a quarter of its
/// share), and the walk is then not split.
std::vector<VorelCut> split_walk(const Tree& tree, uint32_t parts);

/// run_anchored for the embedded query `id`, every pattern live: for queries
/// without text prefilters. Unless `options` names a skip, the walk steps
/// over the subtrees the query's guard rules out (support/anchor_guards.h).
MatchList run_anchored(QueryId id, const Tree& tree, std::string_view source,
                       const RunOptions& options);

/// run_anchored for each of the embedded queries `ids`, every pattern live,
/// over one walk of the tree: the same matches in the same order as runs of
/// their own, for the walk of one. Only `options.skip` is honoured, by every
/// query.
std::vector<MatchList> run_anchored_together(std::span<const QueryId> ids, const Tree& tree,
                                             std::string_view source, const RunOptions& options);

}  // namespace vorel::support
