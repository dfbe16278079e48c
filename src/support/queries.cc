/*
 * Compiles tree-sitter queries and runs them with predicate filtering. Query's constructor panics
 * on a query that does not compile, then decodes each pattern's predicate steps into three
 * per-pattern tables: #set! properties, text predicates and custom predicates. get_query builds
 * each embedded query once per process. QueryRun owns a cursor configured from RunOptions and
 * executes it at construction; next_match keeps matches that pass both predicate tables,
 * next_capture checks text predicates once per match id, and both end early once the cancel flag
 * is set.
 */
#include "support/queries.h"

#include "support/name_key.h"
#include "support/path.h"
#include "support/regex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <mutex>

namespace vorel::support {

enum class TextPredicateKind { Eq, NotEq, Match, NotMatch, AnyOf, NotAnyOf };

// One decoded text predicate: strings holds one value for Eq, NotEq, Match and NotMatch and one or
// more for AnyOf and NotAnyOf, and regex is set only for the Match kinds.
class TextPredicate {
 public:
  TextPredicateKind kind;
  uint32_t capture;
  // Set only when an equality predicate compares two captures; strings is then empty.
  std::optional<uint32_t> other_capture;  // #eq? @a @b
  std::vector<std::string> strings;
  std::shared_ptr<const Regex> regex;
};

struct QueryRun::Scratch {
  // The match data handed to every regex search of this run.
  RegexMatch data;
  // The cursor keeps a pointer to its options for the whole run, so they
  // must live as long as the cursor, not on the constructor's stack.
  TSQueryCursorOptions cursor_options{};
};

namespace {

// One argument of a predicate, with tree-sitter's id resolved to its text.
struct StepView {
  TSQueryPredicateStepType type;
  std::string_view text;  // string value, or capture name
  uint32_t id;            // capture id for capture steps
};

// A malformed predicate ends the process like a query that does not compile, naming the query and
// the pattern index.
[[noreturn]] void bad_predicate(std::string_view query_name, uint32_t pattern,
                                std::string_view what) {
  panic("query should compile: " + std::string(query_name) + " pattern " +
        std::to_string(pattern) + ": " + std::string(what));
}

struct NamedPredicate {
  std::string_view name;
  TextPredicateKind kind;
};
const NamedPredicate kTextPredicates[] = {
    {"eq?", TextPredicateKind::Eq},           {"not-eq?", TextPredicateKind::NotEq},
    {"match?", TextPredicateKind::Match},     {"not-match?", TextPredicateKind::NotMatch},
    {"any-of?", TextPredicateKind::AnyOf},    {"not-any-of?", TextPredicateKind::NotAnyOf},
};
struct NamedCustom {
  std::string_view name;
  CustomPredicateKind kind;
  // How many captures the predicate takes; decode_custom requires exactly this many.
  size_t captures;
};
const NamedCustom kCustomPredicates[] = {
    {"lt?", CustomPredicateKind::Lt, 2},
    {"eol?", CustomPredicateKind::Eol, 1},
    {"not-eq-filename?", CustomPredicateKind::NotEqFilename, 1},
};

}  // namespace

namespace {

// The query compiled, or a fatal error naming the place and the kind of the
// failure.
TSQuery* compile_or_die(std::string_view name, std::string_view source) {
  uint32_t error_offset = 0;
  TSQueryError error_type = TSQueryErrorNone;
  TSQuery* query = ts_query_new(java_language(), source.data(), static_cast<uint32_t>(source.size()),
                                &error_offset, &error_type);
  if (query != nullptr) return query;
  // Finds the 0-based row and column of the error by scanning up to its offset; for "ab\ncd" and
  // offset 4 that is row 1, column 1.
  uint32_t row = 0, column = 0;
  for (uint32_t k = 0; k < error_offset && k < source.size(); ++k) {
    if (source[k] == '\n') {
      ++row;
      column = 0;
    } else {
      ++column;
    }
  }
  // Indexed by the error kind, clamped to the last name so an unexpected value cannot read past
  // the table.
  static const char* const kKinds[] = {"None",  "Syntax",    "NodeType", "Field",
                                       "Capture", "Structure", "Language"};
  // The message quotes the source from the error offset to the end of that line.
  std::string_view rest = source.substr(std::min<size_t>(error_offset, source.size()));
  rest = rest.substr(0, rest.find('\n'));
  panic("query should compile: " + std::string(name) + " row " + std::to_string(row) +
        ", column " + std::to_string(column) + ", offset " + std::to_string(error_offset) +
        ", message \"" + std::string(rest) + "\", kind " +
        kKinds[std::min<int>(static_cast<int>(error_type), 6)]);
}

// Where one pattern's decoded predicates go, and what to name in a failure.
struct PatternTables {
  std::string_view query_name;
  uint32_t pattern;
  // The three tables are references into Query's per-pattern vectors, so decoding writes straight
  // into them.
  std::vector<Property>& properties;
  std::vector<TextPredicate>& text;
  std::vector<CustomPredicate>& custom;

  [[noreturn]] void bad(std::string_view what) const { bad_predicate(query_name, pattern, what); }
};

using Args = std::span<const StepView>;

// A regex that does not compile panics through out.bad, naming the pattern source and the
// library's message.
std::shared_ptr<const Regex> compile_predicate_regex(const PatternTables& out, std::string_view source) {
  auto regex = Regex::compile(source);
  if (!regex) out.bad("regular expression " + std::string(source) + ": " + regex.error().message());
  return std::move(*regex);
}

// #set! takes a key and an optional value; a lone key is stored with an empty value, so (#set! k)
// gives {"k", ""}.
void decode_set(PatternTables& out, std::string_view, Args args) {
  if (args.empty() || args.size() > 2) out.bad("#set! arity");
  for (const auto& a : args)
    if (a.type != TSQueryPredicateStepTypeString) out.bad("#set! takes strings");
  out.properties.push_back(
      {std::string(args[0].text), args.size() > 1 ? std::string(args[1].text) : ""});
}

void decode_text(PatternTables& out, std::string_view op, Args args) {
  // Only reached for names listed in kTextPredicates, so the loop below always sets kind.
  TextPredicateKind kind{};
  for (const auto& named : kTextPredicates)
    if (named.name == op) kind = named.kind;
  if (args.size() < 2 || args[0].type != TSQueryPredicateStepTypeCapture)
    out.bad("#" + std::string(op) + " needs a capture and a value");
  TextPredicate predicate{kind, args[0].id, std::nullopt, {}, nullptr};
  bool equality = kind == TextPredicateKind::Eq || kind == TextPredicateKind::NotEq;
  // Only the two-argument form compares captures; any capture among the values below panics
  // instead.
  if (equality && args.size() == 2 && args[1].type == TSQueryPredicateStepTypeCapture) {
    predicate.other_capture = args[1].id;
    out.text.push_back(std::move(predicate));
    return;
  }
  for (const auto& a : args.subspan(1)) {
    if (a.type != TSQueryPredicateStepTypeString) out.bad("#" + std::string(op) + " takes strings");
    predicate.strings.emplace_back(a.text);
  }
  // Example: #any-of? @n "a" "b" keeps both strings, while #eq? @n "a" "b" panics because Eq takes
  // one value.
  bool single = kind != TextPredicateKind::AnyOf && kind != TextPredicateKind::NotAnyOf;
  if (single && predicate.strings.size() != 1) out.bad("#" + std::string(op) + " takes one value");
  // The regex is compiled once here rather than for each captured text.
  if (kind == TextPredicateKind::Match || kind == TextPredicateKind::NotMatch)
    predicate.regex = compile_predicate_regex(out, predicate.strings[0]);
  out.text.push_back(std::move(predicate));
}

void decode_custom(PatternTables& out, std::string_view op, Args args) {
  // Only reached for names listed in kCustomPredicates, so named is never null at its use below.
  const NamedCustom* named = nullptr;
  for (const auto& n : kCustomPredicates)
    if (n.name == op) named = &n;
  if (args.size() != named->captures) out.bad("#" + std::string(op) + " arity");
  for (const auto& a : args)
    if (a.type != TSQueryPredicateStepTypeCapture) out.bad("#" + std::string(op) + " takes captures");
  // second stays 0 for one-capture predicates and is read only by Lt.
  out.custom.push_back({static_cast<uint32_t>(named->kind), args[0].id,
                        named->captures == 2 ? args[1].id : 0});
}

// One decoder per predicate family, found by the predicate's name.
struct PredicateFamily {
  bool (*owns)(std::string_view op);
  void (*decode)(PatternTables& out, std::string_view op, Args args);
};
// The names are disjoint across families, so at most one family owns any predicate name.
const PredicateFamily kPredicateFamilies[] = {
    {[](std::string_view op) { return op == "set!"; }, decode_set},
    {[](std::string_view op) {
       return std::any_of(std::begin(kTextPredicates), std::end(kTextPredicates),
                          [&](const NamedPredicate& n) { return n.name == op; });
     },
     decode_text},
    {[](std::string_view op) {
       return std::any_of(std::begin(kCustomPredicates), std::end(kCustomPredicates),
                          [&](const NamedCustom& n) { return n.name == op; });
     },
     decode_custom},
};

}  // namespace

Query::Query(std::string_view name, std::string_view source)
    : name_(name), query_(compile_or_die(name, source)) {
  uint32_t patterns = ts_query_pattern_count(query_);
  // The tables are sized to the pattern count before decoding, so any valid pattern index can
  // index them.
  properties_.resize(patterns);
  custom_.resize(patterns);
  text_.resize(patterns);
  for (uint32_t pattern = 0; pattern < patterns; ++pattern) decode_predicates(pattern);
}

// Splits the pattern's predicate steps at each Done step and hands every
// predicate to the family that owns its name.
void Query::decode_predicates(uint32_t pattern) {
  PatternTables out{name_, pattern, properties_[pattern], text_[pattern], custom_[pattern]};
  uint32_t step_count = 0;
  const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query_, pattern, &step_count);
  std::vector<StepView> current;
  for (uint32_t s = 0; s < step_count; ++s) {
    const TSQueryPredicateStep& step = steps[s];
    // Non-Done steps accumulate in current; a Done step closes one predicate, whose first step
    // must be its name.
    if (step.type != TSQueryPredicateStepTypeDone) {
      uint32_t len = 0;
      const char* text = step.type == TSQueryPredicateStepTypeString
                             ? ts_query_string_value_for_id(query_, step.value_id, &len)
                             : ts_query_capture_name_for_id(query_, step.value_id, &len);
      current.push_back({step.type, std::string_view(text, len), step.value_id});
      continue;
    }
    if (current.empty() || current[0].type != TSQueryPredicateStepTypeString)
      out.bad("predicate without a name");
    std::string_view op = current[0].text;
    const PredicateFamily* family = nullptr;
    for (const auto& f : kPredicateFamilies)
      if (f.owns(op)) family = &f;
    if (family == nullptr) out.bad("unknown predicate #" + std::string(op));
    // The name step is dropped, so decoders see only the arguments.
    family->decode(out, op, Args(current).subspan(1));
    // Cleared so the next predicate starts from no steps.
    current.clear();
  }
}

Query::~Query() { ts_query_delete(query_); }

// Linear scan over the capture ids; the first capture with that name wins.
std::optional<uint32_t> Query::find_capture(std::string_view name) const {
  uint32_t count = ts_query_capture_count(query_);
  for (uint32_t id = 0; id < count; ++id)
    if (capture_name(id) == name) return id;
  return std::nullopt;
}

// Panics through the assertion when the query has no such capture.
uint32_t Query::capture_id(std::string_view name) const {
  auto id = find_capture(name);
  VOREL_ASSERT(id.has_value(), "valid capture");
  return *id;
}

std::string_view Query::capture_name(uint32_t id) const {
  uint32_t len = 0;
  const char* text = ts_query_capture_name_for_id(query_, id, &len);
  return std::string_view(text, len);
}

// Panics when id is out of range or names another capture, tying a fixed capture id to the query
// text.
void Query::expect_capture(uint32_t id, std::string_view name) const {
  if (id >= capture_count() || capture_name(id) != name)
    panic("query should compile: " + name_ + ": capture " + std::to_string(id) + " should be @" +
          std::string(name));
}

void bad_properties(const Query& query, uint32_t pattern, std::string_view what) {
  panic("query should define valid properties: " + std::string(query.name()) + " pattern " +
        std::to_string(pattern) + ": " + std::string(what));
}

// Returns a reference into value, so the result lives only as long as the caller's optional.
const std::string& required_property(const Query& query, uint32_t pattern, std::string_view key,
                                     const std::optional<std::string>& value) {
  if (!value) bad_properties(query, pattern, std::string(key) + " is required");
  return *value;
}

// Absent gives false and "true" gives true; any other value panics.
bool property_flag(const Query& query, uint32_t pattern, std::string_view key,
                   const std::optional<std::string>& value) {
  if (value && *value != "true")
    bad_properties(query, pattern, std::string(key) + " takes only true");
  return value.has_value();
}

std::span<const TextPredicate> Query::text_predicates(uint32_t pattern) const {
  return text_[pattern];
}

// Returns the strings of the first predicate on capture that admits only listed texts: AnyOf, or
// Eq against a literal. Negated kinds and capture-to-capture Eq do not confine the text to a set,
// so they are skipped.
std::optional<std::span<const std::string>> Query::required_texts(uint32_t pattern,
                                                                  uint32_t capture) const {
  for (const TextPredicate& p : text_[pattern]) {
    bool positive = p.kind == TextPredicateKind::AnyOf ||
                    (p.kind == TextPredicateKind::Eq && !p.other_capture);
    if (positive && p.capture == capture) return std::span<const std::string>(p.strings);
  }
  return std::nullopt;
}

// Each query id has its own once_flag, so concurrent callers build a query once and different
// queries can be built in parallel; the queries live until program exit. id must be below
// kQueryCount.
const Query& get_query(QueryId id) {
  static std::array<std::once_flag, kQueryCount> once;
  static std::array<std::unique_ptr<const Query>, kQueryCount> queries;
  size_t index = static_cast<size_t>(id);
  std::call_once(once[index], [&] {
    const auto& src = embedded_query_source(id);
    queries[index] = std::make_unique<const Query>(src.file_name, src.text);
  });
  return *queries[index];
}

// A shared flag that is never set; QueryRun recognizes it by address and then installs no progress
// callback.
const CancelFlag& never_cancelled() {
  static const CancelFlag flag{false};
  return flag;
}

// "src/Foo.java" gives "Foo", ".java" is kept whole, and "", ".", ".." or a path ending in "/"
// give nothing.
std::optional<std::string_view> file_stem_for_predicate(std::string_view path) {
  std::string_view name = file_name(path);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  auto parts = split_extension(name);
  return parts ? parts->stem : name;
}

namespace {

// Returning true asks the cursor to stop; the flag is read with relaxed ordering.
bool progress_cancelled(TSQueryCursorState* state) {
  const auto* flag = static_cast<const CancelFlag*>(state->payload);
  return flag->load(std::memory_order_relaxed);
}

// Every node captured as `id` satisfies `test`; holds when there is none.
template <class Test>
bool every_capture(const TSQueryMatch& m, uint32_t id, std::string_view source, Test test) {
  // A capture absent from the match makes the test hold vacuously.
  for (uint16_t k = 0; k < m.capture_count; ++k)
    if (m.captures[k].index == id && !test(node_text(m.captures[k].node, source))) return false;
  return true;
}

// Only the first node captured as id counts, which is what the capture-to-capture comparisons use.
std::optional<TSNode> first_capture(const TSQueryMatch& m, uint32_t id) {
  for (uint16_t k = 0; k < m.capture_count; ++k)
    if (m.captures[k].index == id) return m.captures[k].node;
  return std::nullopt;
}

}  // namespace

namespace {

// How many partial matches a cursor keeps at once. A pattern that captures a
// child and then matches a later sibling keeps one partial match per such
// child until the sibling comes, and the cursor compares the partial matches
// of a pattern pairwise at every node: semantic tokens of a try statement
// with 8,000 resources ran for minutes. Past the limit the cursor drops the
// partial match that began earliest, so only such hostile input loses
// matches; the JDK's sources never need more than 128 at once.
constexpr uint32_t kMatchLimit = 256;

}  // namespace

QueryRun::QueryRun(const Query& query, TSNode root, std::string_view source, RunOptions options)
    : query_(query),
      source_(source),
      options_(options),
      cursor_(ts_query_cursor_new()),
      scratch_(std::make_unique<Scratch>()) {
  // Treats the shared never-cancelled flag like no flag, so such runs skip both the per-result
  // check and the progress callback.
  if (options_.cancel == &never_cancelled()) options_.cancel = nullptr;
  ts_query_cursor_set_match_limit(cursor_, kMatchLimit);
  // Range, depth and callback are set before exec below, so the first execution already uses them.
  if (options_.range) ts_query_cursor_set_byte_range(cursor_, options_.range->start, options_.range->end);
  if (options_.max_start_depth) ts_query_cursor_set_max_start_depth(cursor_, *options_.max_start_depth);
  if (options_.cancel != nullptr) {
    TSQueryCursorOptions& cursor_options = scratch_->cursor_options;
    cursor_options.payload = const_cast<CancelFlag*>(options_.cancel);
    cursor_options.progress_callback = progress_cancelled;
  }
  exec(root);
}

QueryRun::~QueryRun() { ts_query_cursor_delete(cursor_); }

// With a cancel flag the cursor runs with the progress callback, so cancellation can also
// interrupt work inside the cursor, not only between results.
void QueryRun::exec(TSNode node) {
  if (options_.cancel != nullptr)
    ts_query_cursor_exec_with_options(cursor_, query_.raw(), node, &scratch_->cursor_options);
  else
    ts_query_cursor_exec(cursor_, query_.raw(), node);
}

void QueryRun::restart(TSNode node) {
  // Reset so the first match of the new run is checked even if the cursor reuses an id from the
  // previous run.
  accepted_match_id_ = UINT32_MAX;
  exec(node);
}

bool QueryRun::admits(const TSQueryMatch& m) { return accept(m) && custom_predicates_hold(m); }

// Every text predicate of the match's pattern must hold; the first failing one ends the check.
bool QueryRun::accept(const TSQueryMatch& m) {
  for (const TextPredicate& p : query_.text_predicates(m.pattern_index)) {
    bool ok = true;
    switch (p.kind) {
      case TextPredicateKind::Eq:
      case TextPredicateKind::NotEq: {
        bool want_equal = p.kind == TextPredicateKind::Eq;
        if (p.other_capture) {
          auto a = first_capture(m, p.capture);
          auto b = first_capture(m, *p.other_capture);
          // If either capture is missing from the match, the predicate is left as holding.
          if (a && b) ok = (node_text(*a, source_) == node_text(*b, source_)) == want_equal;
        } else {
          // Every node captured as p.capture must compare against the single string; with #eq? @a
          // "x" and two @a nodes, both must be "x".
          ok = every_capture(m, p.capture, source_, [&](std::string_view t) {
            return (t == p.strings[0]) == want_equal;
          });
        }
        break;
      }
      case TextPredicateKind::Match:
      case TextPredicateKind::NotMatch: {
        bool want_match = p.kind == TextPredicateKind::Match;
        ok = every_capture(m, p.capture, source_, [&](std::string_view t) {
          // The match data in scratch_ is reused across searches.
          return p.regex->search(t, scratch_->data) == want_match;
        });
        break;
      }
      case TextPredicateKind::AnyOf:
      case TextPredicateKind::NotAnyOf: {
        bool want_member = p.kind == TextPredicateKind::AnyOf;
        ok = every_capture(m, p.capture, source_, [&](std::string_view t) {
          bool member = std::find(p.strings.begin(), p.strings.end(), t) != p.strings.end();
          return member == want_member;
        });
        break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

std::optional<Match> QueryRun::next_match() {
  TSQueryMatch m;
  while (ts_query_cursor_next_match(cursor_, &m)) {
    // A set cancel flag ends the run as if no match remained.
    if (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))
      return std::nullopt;
    if (!accept(m) || !custom_predicates_hold(m)) continue;
    return Match{m.pattern_index, m.id, std::span<const TSQueryCapture>(m.captures, m.capture_count)};
  }
  return std::nullopt;
}

bool QueryRun::custom_predicates_hold(const TSQueryMatch& m) const {
  bool ok = true;
  for (const CustomPredicate& c : query_.custom_predicates(m.pattern_index)) {
    // Decoding fixed the arity, and a capture absent from the match fails the assertion.
    auto a = first_capture(m, c.first);
    VOREL_ASSERT(a.has_value(), "valid capture");
    switch (static_cast<CustomPredicateKind>(c.kind)) {
      case CustomPredicateKind::Lt: {
        auto b = first_capture(m, c.second);
        VOREL_ASSERT(b.has_value(), "valid capture");
        // The captures are names: a line break or a comment inside one does
        // not move it in the order.
        ok = name_key_less(node_text(*a, source_), node_text(*b, source_));
        break;
      }
      case CustomPredicateKind::Eol: {
        uint32_t end = ts_node_end_byte(*a);
        // The node must end the source or be followed directly by a line feed; a node right before
        // "\r\n" fails.
        ok = end >= source_.size() || source_[end] == '\n';
        break;
      }
      case CustomPredicateKind::NotEqFilename: {
        std::optional<std::string_view> stem;
        // Without a file name in the options, or without a usable stem, the predicate fails; for
        // "src/Foo.java" a captured "Foo" fails and "Bar" holds.
        if (options_.file_name) stem = file_stem_for_predicate(*options_.file_name);
        ok = stem.has_value() && node_text(*a, source_) != *stem;
        break;
      }
    }
    if (!ok) break;
  }
  return ok;
}

std::optional<CaptureMatch> QueryRun::next_capture() {
  TSQueryMatch m;
  uint32_t index = 0;
  while (ts_query_cursor_next_capture(cursor_, &m, &index)) {
    if (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))
      return std::nullopt;
    // accepted_match_id_ remembers the last match whose text predicates held, so later captures of
    // that match skip the check.
    if (m.id != accepted_match_id_) {
      if (!accept(m)) {
        // Removing a failed match keeps the cursor from returning its other captures.
        ts_query_cursor_remove_match(cursor_, m.id);
        continue;
      }
      accepted_match_id_ = m.id;
    }
    return CaptureMatch{
        Match{m.pattern_index, m.id, std::span<const TSQueryCapture>(m.captures, m.capture_count)},
        index};
  }
  return std::nullopt;
}

}  // namespace vorel::support
