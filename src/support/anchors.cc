#include "support/anchors.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>

#include "support/anchor_guards.h"
#include "support/task_sharing.h"
#include "support/tree_sitter_internals.h"

namespace vorel::support {

namespace {

constexpr TSSymbol kErrorSymbol = static_cast<TSSymbol>(-1);

// How often the walk looks at the cancellation flag, in nodes: often enough
// that a cancelled server job ends within microseconds, rarely enough that
// the atomic load does not show in the walk's cost.
constexpr uint32_t kCancelCheckInterval = 1024;  // a power of two

// Source bytes per match of the densest query (semantic tokens on code with
// many short names), used to size the match lists up front.
constexpr size_t kBytesPerMatchGuess = 8;

// Budget of a search for tree patterns at one node, in children looked at,
// and the most matches it gives; past either, the cursor runs there instead.
constexpr uint32_t kTreeWork = 4096;
constexpr size_t kTreeMatchLimit = 256;

// Pattern `pattern` as a tree of steps, when it is one whose matches complete
// at a captured node (the last step captures): the order rule below relies
// on that. An uncaptured optional step is left out (unless an anchored step
// follows it): with it or without it a match has the same captures, which
// the cursor delivers once.
std::optional<StartTable::TreePattern> tree_pattern(const TSQuery* query, uint32_t pattern) {
  constexpr uint32_t kMaxSteps = 16;
  std::array<VorelTreeStep, kMaxSteps> all{};
  uint32_t all_count = vorel_query_tree(query, pattern, all.data(), kMaxSteps);
  std::array<VorelTreeStep, kMaxSteps> raw{};
  uint32_t count = 0;
  for (uint32_t i = 0; i < all_count; ++i) {
    bool anchored_after = false;  // the sibling step after it has `.` before it
    for (uint32_t k = i + 1; k < all_count && all[k].depth >= all[i].depth; ++k)
      if (all[k].depth == all[i].depth) {
        anchored_after = all[k].immediate;
        break;
      }
    if (!all[i].optional || all[i].captures[0] != VOREL_NO_CAPTURE || anchored_after)
      raw[count++] = all[i];
  }
  if (count < 2 || raw[count - 1].captures[0] == VOREL_NO_CAPTURE) return std::nullopt;
  StartTable::TreePattern tree;
  tree.steps.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    StartTable::TreePattern::Step& step = tree.steps[i];
    step.symbol = raw[i].symbol;
    step.kind_count = raw[i].kind_count;
    std::copy_n(raw[i].kinds, raw[i].kind_count, step.kinds.begin());
    step.named_only = raw[i].named_only;
    step.field = raw[i].field;
    step.supertype = raw[i].supertype;
    step.optional = raw[i].optional;
    step.immediate = raw[i].immediate;
    std::copy_n(raw[i].negated_fields, VOREL_MAX_NEGATED_FIELDS, step.negated_fields.begin());
    for (uint16_t id : raw[i].captures) {
      if (id == VOREL_NO_CAPTURE) break;
      step.captures[step.capture_count++] = id;
    }
    int before = -1;  // the sibling step right before it
    for (uint32_t k = i; k-- > 0;) {
      if (raw[k].depth + 1 == raw[i].depth) {
        step.parent = static_cast<int8_t>(k);
        tree.steps[k].has_children = true;
        break;
      }
      if (raw[k].depth != raw[i].depth) continue;
      if (before < 0) before = static_cast<int>(k);
      if (!raw[k].optional && step.previous < 0) step.previous = static_cast<int8_t>(k);
    }
    if (step.immediate) {
      // The cursor keeps an anchored optional step, and an anchor after an
      // unnamed wildcard (`_ . (x)`, where anonymous nodes count too).
      if (step.optional ||
          (before >= 0 && raw[before].symbol == 0 && !raw[before].named_only))
        return std::nullopt;
      // After an optional step of a named kind (`(a)? . (b)`) the step's
      // search places that one too: the named child right before it, or
      // none when there is no named child since the step before.
      if (before >= 0 && raw[before].optional) {
        if (raw[before].immediate || raw[before].symbol == 0 ||
            ts_language_symbol_type(java_language(), raw[before].symbol) != TSSymbolTypeRegular)
          return std::nullopt;
        step.anchored_optional = static_cast<int8_t>(before);
      }
    }
    if (!step.optional) continue;
    // Two optional steps side by side would each have to be placed against
    // the other; the cursor keeps such patterns.
    if (before >= 0 && raw[before].optional) return std::nullopt;
    for (uint32_t k = i + 1; k < count && raw[k].depth >= raw[i].depth; ++k) {
      if (raw[k].depth != raw[i].depth) continue;
      if (raw[k].optional) return std::nullopt;
      step.next = static_cast<int8_t>(k);
      break;
    }
    // An optional step with an anchored one after it is placed by that
    // one's search (see above).
    if (step.next >= 0 && raw[step.next].immediate) continue;
    tree.optionals.push_back(static_cast<uint8_t>(i));
  }
  // Steps come in pre-order: a step's subtree is it and the deeper steps
  // right after it.
  for (uint32_t i = 0; i < count; ++i) {
    bool captures = false;
    for (uint32_t k = i; k < count && (k == i || raw[k].depth > raw[i].depth); ++k)
      captures |= tree.steps[k].capture_count > 0;
    tree.may_repeat_captures |= !captures;
  }
  return tree;
}

}  // namespace

StartTable::StartTable(const Query& query) : pattern_count_(query.pattern_count()) {
  const TSQuery* raw = query.raw();
  uint32_t slots = ts_language_symbol_count(java_language()) + 1;  // the last one for ERROR
  std::vector<std::vector<Start>> by_slot(slots);
  keys_.resize(slots);
  short_keys_.resize(slots);
  uint32_t count = vorel_query_start_count(raw);
  for (uint32_t i = 0; i < count; ++i) {
    VorelPatternStart s = vorel_query_start(raw, i);
    // A run limited to one node sees neither its siblings nor its parent, so
    // it can only begin patterns that need neither.
    VOREL_ASSERT((s.rooted || s.sibling_run) && s.plain,
                 "query patterns should each begin at one node with no condition on its place");
    Start start;
    start.pattern = static_cast<uint16_t>(s.pattern);
    start.symbol = s.symbol;
    start.named_only = s.named_only;
    start.missing_only = s.missing_only;
    start.single_node = s.single_node && !s.sibling_run;
    start.sibling_run = s.sibling_run;
    for (uint16_t id : s.captures) {
      if (id == VOREL_NO_CAPTURE) break;
      start.captures[start.capture_count++] = id;
    }
    if (s.sibling_run) {
      TSSymbol kind = 0;
      uint16_t capture = 0;
      start.plain_run = vorel_query_sibling_run(raw, s.pattern, &kind, &capture) &&
                        kind == s.symbol && start.capture_count == 1 && start.captures[0] == capture;
    }
    if (!start.single_node && s.rooted) {
      start.first_child = vorel_query_first_child_kind(raw, s.pattern);
      if (auto tree = tree_pattern(raw, s.pattern)) {
        start.tree = static_cast<int16_t>(trees_.size());
        trees_.push_back(std::move(*tree));
      }
    }
    // A one-node pattern that requires its node's text to be one of a few
    // strings can be ruled out by looking the text up once.
    std::optional<std::span<const std::string>> texts;
    if (start.single_node && s.symbol != 0)
      for (uint8_t c = 0; c < start.capture_count && !texts; ++c)
        texts = query.required_texts(start.pattern, start.captures[c]);
    if (texts) {
      start.keyed = true;
      uint32_t slot = s.symbol == kErrorSymbol ? slots - 1 : s.symbol;
      keys_[slot].insert(texts->begin(), texts->end());
      for (const std::string& text : *texts)
        if (text.size() < 8) short_keys_[slot].push_back(pack_short(text));
    }
    if (s.symbol == 0) {
      any_kind_.push_back(start);
    } else {
      uint32_t slot = s.symbol == kErrorSymbol ? slots - 1 : s.symbol;
      VOREL_ASSERT(slot < slots, "query symbols should belong to the language");
      by_slot[slot].push_back(start);
    }
  }
  for (auto& packed : short_keys_) std::sort(packed.begin(), packed.end());
  auto by_pattern = [](const Start& a, const Start& b) { return a.pattern < b.pattern; };
  first_.reserve(slots + 1);
  for (auto& group : by_slot) {
    std::stable_sort(group.begin(), group.end(), by_pattern);
    // An alternation that lists one kind twice can begin twice at one node;
    // only the cursor knows which of the two it keeps.
    for (size_t k = 1; k < group.size(); ++k)
      if (group[k].pattern == group[k - 1].pattern)
        group[k].single_node = group[k - 1].single_node = false;
    first_.push_back(static_cast<uint32_t>(starts_.size()));
    starts_.insert(starts_.end(), group.begin(), group.end());
    only_keyed_.push_back(!group.empty() && std::all_of(group.begin(), group.end(),
                                                        [](const Start& s) { return s.keyed; }));
  }
  first_.push_back(static_cast<uint32_t>(starts_.size()));
  std::stable_sort(any_kind_.begin(), any_kind_.end(), by_pattern);
}

const StartTable& start_table(QueryId id) {
  static std::array<std::once_flag, kQueryCount> once;
  static std::array<std::unique_ptr<const StartTable>, kQueryCount> tables;
  size_t index = static_cast<size_t>(id);
  std::call_once(once[index], [&] { tables[index] = std::make_unique<const StartTable>(get_query(id)); });
  return *tables[index];
}

// The order of the matches.
//
// The whole-tree cursor visits nodes in document order (pre-order). A match
// is complete, and delivered, when the cursor enters the node of its
// pattern's last step; every pattern of the rule query ends in a captured
// node, and the one that ends in an uncaptured keyword ends at the first
// child of its last captured node, where no other match can end, so the last
// node in the match's capture list stands for that node (the anchor itself
// when there are no captures). Matches complete at the same node come out in
// the order of the cursor's states: by the depth at which the match began,
// outer first, then by pattern index, then in the order the cursor split
// them.
//
// A run on one anchor keeps that order among its own matches. So the matches
// of all runs are sorted by (pre-order index of the completing node, depth of
// the anchor, pattern index), stably, keeping each run's own order. Matches
// of two anchors that are not nested never interleave, since one anchor's
// matches complete inside its subtree.
//
// A match the cursor holds back while a longer one of the same pattern may
// still grow (its last capture is a repeated node, as in a run of comments)
// completes when the walk leaves that last node: it counts as completing at
// the next node of the walk, before that node's own matches at the same depth
// and pattern order, and at the end of the tree when no node follows.
//
// A pattern that begins with a run of siblings (`(line_comment)+`) has no one
// node to anchor on: the cursor runs on the run's parent, starting patterns
// one level down, and only the runs are kept from it. The differential test
// over the fixtures and a corpus pins all of this for every anchored query.
class AnchoredRunner {
 public:
  // `share`: the runner is expected to find about 1/share of the matches.
  AnchoredRunner(const Query& query, const StartTable& starts, const Tree& tree,
                 std::string_view source, std::span<const uint8_t> live, const RunOptions& options,
                 uint32_t share = 1)
      : query_(query),
        source_(source),
        starts_(starts),
        tree_(tree.get()),
        root_(tree.root()),
        live_(live),
        cancel_(options.cancel == &never_cancelled() ? nullptr : options.cancel),
        run_(query, root_, source, with_anchored_start(options)) {
    has_runs_ = classify_sibling_runs();
    if (has_runs_) siblings_.emplace(query, root_, source, with_sibling_start(options));
    VOREL_ASSERT(live.size() == starts.pattern_count(), "one live flag per pattern");
    VOREL_ASSERT(!options.range, "anchored runs cover the whole tree");
    classify();
    if (options.skip != nullptr && can_skip()) skip_ = options.skip;
    // Dense queries (semantic tokens) find a match every few bytes of source;
    // growing the lists by doubling copied them over and over. Capacity that
    // a sparse query never touches costs address space, not memory.
    // A part of a split walk finds a share of them.
    size_t guess = source.size() / kBytesPerMatchGuess / std::max(share, 1u) + 16;
    found_.reserve(guess);
    captures_.reserve(guess);
  }

  MatchList run() {
    walk();
    return finish();
  }

  // Makes this runner cover one part of a split walk (see run_split): the
  // walk from cut `from` (null: the start) to cut `to` (null: the end),
  // keeping the matches that complete at a node starting in the part.
  // Matches of anchors before `from` that complete in the part are found
  // again by replaying those anchors (replay_ancestors) before the walk.
  void cover(const VorelCut* from, const VorelCut* to) {
    from_ = from;
    to_ = to;
    own_from_ = from ? from->start_byte : 0;
    own_to_ = to ? to->start_byte : UINT32_MAX;
    node_count_ = ts_node_descendant_count(root_);
  }

  // Before the walk: whether it must hand over every node from the start.
  void begin() { watch_all_ = any_node_ != kNone || !pending_.empty() || !growing_.empty(); }

  void walk() {
    std::vector<uint8_t> wanted(kinds_.size());
    add_wanted(wanted);
    begin();
    VorelWalkFilter filter{wanted.data(), starts_.slot_count() - 1, missing_node_ != kNone,
                           &watch_all_, kCancelCheckInterval};
    add_skip(filter);
    vorel_walk_between(tree_, from_, to_, &filter, &AnchoredRunner::on_node, this);
  }

  // Lets the walk step over the subtrees the caller's SubtreeSkip names, if
  // this run honours it.
  void add_skip(VorelWalkFilter& filter) const {
    if (skip_ == nullptr) return;
    VOREL_ASSERT(skip_->kinds.size() == starts_.slot_count(), "one skip flag per node kind");
    filter.skippable = skip_->kinds.data();
    filter.marks = skip_->marks.data();
    filter.mark_count = static_cast<uint32_t>(skip_->marks.size());
  }
  bool skips() const { return skip_ != nullptr; }

  // The anchors before the part whose subtrees reach into it (the
  // ancestors of its first node, outermost first), as the walk before the
  // part met them: their cursor runs, tree searches and runs of siblings,
  // keeping what completes in the part.
  void replay_ancestors(std::span<const VorelVisited> ancestors) {
    for (const VorelVisited& a : ancestors) {
      TSSymbol symbol = ts_node_symbol(a.node);
      uint8_t kind = kinds_[starts_.slot_of(symbol)];
      if (any_node_ != kNone && symbol != kErrorSymbol) kind = std::max(kind, any_node_);
      // One-node patterns complete at the anchor, before the part.
      if (kind == kCursor || (kind == kTree && !match_trees(a.node, symbol))) {
        run_cursor(a.node, a.depth, a.order);
      } else if (kind == kTree) {
        for (const TreeMatch& m : tree_matches_)
          record(m.pattern, std::span<const TSQueryCapture>(tree_captures_).subspan(m.first, m.count),
                 a.node, a.depth, a.order);
      }
      if (has_runs_) replay_siblings(a);
    }
  }

  // For a walk shared with other runners: which node kinds this one needs
  // handed over, and whether it needs every node at the moment.
  void add_wanted(std::vector<uint8_t>& wanted) const {
    for (size_t slot = 0; slot < kinds_.size(); ++slot)
      wanted[slot] |= kinds_[slot] != kNone || sibling_slots_[slot] != 0 || triggers_[slot] != 0;
  }
  bool wants_missing() const { return missing_node_ != kNone; }
  bool watching_all() const { return watch_all_; }
  // Whether its own walk would hand `node` (at pre-order index `order`) over.
  bool wants(TSNode node, uint32_t order) const {
    if (watch_all_ || (order & (kCancelCheckInterval - 1)) == 0) return true;
    uint32_t slot = starts_.slot_of(ts_node_symbol(node));
    if (kinds_[slot] != kNone || sibling_slots_[slot] != 0 || triggers_[slot] != 0) return true;
    return missing_node_ != kNone && ts_node_is_missing(node);
  }
  bool on_node(TSNode node, TSNode parent, uint32_t depth, uint32_t order) {
    if ((order & (kCancelCheckInterval - 1)) == 0 && cancelled()) return false;
    if (!deferred_.empty() && !run_deferred(node, parent, depth)) return false;  // cancelled
    if (!growing_.empty()) release(depth, order);
    if (!pending_.empty() && ts_node_start_byte(node) >= pending_start_) resolve(node, depth, order);
    if (has_runs_ && sibling_slots_[starts_.slot_of(ts_node_symbol(node))] &&
        !ts_node_is_null(parent) && sibling_parents_.insert(parent.id).second)
      run_siblings(node, parent, depth, order);
    return visit(node, depth, order);
  }

  // The matches, once the walk is over.
  MatchList finish() {
    release_remaining();
    return ordered();
  }

  // For a split walk: the matches in the order of the whole walk, sorted but
  // not yet gathered into a list (see run_split).
  std::vector<uint32_t> finish_sorted() {
    release_remaining();
    return sorted();
  }

  bool was_cancelled() const { return cancelled(); }

  // The matches of the parts of a split walk, first part first, as one list
  // in the whole walk's order. Parts complete matches at disjoint sets of
  // nodes, but a held match comes out later than its last node, so the
  // lists are merged: by the order rule, and for equal keys (one anchor's
  // matches) the earlier part first, as its walk found them first.
  static MatchList merge(std::span<AnchoredRunner* const> parts) {
    if (parts.size() == 1) return parts[0]->finish();
    MatchList out;
    // The parts of a cancelled walk stop at unrelated places: no point of
    // the whole walk has all its earlier matches found, but its start.
    for (AnchoredRunner* part : parts)
      if (part->was_cancelled()) return out;
    const size_t count = parts.size();
    std::vector<std::vector<uint32_t>> sorted(count);
    for (size_t p = 0; p < count; ++p) sorted[p] = parts[p]->finish_sorted();
    std::vector<uint32_t> base(count);
    size_t total = 0, captures = 0;
    for (size_t p = 0; p < count; ++p) total += sorted[p].size(), captures += parts[p]->captures_.size();
    // The first part's buffer was sized for all the parts' captures.
    out.captures_ = std::move(parts[0]->captures_);
    out.captures_.reserve(captures);
    for (size_t p = 1; p < count; ++p) {
      base[p] = static_cast<uint32_t>(out.captures_.size());
      out.captures_.insert(out.captures_.end(), parts[p]->captures_.begin(), parts[p]->captures_.end());
    }
    out.entries_.reserve(total);
    std::vector<size_t> next(count, 0);
    for (size_t n = 0; n < total; ++n) {
      size_t best = count;
      for (size_t p = 0; p < count; ++p) {
        if (next[p] == sorted[p].size()) continue;
        if (best == count || comes_before(parts[p]->found_[sorted[p][next[p]]],
                                   parts[best]->found_[sorted[best][next[best]]]))
          best = p;
      }
      const Found& f = parts[best]->found_[sorted[best][next[best]++]];
      out.entries_.push_back({f.pattern, base[best] + f.first, f.count});
    }
    return out;
  }

 private:
  // What a node kind needs, in order of cost.
  enum Kind : uint8_t { kNone = 0, kDirect = 1, kTree = 2, kCursor = 3 };

  // A child as the tree search sees it, and a match it found.
  using Child = VorelChild;
  struct TreeMatch {
    uint16_t pattern;
    uint32_t first;  // into tree_captures_
    uint32_t count;
  };

  struct Found {
    uint16_t pattern;
    uint32_t first;  // into captures_
    uint32_t count;
    uint32_t depth;  // of the anchor
    uint32_t finish_order = UINT32_MAX;
    bool held = false;  // a run that could grow: delivered once it cannot
    const void* finish_id;
    uint32_t finish_start;
  };

  static RunOptions with_anchored_start(RunOptions options) {
    options.max_start_depth = 0;
    return options;
  }
  // A run of siblings begins one level below the parent the cursor runs on.
  static RunOptions with_sibling_start(RunOptions options) {
    options.max_start_depth = 1;
    return options;
  }

  bool live(const StartTable::Start& s) const { return live_[s.pattern] != 0; }

  // Whether a walk that steps over subtrees without anchors finds the same
  // matches: it does unless a pattern needs nodes handed over below its
  // anchor (a deferred cursor run waits for a child, a wildcard or MISSING
  // pattern begins anywhere). Matches that complete below their anchor, and
  // runs of siblings that may still grow, keep the walk entering
  // (`watch_all_`); a run begins at a node of its kind, an anchor as any.
  bool can_skip() const {
    if (any_node_ != kNone || missing_node_ != kNone) return false;
    return std::none_of(deferrable_.begin(), deferrable_.end(), [](uint8_t d) { return d != 0; });
  }

  // What each node kind needs in this text: nothing, a test of its one-node
  // patterns, a search of its children for its plain tree patterns, or a
  // cursor run for a pattern with more nodes.
  void classify() {
    kinds_.assign(starts_.slot_count(), kNone);
    deferrable_.assign(starts_.slot_count(), 0);
    triggers_.assign(starts_.slot_count(), 0);
    for (uint32_t slot = 0; slot < starts_.slot_count(); ++slot) {
      TSSymbol symbol = slot == starts_.slot_count() - 1 ? kErrorSymbol : static_cast<TSSymbol>(slot);
      bool deferrable = true;
      for (const StartTable::Start& s : starts_.at(symbol)) {
        if (!live(s) || s.sibling_run) continue;
        uint8_t kind = s.single_node ? kDirect : s.tree >= 0 ? kTree : kCursor;
        kinds_[slot] = std::max(kinds_[slot], kind);
        if (!s.single_node && s.first_child == 0) deferrable = false;
      }
      if (kinds_[slot] != kCursor || !deferrable) continue;
      deferrable_[slot] = 1;
      for (const StartTable::Start& s : starts_.at(symbol))
        if (live(s) && !s.sibling_run && !s.single_node) triggers_[starts_.slot_of(s.first_child)] = 1;
    }
    bool has_missing = ts_node_has_error(root_);
    for (const StartTable::Start& s : starts_.any_kind()) {
      if (!live(s)) continue;
      uint8_t kind = s.single_node ? kDirect : kCursor;
      if (!s.missing_only)
        any_node_ = std::max(any_node_, kind);
      else if (has_missing)
        missing_node_ = std::max(missing_node_, kind);
    }
  }

  // Which node kinds can begin a live run of siblings, and which patterns
  // are such runs; false when the query has none.
  bool classify_sibling_runs() {
    sibling_slots_.assign(starts_.slot_count(), 0);
    sibling_patterns_.assign(starts_.pattern_count(), 0);
    bool any = false;
    for (uint32_t slot = 0; slot < starts_.slot_count(); ++slot) {
      TSSymbol symbol = slot == starts_.slot_count() - 1 ? kErrorSymbol : static_cast<TSSymbol>(slot);
      for (const StartTable::Start& s : starts_.at(symbol)) {
        if (!s.sibling_run || !live(s)) continue;
        sibling_slots_[slot] = 1;
        sibling_patterns_[s.pattern] = 1;
        any = true;
        plain_runs_.push_back(&s);
      }
    }
    for (const StartTable::Start& s : starts_.any_kind())
      VOREL_ASSERT(!s.sibling_run, "a run of siblings should begin at a node of one kind");
    direct_runs_ = std::all_of(plain_runs_.begin(), plain_runs_.end(),
                               [](const StartTable::Start* s) { return s->plain_run; });
    if (!direct_runs_) plain_runs_.clear();
    return any;
  }

  static bool on_node(void* self, TSNode node, TSNode parent, uint32_t depth, uint32_t order) {
    return static_cast<AnchoredRunner*>(self)->on_node(node, parent, depth, order);
  }

  // The runs of siblings under `parent`, found when the walk reaches the
  // first child that can begin one (`first`): the cursor runs on the parent
  // and starts patterns at its children, and only the runs are kept (the
  // other patterns there have anchors of their own). A run completes at its
  // last node, which is `first` or a later sibling.
  void run_siblings(TSNode first, TSNode parent, uint32_t depth, uint32_t order) {
    if (direct_runs_ && find_runs(first, parent, depth, order)) return;
    siblings_->restart(parent);
    while (auto m = siblings_->next_match())
      if (sibling_patterns_[m->pattern]) record(m->pattern, m->captures, first, depth, order);
  }

  // Runs of one kind of node (`(line_comment)+ @c`) without the cursor: it
  // delivers each longest run of adjacent siblings of the kind once, as one
  // match, when the predicates hold for the whole run (and none of its
  // shorter runs when they do not). False, having recorded nothing, for a
  // run longer than a match can hold: the cursor then runs instead.
  bool find_runs(TSNode first, TSNode parent, uint32_t depth, uint32_t order) {
    uint32_t count = list_children(parent, run_children_);
    for (uint32_t i = 1, length = 1; i < count; ++i) {
      length = run_children_[i].symbol == run_children_[i - 1].symbol ? length + 1 : 1;
      if (length > UINT16_MAX) return false;
    }
    for (const StartTable::Start* s : plain_runs_) {
      for (uint32_t i = 0; i < count;) {
        if (run_children_[i].symbol != s->symbol) {
          ++i;
          continue;
        }
        run_captures_.clear();
        for (; i < count && run_children_[i].symbol == s->symbol; ++i)
          run_captures_.push_back({run_children_[i].node, s->captures[0]});
        TSQueryMatch m{0, s->pattern, static_cast<uint16_t>(run_captures_.size()), run_captures_.data()};
        if (run_.admits(m)) record(s->pattern, run_captures_, first, depth, order);
      }
    }
    return true;
  }

  // The runs of siblings under an ancestor of the part's first node, when
  // the walk before the part reached their first node: the walk of the part
  // must not find them again.
  void replay_siblings(const VorelVisited& parent) {
    uint32_t count = list_children(parent.node, run_children_);
    for (uint32_t i = 0; i < count; ++i) {
      const Child& child = run_children_[i];
      if (!sibling_slots_[starts_.slot_of(child.symbol)]) continue;
      if (ts_node_start_byte(child.node) < own_from_ && sibling_parents_.insert(parent.node.id).second)
        run_siblings(child.node, parent.node, parent.depth + 1, parent.order);
      return;
    }
  }

  bool cancelled() const {
    return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed);
  }

  // Runs what `node` anchors; false when the run was cancelled.
  bool visit(TSNode node, uint32_t depth, uint32_t order) {
    TSSymbol symbol = ts_node_symbol(node);
    uint8_t kind = kinds_[starts_.slot_of(symbol)];
    bool wildcards = any_node_ != kNone && symbol != kErrorSymbol;
    if (wildcards) kind = std::max(kind, any_node_);
    bool missing = missing_node_ != kNone && ts_node_is_missing(node);
    if (missing) kind = std::max(kind, missing_node_);
    if (kind == kNone) return true;
    if (kind == kCursor) {
      if (deferrable_[starts_.slot_of(symbol)] && any_node_ != kCursor &&
          !(missing && missing_node_ == kCursor))
        return defer(node, symbol, depth, order, wildcards, missing);
      return run_cursor(node, depth, order);
    }
    if (kind == kTree) {
      if (!match_trees(node, symbol)) return run_cursor(node, depth, order);
      test_directly<true>(node, symbol, depth, order, wildcards, missing);
      for (const TreeMatch& m : tree_matches_)
        record(m.pattern, std::span<const TSQueryCapture>(tree_captures_).subspan(m.first, m.count),
               node, depth, order);
      return true;
    }
    test_directly(node, symbol, depth, order, wildcards, missing);
    return true;
  }

  bool run_cursor(TSNode node, uint32_t depth, uint32_t order) {
    run_.restart(node);
    while (auto m = run_.next_match()) record(m->pattern, m->captures, node, depth, order);
    return !cancelled();
  }

  // The matches of the tree patterns beginning at `node`, found by trying
  // each step on the children of its parent step's node, in child order
  // (tree_matches_). They are the cursor's matches in the cursor's order:
  // ways of matching are tried in document order, as the cursor splits its
  // states, and of those giving one list of captures only the first is kept,
  // as the cursor drops a state whose captures another state at the same
  // step already holds. False when the search grows past its budget (a
  // node with thousands of children): the cursor then runs instead, so that
  // a hostile file gets the cursor's own answer and cost.
  bool match_trees(TSNode node, TSSymbol symbol) {
    tree_matches_.clear();
    tree_captures_.clear();
    tree_work_ = 0;
    // Step 0 is every pattern's root, the anchor: its children are listed
    // once for all the patterns.
    if (tree_children_.empty()) {
      tree_children_.resize(1);
      tree_child_counts_.resize(1);
    }
    load_children(0, node);
    for (const StartTable::Start& s : starts_.at(symbol)) {
      if (!live(s) || s.sibling_run || s.single_node) continue;
      const StartTable::TreePattern& tree = starts_.tree(s.tree);
      tree_nodes_.resize(tree.steps.size());
      tree_positions_.resize(tree.steps.size());
      if (tree_children_.size() < tree.steps.size()) {
        tree_children_.resize(tree.steps.size());
        tree_child_counts_.resize(tree.steps.size());
      }
      tree_nodes_[0] = node;
      first_of_pattern_ = tree_matches_.size();
      if (!extend(tree, s.pattern, 1)) return false;
    }
    return true;
  }

  // Tries step `k` and the steps after it; false past the budget. Optional
  // steps are placed once the others are (place_optionals).
  bool extend(const StartTable::TreePattern& tree, uint16_t pattern, size_t k) {
    if (k == tree.steps.size()) return place_optionals(tree, pattern, 0);
    const StartTable::TreePattern::Step& step = tree.steps[k];
    if (step.optional) return extend(tree, pattern, k + 1);
    const auto parent = static_cast<size_t>(step.parent);
    const std::vector<Child>& children = tree_children_[parent];
    size_t count = tree_child_counts_[parent];
    size_t from = step.previous < 0 ? 0 : tree_positions_[static_cast<size_t>(step.previous)] + 1;
    if (step.anchored_optional >= 0) return extend_after_optional(tree, pattern, k, from);
    for (size_t i = from; i < count; ++i) {
      if (++tree_work_ > kTreeWork) return false;
      if (step_matches(step, children[i], tree_nodes_[parent], i) && !take(tree, pattern, k, i))
        return false;
      // After `.`, the first named child is the only one that can match
      // (anonymous ones are passed over, as the cursor's anchor does).
      if (step.immediate && children[i].named) break;
    }
    return true;
  }

  // Child `i` of step `k`'s parent as step `k`'s node, then the steps after
  // it; false past the budget.
  bool take(const StartTable::TreePattern& tree, uint16_t pattern, size_t k, size_t i) {
    const StartTable::TreePattern::Step& step = tree.steps[k];
    const Child& child = tree_children_[static_cast<size_t>(step.parent)][i];
    tree_nodes_[k] = child.node;
    tree_positions_[k] = static_cast<uint32_t>(i);
    if (step.has_children) load_children(k, child.node);
    return extend(tree, pattern, k + 1);
  }

  // Step `k`, anchored right after an optional step (`(a)? . (b)`), from
  // child `from` on. Matching the optional one, the cursor then wants `b` as
  // the next named child; going without it, as the first named child since
  // the step before. A named `a` cannot be both, so each place for `b` gives
  // one way: with the named child right before it as `a` when that matches,
  // without `a` when there is no named child since `from`.
  bool extend_after_optional(const StartTable::TreePattern& tree, uint16_t pattern, size_t k,
                             size_t from) {
    const StartTable::TreePattern::Step& step = tree.steps[k];
    const auto optional = static_cast<size_t>(step.anchored_optional);
    const auto parent = static_cast<size_t>(step.parent);
    const std::vector<Child>& children = tree_children_[parent];
    size_t count = tree_child_counts_[parent];
    std::optional<size_t> last_named;  // since `from`
    for (size_t i = from; i < count; ++i) {
      if (++tree_work_ > kTreeWork) return false;
      if (step_matches(step, children[i], tree_nodes_[parent], i)) {
        bool placed = !last_named.has_value();
        tree_nodes_[optional] = TSNode{};
        if (last_named &&
            step_matches(tree.steps[optional], children[*last_named], tree_nodes_[parent], *last_named)) {
          tree_nodes_[optional] = children[*last_named].node;
          placed = true;
        }
        if (placed && !take(tree, pattern, k, i)) return false;
      }
      if (children[i].named) last_named = i;
    }
    return true;
  }

  // Optional step `tree.optionals[o]` and those after it, for one way of
  // matching the others. The cursor follows every way of matching it and of
  // going without it, and drops a partial match whose captures another one
  // at the same step holds as well: so the optional node is taken wherever
  // a child matches it between the steps around it (one match per such
  // child), and left out only where none does.
  bool place_optionals(const StartTable::TreePattern& tree, uint16_t pattern, size_t o) {
    if (o == tree.optionals.size()) return emit(tree, pattern);
    const size_t k = tree.optionals[o];
    const StartTable::TreePattern::Step& step = tree.steps[k];
    const auto parent = static_cast<size_t>(step.parent);
    const std::vector<Child>& children = tree_children_[parent];
    size_t from = step.previous < 0 ? 0 : tree_positions_[static_cast<size_t>(step.previous)] + 1;
    size_t to = step.next < 0 ? tree_child_counts_[parent]
                              : tree_positions_[static_cast<size_t>(step.next)];
    bool placed = false;
    for (size_t i = from; i < to; ++i) {
      if (++tree_work_ > kTreeWork) return false;
      if (!step_matches(step, children[i], tree_nodes_[parent], i)) continue;
      placed = true;
      tree_nodes_[k] = children[i].node;
      if (!place_optionals(tree, pattern, o + 1)) return false;
    }
    if (placed) return true;
    tree_nodes_[k] = TSNode{};  // left out
    return place_optionals(tree, pattern, o + 1);
  }

  // Whether `child`, the `index`th child of `parent`, can be `step`'s node.
  bool step_matches(const StartTable::TreePattern::Step& step, const Child& child, TSNode parent,
                    size_t index) {
    if (step.field != 0 && child.field != step.field) return false;
    if (step.symbol != 0) {
      if (std::find(step.kinds.begin(), step.kinds.begin() + step.kind_count, child.symbol) ==
          step.kinds.begin() + step.kind_count)
        return false;
    } else {
      // The cursor's wildcards never match an ERROR node.
      if (child.symbol == kErrorSymbol || (step.named_only && !child.named)) return false;
      // Finding the hidden nodes around a child lists the children before
      // it again: the search's budget pays for that.
      if (step.supertype != 0) {
        tree_work_ += static_cast<uint32_t>(index);
        if (!vorel_child_has_supertype(parent, static_cast<uint32_t>(index), step.supertype))
          return false;
      }
    }
    for (TSFieldId field : step.negated_fields)
      if (field != 0 && !ts_node_is_null(ts_node_child_by_field_id(child.node, field))) return false;
    return true;
  }

  void load_children(size_t step, TSNode node) {
    uint32_t count = list_children(node, tree_children_[step]);
    tree_child_counts_[step] = count;
    tree_work_ += count;
  }

  // The children of `node` into `buffer`, which only grows: its size is its
  // capacity, and the count is returned.
  static uint32_t list_children(TSNode node, std::vector<Child>& buffer) {
    uint32_t count = vorel_children(node, buffer.data(), static_cast<uint32_t>(buffer.size()));
    if (count > buffer.size()) {
      buffer.resize(std::max<size_t>(count, 2 * buffer.size()));
      vorel_children(node, buffer.data(), count);
    }
    return count;
  }

  // One complete way of matching: its captures in pattern order, kept when
  // no earlier way gave the same ones and the predicates hold.
  bool emit(const StartTable::TreePattern& tree, uint16_t pattern) {
    if (tree_matches_.size() == kTreeMatchLimit) return false;
    uint32_t first = static_cast<uint32_t>(tree_captures_.size());
    for (size_t k = 0; k < tree.steps.size(); ++k) {
      if (tree.steps[k].optional && ts_node_is_null(tree_nodes_[k])) continue;  // left out
      for (uint8_t c = 0; c < tree.steps[k].capture_count; ++c)
        tree_captures_.push_back({tree_nodes_[k], tree.steps[k].captures[c]});
    }
    uint32_t count = static_cast<uint32_t>(tree_captures_.size()) - first;
    auto same = [&](const TreeMatch& m) {
      if (m.count != count) return false;
      for (uint32_t c = 0; c < count; ++c) {
        const TSQueryCapture& a = tree_captures_[m.first + c];
        const TSQueryCapture& b = tree_captures_[first + c];
        if (a.index != b.index || !ts_node_eq(a.node, b.node)) return false;
      }
      return true;
    };
    TSQueryMatch m{0, pattern, static_cast<uint16_t>(count), tree_captures_.data() + first};
    bool repeated = tree.may_repeat_captures &&
                    std::any_of(tree_matches_.begin() + static_cast<std::ptrdiff_t>(first_of_pattern_),
                                tree_matches_.end(), same);
    if (repeated || !run_.admits(m))
      tree_captures_.resize(first);
    else
      tree_matches_.push_back({pattern, first, count});
    return true;
  }

  // No match of more than one node can begin at `node` before the walk
  // reaches a child of a kind it needs: the cursor run waits for one
  // (run_deferred), and most such nodes (blocks without declarations) never
  // need it. Its one-node patterns are tested now.
  [[gnu::noinline]] bool defer(TSNode node, TSSymbol symbol, uint32_t depth, uint32_t order,
                               bool wildcards, bool missing) {
    test_directly<true>(node, symbol, depth, order, wildcards, missing);
    deferred_.push_back({node, symbol, depth, order});
    return true;
  }

  // Runs the cursor on a deferred node once the walk reaches a child of a
  // kind one of its patterns needs, before anything completes there; the
  // run counts as the node's own (its depth and pre-order index). Nodes
  // whose subtree the walk has left are forgotten.
  bool run_deferred(TSNode node, TSNode parent, uint32_t depth) {
    while (!deferred_.empty() && deferred_.back().depth >= depth) deferred_.pop_back();
    if (deferred_.empty() || ts_node_is_null(parent) || deferred_.back().node.id != parent.id)
      return true;
    Deferred d = deferred_.back();
    TSSymbol kind = ts_node_symbol(node);
    bool needed = false;
    for (const StartTable::Start& s : starts_.at(d.symbol))
      needed |= live(s) && !s.sibling_run && !s.single_node && s.first_child == kind;
    if (!needed) return true;
    deferred_.pop_back();
    run_.restart(d.node);
    while (auto m = run_.next_match()) record(m->pattern, m->captures, d.node, d.depth, d.order);
    return !cancelled();
  }

  // Tests the one-node patterns that begin at `node` without a cursor: the
  // match is the node with the first step's captures, in pattern order, as
  // the cursor would begin and complete them all on entering the node.
  template <bool kOneNodeOnly = false>
  void test_directly(TSNode node, TSSymbol symbol, uint32_t depth, uint32_t order, bool wildcards,
                     bool missing) {
    std::span<const StartTable::Start> own = starts_.at(symbol);
    std::span<const StartTable::Start> any = starts_.any_kind();
    // The escapes of a table of strings: one lookup rules out all their
    // patterns, instead of a loop over them.
    if (!wildcards && !missing && starts_.only_keyed(symbol) &&
        !starts_.is_key(symbol, node_text(node, source_)))
      return;
    size_t i = 0, k = 0;
    bool named = false, named_known = false;
    int8_t key = -1;  // whether the node's text is a key of its kind; -1 before the lookup
    while (i < own.size() || k < any.size()) {
      const StartTable::Start* s;
      if (k == any.size() || (i < own.size() && own[i].pattern < any[k].pattern)) {
        s = &own[i++];
        // A deferred cursor run (see defer) or a tree search finds the others.
        if (kOneNodeOnly && !s->single_node) continue;
        if (s->missing_only && !ts_node_is_missing(node)) continue;
        if (s->keyed) {
          if (key < 0) key = starts_.is_key(symbol, node_text(node, source_)) ? 1 : 0;
          if (key == 0) continue;
        }
      } else {
        s = &any[k++];
        if (s->missing_only ? !missing : !wildcards) continue;
        if (s->named_only && !s->missing_only) {
          if (!named_known) named = ts_node_is_named(node), named_known = true;
          if (!named) continue;
        }
      }
      if (!live(*s)) continue;
      std::array<TSQueryCapture, 3> captures;
      for (uint8_t c = 0; c < s->capture_count; ++c) captures[c] = {node, s->captures[c]};
      TSQueryMatch m{0, s->pattern, s->capture_count, captures.data()};
      if (run_.admits(m))
        record(s->pattern, std::span<const TSQueryCapture>(captures.data(), s->capture_count),
               node, depth, order);
    }
  }

  void record(uint16_t pattern, std::span<const TSQueryCapture> captures, TSNode anchor,
              uint32_t depth, uint32_t order) {
    TSNode finish = captures.empty() ? anchor : captures.back().node;
    uint32_t finish_start = ts_node_start_byte(finish);
    // Another part of a split walk completes it.
    if (finish_start < own_from_ || finish_start >= own_to_) return;
    Found f;
    f.pattern = pattern;
    f.first = static_cast<uint32_t>(captures_.size());
    f.count = static_cast<uint32_t>(captures.size());
    f.depth = depth;
    captures_.insert(captures_.end(), captures.begin(), captures.end());
    f.finish_id = finish.id;
    f.finish_start = finish_start;
    f.held = !captures.empty() && quantified(pattern, captures.back().index);
    if (ts_node_eq(finish, anchor)) {
      complete(static_cast<uint32_t>(found_.size()), f, depth, order);
    } else {
      pending_.push_back(static_cast<uint32_t>(found_.size()));
      pending_start_ = std::min(pending_start_, f.finish_start);
      watch_all_ = true;  // the completing node is not an anchor, as a rule
    }
    found_.push_back(f);
  }

  // Gives the pre-order index to the pending matches that complete at `node`.
  // The cursor holds a match back while a longer one of the same pattern may
  // still grow: one whose last capture is a repeated node (a run of
  // comments). Such a match comes out when the walk leaves that node, before
  // the matches of the next node.
  bool quantified(uint16_t pattern, uint32_t capture) const {
    TSQuantifier q = ts_query_capture_quantifier_for_id(query_.raw(), pattern, capture);
    return q == TSQuantifierOneOrMore || q == TSQuantifierZeroOrMore;
  }

  // `f` (found_[index], or about to be) completes at the node being visited.
  void complete(uint32_t index, Found& f, uint32_t depth, uint32_t order) {
    if (!f.held) {
      f.finish_order = order;
      return;
    }
    growing_.push_back({index, depth, order});
    watch_all_ = true;
  }

  // Delivers the held matches whose last node the walk has left: the node at
  // `depth` is no descendant of a node at the same depth or deeper.
  void release(uint32_t depth, uint32_t order) {
    size_t kept = 0;
    for (const Growing& g : growing_) {
      if (depth <= g.depth)
        found_[g.index].finish_order = order;
      else
        growing_[kept++] = g;
    }
    growing_.resize(kept);
    watch_all_ = any_node_ != kNone || !pending_.empty() || !growing_.empty();
  }

  void resolve(TSNode node, uint32_t depth, uint32_t order) {
    uint32_t next_start = UINT32_MAX;
    size_t kept = 0;
    for (uint32_t index : pending_) {
      Found& f = found_[index];
      if (f.finish_id == node.id) {
        complete(index, f, depth, order);
      } else {
        pending_[kept++] = index;
        next_start = std::min(next_start, f.finish_start);
      }
    }
    pending_.resize(kept);
    pending_start_ = next_start;
    watch_all_ = any_node_ != kNone || !pending_.empty() || !growing_.empty();
  }

  // Held matches the walk did not see released: those of the last part come
  // out at the end of the tree; those of an earlier part where the walk
  // leaves their last node, the node after its subtree. A cancelled walk
  // stopped before the cursor would have delivered them.
  void release_remaining() {
    if (!cancelled()) {
      for (const Growing& g : growing_) {
        Found& f = found_[g.index];
        uint64_t next = to_ == nullptr
                            ? node_count_
                            : uint64_t{g.order} + ts_node_descendant_count(captures_[f.first + f.count - 1].node);
        f.finish_order = next >= node_count_ ? UINT32_MAX - 1 : static_cast<uint32_t>(next);
      }
    }
    growing_.clear();
  }

  MatchList ordered() {
    std::vector<uint32_t> index = sorted();
    // The list takes the capture buffer as it is: entries point into it, so
    // nothing is copied (the captures of a large file are megabytes).
    MatchList out;
    out.entries_.reserve(index.size());
    for (uint32_t i : index) {
      const Found& f = found_[i];
      out.entries_.push_back({f.pattern, f.first, f.count});
    }
    out.captures_ = std::move(captures_);
    captures_.clear();
    return out;
  }

  // The delivered matches (indices into found_) in the whole walk's order.
  std::vector<uint32_t> sorted() {
    // Matches still pending complete beyond the point where a cancelled walk
    // stopped; the whole-tree cursor would not have delivered them yet.
    VOREL_ASSERT(pending_.empty() || cancelled(), "every match should complete inside the tree");
    std::vector<uint32_t> index;
    index.reserve(found_.size());
    for (uint32_t i = 0; i < found_.size(); ++i)
      if (found_[i].finish_order != UINT32_MAX) index.push_back(i);
    std::stable_sort(index.begin(), index.end(),
                     [&](uint32_t a, uint32_t b) { return comes_before(found_[a], found_[b]); });
    return index;
  }

  // The order rule: by completing node, then outer anchor, then pattern.
  static bool comes_before(const Found& x, const Found& y) {
    if (x.finish_order != y.finish_order) return x.finish_order < y.finish_order;
    if (x.depth != y.depth) return x.depth < y.depth;
    return x.pattern < y.pattern;
  }

  const Query& query_;
  std::string_view source_;
  const StartTable& starts_;
  const TSTree* tree_;
  TSNode root_;
  std::span<const uint8_t> live_;
  const CancelFlag* cancel_;
  QueryRun run_;
  // The search for tree patterns (match_trees), reused from node to node.
  std::vector<std::vector<Child>> tree_children_;  // by step: its node's children
  std::vector<uint32_t> tree_child_counts_;        // by step
  std::vector<TSNode> tree_nodes_;                 // by step
  std::vector<uint32_t> tree_positions_;           // by step: among its parent's children
  std::vector<TreeMatch> tree_matches_;
  std::vector<TSQueryCapture> tree_captures_;
  size_t first_of_pattern_ = 0;  // into tree_matches_
  uint32_t tree_work_ = 0;
  std::vector<uint8_t> kinds_;  // by slot
  std::vector<uint8_t> deferrable_;  // by slot: its cursor run can wait for a child
  std::vector<uint8_t> triggers_;    // by slot: a child kind a deferred run waits for
  struct Deferred {
    TSNode node;
    TSSymbol symbol;
    uint32_t depth;
    uint32_t order;
  };
  std::vector<Deferred> deferred_;  // innermost last
  uint8_t any_node_ = kNone;
  uint8_t missing_node_ = kNone;
  std::vector<Found> found_;
  std::vector<TSQueryCapture> captures_;
  std::vector<uint32_t> pending_;  // into found_
  struct Growing {
    uint32_t index;  // into found_
    uint32_t depth;  // of its last node
    uint32_t order;  // of its last node
  };
  std::vector<Growing> growing_;  // held matches whose last node the walk is in
  std::vector<uint8_t> sibling_slots_;     // by slot: begins a live run of siblings
  std::vector<uint8_t> sibling_patterns_;  // by pattern: a run of siblings
  bool has_runs_ = false;                  // the query has live runs of siblings
  const SubtreeSkip* skip_ = nullptr;      // honoured (see can_skip)
  std::optional<QueryRun> siblings_;       // their cursor
  // Every live run is of one kind of node (find_runs): the live starts, and
  // the buffers of a search.
  bool direct_runs_ = false;
  std::vector<const StartTable::Start*> plain_runs_;
  std::vector<Child> run_children_ = std::vector<Child>(64);
  std::vector<TSQueryCapture> run_captures_;
  std::unordered_set<const void*> sibling_parents_;  // parents whose runs are recorded
  uint32_t pending_start_ = UINT32_MAX;
  bool watch_all_ = false;  // the walk hands over every node, not only anchors
  // The part of a split walk this runner covers (cover): its cuts, and the
  // bytes at which the nodes completing its matches start.
  const VorelCut* from_ = nullptr;
  const VorelCut* to_ = nullptr;
  uint32_t own_from_ = 0;
  uint32_t own_to_ = UINT32_MAX;
  uint32_t node_count_ = 0;  // visible nodes in the tree
};

namespace {

// The runners of one shared walk: a node goes to each runner whose own walk
// would have handed it over, so each sees exactly what it would alone.
struct SharedWalk {
  std::vector<AnchoredRunner*> runners;
  bool all = false;  // some runner needs every node now

  static bool on_node(void* self, TSNode node, TSNode parent, uint32_t depth, uint32_t order) {
    auto& walk = *static_cast<SharedWalk*>(self);
    bool go_on = true;
    walk.all = false;
    for (AnchoredRunner* runner : walk.runners) {
      if (go_on && runner->wants(node, order)) go_on = runner->on_node(node, parent, depth, order);
      walk.all |= runner->watching_all();
    }
    return go_on;
  }
};

}  // namespace

namespace {

// One query of a split run, with its live patterns.
struct Job {
  const Query* query;
  const StartTable* starts;
  std::span<const uint8_t> live;
};

// Walks one part of the tree (between two cuts; null: its start or end)
// for every job, each job's runner replaying the anchors before the part
// first. Jobs share the walk: a node goes to each runner whose own walk
// would have handed it over.
void walk_part(std::span<AnchoredRunner* const> runners, const Tree& tree, const VorelCut* from,
               const VorelCut* to) {
  std::vector<VorelVisited> ancestors;
  if (from != nullptr) {
    ancestors.resize(VOREL_MAX_CUT_DEPTH + 1);
    uint32_t count = vorel_cut_ancestors(tree.get(), from, ancestors.data(),
                                         static_cast<uint32_t>(ancestors.size()));
    ancestors.resize(std::min<size_t>(count, ancestors.size()));
  }
  for (AnchoredRunner* runner : runners) {
    runner->cover(from, to);
    runner->replay_ancestors(ancestors);
  }
  if (runners.size() == 1) {
    runners[0]->walk();
    return;
  }
  SharedWalk shared{std::vector<AnchoredRunner*>(runners.begin(), runners.end())};
  std::vector<uint8_t> wanted(ts_language_symbol_count(java_language()) + 1);
  bool missing = false;
  for (AnchoredRunner* runner : runners) {
    runner->add_wanted(wanted);
    missing |= runner->wants_missing();
    runner->begin();
    shared.all |= runner->watching_all();
  }
  VorelWalkFilter filter{wanted.data(), static_cast<uint32_t>(wanted.size()) - 1, missing,
                         &shared.all, kCancelCheckInterval};
  // One runner's skip stands for all when every one honours it: they share
  // the run's options.
  if (std::all_of(runners.begin(), runners.end(), [](AnchoredRunner* r) { return r->skips(); }))
    runners[0]->add_skip(filter);
  vorel_walk_between(tree.get(), from, to, &filter, &SharedWalk::on_node, &shared);
}

}  // namespace

std::vector<uint8_t> kinds_except(std::span<const std::string_view> entered) {
  const TSLanguage* language = java_language();
  // One slot per symbol and one for ERROR, as StartTable's.
  std::vector<uint8_t> kinds(ts_language_symbol_count(language) + 1, 1);
  kinds.back() = 0;
  for (std::string_view name : entered) {
    TSSymbol symbol = ts_language_symbol_for_name(language, name.data(),
                                                  static_cast<uint32_t>(name.size()), true);
    VOREL_ASSERT(symbol != 0, "an entered kind should be a node kind of the grammar");
    kinds[symbol] = 0;
  }
  return kinds;
}

std::vector<uint32_t> word_offsets(std::string_view text, std::span<const std::string_view> words) {
  std::vector<uint32_t> out;
  const char* begin = text.data();
  const size_t size = text.size();
  // Whether one of the words begins at `at`.
  auto word_at = [&](size_t at) {
    for (std::string_view word : words)
      if (!word.empty() && word.size() <= size - at && std::memcmp(begin + at, word.data(), word.size()) == 0)
        return true;
    return false;
  };
  size_t at = 0;
#if defined(__SSE2__)
  // Sixteen places at a time, each tested on the first two or three letters
  // of every word at once; only the few places that pass are compared whole.
  // A scan per word (memmem) cost a tenth of a whole outline request on a
  // dense file.
  constexpr size_t kMaxWords = 8;
  bool simd = !words.empty() && words.size() <= kMaxWords;
  for (std::string_view word : words) simd &= word.size() >= 2;
  if (simd) {
    __m128i letters[kMaxWords][3];
    for (size_t w = 0; w < words.size(); ++w)
      for (size_t k = 0; k < 3; ++k)
        letters[w][k] = k < words[w].size() ? _mm_set1_epi8(words[w][k]) : _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    for (; at + 18 <= size; at += 16) {
      const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at));
      const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at + 1));
      const __m128i third = _mm_loadu_si128(reinterpret_cast<const __m128i*>(begin + at + 2));
      __m128i any = zero;
      for (size_t w = 0; w < words.size(); ++w) {
        __m128i hit = _mm_and_si128(_mm_cmpeq_epi8(first, letters[w][0]),
                                    _mm_cmpeq_epi8(second, letters[w][1]));
        // A two-letter word has no third letter to test (its slot is zero).
        if (words[w].size() > 2) hit = _mm_and_si128(hit, _mm_cmpeq_epi8(third, letters[w][2]));
        any = _mm_or_si128(any, hit);
      }
      for (auto places = static_cast<uint32_t>(_mm_movemask_epi8(any)); places != 0;
           places &= places - 1) {
        size_t place = at + static_cast<size_t>(__builtin_ctz(places));
        if (word_at(place)) out.push_back(static_cast<uint32_t>(place));
      }
    }
  }
#endif
  for (; at < size; ++at)
    if (word_at(at)) out.push_back(static_cast<uint32_t>(at));
  return out;
}

std::vector<VorelCut> split_walk(const Tree& tree, uint32_t parts) {
  if (parts <= 1) return {};
  uint32_t total = ts_node_descendant_count(tree.root());
  uint32_t share = total / parts;
  std::vector<VorelCut> cuts;
  uint32_t previous = 0;
  for (uint32_t j = 1; j < parts; ++j) {
    VorelCut cut;
    if (!vorel_find_cut(tree.get(), share * j, share / 8, &cut)) return {};
    if (cut.order < previous + share / 4) return {};
    previous = cut.order;
    cuts.push_back(cut);
  }
  if (total - previous < share / 4) return {};
  return cuts;
}

namespace {

// The matches of every job: in one walk on this thread, or in
// `options.parts` parts shared with `options.helpers`, merged into the same
// lists.
std::vector<MatchList> run_split(std::span<const Job> jobs, const Tree& tree,
                                 std::string_view source, const RunOptions& options) {
  const std::vector<VorelCut> cuts = split_walk(tree, options.parts);
  const size_t parts = cuts.size() + 1;
  // runners[part][job]. They are made here, so that their buffers come
  // from this thread's warm heap: a new thread's heap would map the
  // megabytes of a dense query's matches afresh for every run.
  std::vector<std::vector<std::unique_ptr<AnchoredRunner>>> runners(parts);
  std::vector<std::vector<AnchoredRunner*>> of_part(parts);
  for (size_t p = 0; p < parts; ++p) {
    for (const Job& job : jobs) {
      // The first part's buffers gather every part's matches in the end.
      uint32_t share = p == 0 ? 1 : static_cast<uint32_t>(parts);
      runners[p].push_back(std::make_unique<AnchoredRunner>(*job.query, *job.starts, tree, source,
                                                            job.live, options, share));
      of_part[p].push_back(runners[p].back().get());
    }
  }
  share_tasks(
      parts,
      [&](size_t p) {
        walk_part(of_part[p], tree, p == 0 ? nullptr : &cuts[p - 1],
                  p + 1 == parts ? nullptr : &cuts[p]);
      },
      options.helpers);
  std::vector<MatchList> out;
  out.reserve(jobs.size());
  std::vector<AnchoredRunner*> of_job(parts);
  for (size_t j = 0; j < jobs.size(); ++j) {
    for (size_t p = 0; p < parts; ++p) of_job[p] = runners[p][j].get();
    out.push_back(AnchoredRunner::merge(of_job));
  }
  return out;
}

}  // namespace

MatchList run_anchored(const Query& query, const StartTable& starts, const Tree& tree,
                       std::string_view source, std::span<const uint8_t> live,
                       const RunOptions& options) {
  if (options.parts <= 1) return AnchoredRunner(query, starts, tree, source, live, options).run();
  const Job job{&query, &starts, live};
  return std::move(run_split(std::span<const Job>(&job, 1), tree, source, options)[0]);
}

std::vector<MatchList> run_anchored_together(std::span<const QueryId> ids, const Tree& tree,
                                             std::string_view source, const RunOptions& options) {
  std::vector<std::vector<uint8_t>> live;
  std::vector<Job> jobs;
  live.reserve(ids.size());
  for (QueryId id : ids) {
    const Query& query = get_query(id);
    live.emplace_back(query.pattern_count(), 1);
    jobs.push_back({&query, &start_table(id), live.back()});
  }
  return run_split(jobs, tree, source, options);
}

MatchList run_anchored(QueryId id, const Tree& tree, std::string_view source,
                       const RunOptions& options) {
  const Query& query = get_query(id);
  const std::vector<uint8_t> every_pattern(query.pattern_count(), 1);
  std::optional<SubtreeSkip> skip;
  RunOptions guarded = options;
  if (options.skip == nullptr && (skip = subtree_skip(id, source))) guarded.skip = &*skip;
  return run_anchored(query, start_table(id), tree, source, every_pattern, guarded);
}

}  // namespace vorel::support
