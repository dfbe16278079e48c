// Query support: every embedded query compiled once per process, run over a
// syntax tree with the standard text predicates and our custom ones applied,
// and each pattern's #set! properties decoded into a caller's record once per
// pattern (decode_properties). A compiled Query is immutable and shared by all
// threads; a QueryRun (one cursor) belongs to the thread that made it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tree_sitter/api.h>

#include "embedded_queries.h"
#include "support/syntax.h"

namespace vorel::support {

class Helpers;  // support/task_sharing.h

/// Set by another thread to stop a run; only ever goes from false to true.
using CancelFlag = std::atomic<bool>;

/// A flag that nobody can set. Runs given it skip cancellation polling, which
/// otherwise costs the cursor a check on every step.
const CancelFlag& never_cancelled();

/// One `#set! key value` of a pattern (value empty when omitted).
struct Property {
  std::string key;
  std::string value;
};

enum class CustomPredicateKind : uint32_t { Lt = 0, Eol = 1, NotEqFilename = 2 };

/// A custom predicate of a pattern: kind, first capture id, second capture id
/// (`#lt?` only, else 0). `#lt?` compares the captured texts as names, by
/// their name_key: white space and comments inside them do not count.
struct CustomPredicate {
  uint32_t kind;
  uint32_t first;
  uint32_t second;
};

class TextPredicate;  // a standard predicate with its compiled regular expression

class Query {
 public:
  /// Compiles `source`; a failure is fatal ("query should compile" plus the
  /// row, column, offset, message and kind of the query error).
  Query(std::string_view name, std::string_view source);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  const TSQuery* raw() const { return query_; }
  std::string_view name() const { return name_; }
  uint32_t pattern_count() const { return static_cast<uint32_t>(properties_.size()); }
  uint32_t capture_count() const { return ts_query_capture_count(query_); }

  /// Capture id by name; aborts with "valid capture" when the name is unknown.
  uint32_t capture_id(std::string_view name) const;
  std::optional<uint32_t> find_capture(std::string_view name) const;
  std::string_view capture_name(uint32_t id) const;

  /// Aborts with "query should compile" when capture `id` is not named
  /// `name`: code that fixes capture ids or pattern numbers as constants
  /// checks each one by name once, when it first takes the query.
  void expect_capture(uint32_t id, std::string_view name) const;

  /// The pattern's #set! properties in source order (decode_properties()
  /// turns them into a record).
  std::span<const Property> properties(uint32_t pattern) const { return properties_[pattern]; }
  std::span<const CustomPredicate> custom_predicates(uint32_t pattern) const {
    return custom_[pattern];
  }
  std::span<const TextPredicate> text_predicates(uint32_t pattern) const;
  /// The texts one of which every node captured as `capture` must have for
  /// `pattern` to match (its first `#eq?` with a string or `#any-of?` on that
  /// capture); none when the pattern puts no such condition on it.
  std::optional<std::span<const std::string>> required_texts(uint32_t pattern,
                                                            uint32_t capture) const;

 private:
  void decode_predicates(uint32_t pattern);

  std::string name_;
  TSQuery* query_ = nullptr;
  std::vector<std::vector<Property>> properties_;
  std::vector<std::vector<CustomPredicate>> custom_;
  std::vector<std::vector<TextPredicate>> text_;
};

/// One #set! key of a property record and the member its value fills.
template <class T>
struct PropertyField {
  std::string_view key;
  std::optional<std::string> T::*member;
};

/// Prints what is wrong with a pattern's properties and aborts.
[[noreturn]] void bad_properties(const Query& query, uint32_t pattern, std::string_view what);

/// The #set! properties of one pattern as a record: each key fills the member
/// `fields` names for it (a key without a value gives ""). A key missing from
/// `fields`, or set twice, is a broken query and aborts. Features decode every
/// pattern once, when they first take their query, and then index the records
/// by `Match::pattern`; nothing looks a key up per match:
///
///   struct FoldProperties { std::optional<std::string> kind; };
///   constexpr PropertyField<FoldProperties> kFoldFields[] = {
///       {"fold.kind", &FoldProperties::kind}};
///   const Query& query = get_query(QueryId::FoldingRange);
///   static const std::vector<FoldProperties> table =
///       decode_properties<FoldProperties>(query, kFoldFields);
///   ... table[match.pattern].kind ...
///
/// decode_patterns() turns each record into the feature's own row in the
/// same pass, with property_value(), required_value(), property_flag() and
/// required_property()
/// for the usual checks.
template <class T>
T decode_pattern_properties(const Query& query, uint32_t pattern,
                            std::span<const PropertyField<T>> fields) {
  T record{};
  for (const Property& p : query.properties(pattern)) {
    const PropertyField<T>* field = nullptr;
    for (const PropertyField<T>& f : fields)
      if (f.key == p.key) field = &f;
    if (field == nullptr) bad_properties(query, pattern, "unknown property " + p.key);
    std::optional<std::string>& slot = record.*(field->member);
    if (slot.has_value()) bad_properties(query, pattern, "property set twice: " + p.key);
    slot = p.value;
  }
  return record;
}

/// decode_pattern_properties() for every pattern, indexed by pattern.
template <class T>
std::vector<T> decode_properties(const Query& query, std::span<const PropertyField<T>> fields) {
  std::vector<T> out;
  out.reserve(query.pattern_count());
  for (uint32_t pattern = 0; pattern < query.pattern_count(); ++pattern)
    out.push_back(decode_pattern_properties(query, pattern, fields));
  return out;
}

/// decode_properties() with each record turned into the feature's row by
/// `convert(pattern, record)`, indexed by pattern.
template <class T, class Convert>
auto decode_patterns(const Query& query, std::span<const PropertyField<T>> fields,
                     Convert convert) {
  std::vector<decltype(convert(uint32_t{0}, std::declval<T>()))> out;
  out.reserve(query.pattern_count());
  for (uint32_t pattern = 0; pattern < query.pattern_count(); ++pattern)
    out.push_back(convert(pattern, decode_pattern_properties(query, pattern, fields)));
  return out;
}

/// The value of a property that is required; aborts when it is unset.
const std::string& required_property(const Query& query, uint32_t pattern, std::string_view key,
                                     const std::optional<std::string>& value);

/// A flag property: false when unset, true when set to "true"; any other
/// value aborts.
bool property_flag(const Query& query, uint32_t pattern, std::string_view key,
                   const std::optional<std::string>& value);

/// One name a property may take and what it stands for.
template <class V>
struct PropertyName {
  std::string_view name;
  V value;
};

/// What a property's value names in `names`; none when it is unset. A value
/// outside `names` aborts.
template <class V>
std::optional<V> property_value(const Query& query, uint32_t pattern, std::string_view key,
                                const std::optional<std::string>& value,
                                std::span<const PropertyName<V>> names) {
  if (!value) return std::nullopt;
  for (const PropertyName<V>& n : names)
    if (n.name == *value) return n.value;
  bad_properties(query, pattern, "unknown value of " + std::string(key) + ": " + *value);
}

/// property_value() of a required property: aborts when it is unset.
template <class V>
V required_value(const Query& query, uint32_t pattern, std::string_view key,
                 const std::optional<std::string>& value, std::span<const PropertyName<V>> names) {
  required_property(query, pattern, key, value);
  return *property_value<V>(query, pattern, key, value, names);
}

/// The process-wide compiled query, built on first use (thread-safe).
const Query& get_query(QueryId id);

/// A match: pattern index and captures in the order tree-sitter reports them.
/// Valid until the run that produced it advances.
struct Match {
  uint16_t pattern = 0;
  uint32_t id = 0;
  std::span<const TSQueryCapture> captures;

  /// First node captured under `capture_id`.
  std::optional<TSNode> capture(uint32_t capture_id) const {
    for (const auto& c : captures)
      if (c.index == capture_id) return c.node;
    return std::nullopt;
  }
};

/// One capture with its match, as reported by captures-mode iteration.
struct CaptureMatch {
  Match match;
  uint32_t capture_index = 0;  // position of the capture within match.captures
  TSNode node() const { return match.captures[capture_index].node; }
  uint32_t capture_id() const { return match.captures[capture_index].index; }
};

struct ByteRange {
  uint32_t start = 0;
  uint32_t end = 0;
};

struct SubtreeSkip;

struct RunOptions {
  std::optional<ByteRange> range;
  const CancelFlag* cancel = nullptr;
  /// File name for `#not-eq-filename?`; absent for unnamed input.
  std::optional<std::string_view> file_name;
  /// Start matches only this many levels below the node run on (0: at that
  /// node alone); matches already started still descend as deep as they need.
  std::optional<uint32_t> max_start_depth;
  /// For anchored runs (support/anchors.h): walk the tree in this many parts
  /// of about equal size, shared with `helpers` (support/task_sharing.h),
  /// when the tree can be split so; the matches are the same.
  uint32_t parts = 1;
  /// Who walks the parts this thread does not: null for threads started
  /// for the run.
  const Helpers* helpers = nullptr;
  /// For anchored runs: subtrees no match can begin in, which the walk steps
  /// over (support/anchors.h); null: walk every node.
  const SubtreeSkip* skip = nullptr;
};

/// One execution of a query over a tree. Iterate with next_match() or with
/// next_capture(), not both.
class QueryRun {
 public:
  QueryRun(const Query& query, TSNode root, std::string_view source, RunOptions options = {});
  ~QueryRun();
  QueryRun(const QueryRun&) = delete;
  QueryRun& operator=(const QueryRun&) = delete;

  /// The next match whose standard and custom predicates all hold.
  std::optional<Match> next_match();
  /// The next capture whose match's text predicates hold; a failing match is
  /// removed whole, so none of its captures is delivered.
  std::optional<CaptureMatch> next_capture();

  /// Starts over on `node` with the same options, reusing the cursor: a run
  /// over many small subtrees costs one cursor, not one per subtree.
  void restart(TSNode node);
  /// Whether a match built by the caller (not by this run's cursor) passes
  /// its pattern's standard and custom predicates.
  bool admits(const TSQueryMatch& m);

 private:
  void exec(TSNode node);
  bool accept(const TSQueryMatch& m);
  bool custom_predicates_hold(const TSQueryMatch& m) const;

  const Query& query_;
  std::string_view source_;
  RunOptions options_;
  TSQueryCursor* cursor_;
  struct Scratch;
  std::unique_ptr<Scratch> scratch_;
  uint32_t accepted_match_id_ = UINT32_MAX;
};

/// The stem used by `#not-eq-filename?`: Foo.java -> Foo, Foo.bar.java ->
/// Foo.bar, .java -> .java; none for "", "." and "..".
std::optional<std::string_view> file_stem_for_predicate(std::string_view path);

}  // namespace vorel::support
