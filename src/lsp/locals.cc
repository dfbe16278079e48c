#include "lsp/locals.h"

#include <array>
#include <string>
#include <utility>

#include "support/anchors.h"
#include "support/text.h"

namespace vorel::lsp {

namespace {

using support::Query;
using support::QueryId;

// Typical files declare fewer distinct local names than this.
constexpr std::size_t kExpectedNames = 128;
constexpr std::size_t kDefinitionsPerName = 4;

struct LocalPattern {
  uint32_t local_type = kLocalVariable;
  bool start_inclusive = true;
  bool flow = false;
};

struct LocalProperties {
  std::optional<std::string> type, start_inclusive, flow;
};
constexpr support::PropertyField<LocalProperties> kLocalFields[] = {
    {"local.type", &LocalProperties::type},
    {"local.start.inclusive", &LocalProperties::start_inclusive},
    {"local.flow", &LocalProperties::flow},
};
constexpr support::PropertyName<uint32_t> kLocalTypes[] = {
    {"variable", kLocalVariable},
    {"parameter", kLocalParameter},
    {"property", kLocalProperty},
    {"typeParameter", kLocalTypeParameter},
};
constexpr support::PropertyName<bool> kBooleans[] = {{"true", true}, {"false", false}};

LocalPattern decode_pattern(const Query& query, uint32_t pattern, const LocalProperties& p) {
  return LocalPattern{
      support::required_value<uint32_t>(query, pattern, "local.type", p.type, kLocalTypes),
      support::property_value<bool>(query, pattern, "local.start.inclusive", p.start_inclusive,
                                    kBooleans)
          .value_or(true),
      support::property_value<bool>(query, pattern, "local.flow", p.flow, kBooleans)
          .value_or(false)};
}

struct LocalsQuery {
  const Query* query;
  std::vector<LocalPattern> patterns;
  uint32_t definition, start, end;
  std::optional<uint32_t> type;
};

const LocalsQuery& locals_query() {
  static const LocalsQuery decoded = [] {
    const Query& query = support::get_query(QueryId::Locals);
    // One pattern per kind of declaration; a missing one is a broken query.
    if (query.pattern_count() != 21) support::panic("locals query should have 21 patterns");
    LocalsQuery out{&query, {}, query.capture_id("definition"), query.capture_id("start"),
                    query.capture_id("end"), query.find_capture("type")};
    out.patterns = support::decode_patterns<LocalProperties>(
        query, kLocalFields, [&](uint32_t pattern, const LocalProperties& p) {
          return decode_pattern(query, pattern, p);
        });
    return out;
  }();
  return decoded;
}

bool is_flow_scope(TSNode node) {
  std::string_view kind = support::node_kind(node);
  return kind == "block" || kind == "constructor_body";
}

// The innermost block or constructor body holding `node`, found by walking
// down from the root (a parent walk costs the same in this runtime).
std::optional<TSNode> innermost_flow_scope(TSNode root, TSNode node) {
  std::optional<TSNode> found;
  TSNode current = root;
  while (!ts_node_eq(current, node)) {
    if (is_flow_scope(current)) found = current;
    TSNode next = support::child_containing(current, node);
    if (ts_node_is_null(next)) break;
    current = next;
  }
  return found;
}

}  // namespace

LocalsTable::LocalsTable() { names_.reserve(kExpectedNames); }

const LocalDefinition* LocalsTable::resolve(std::string_view name, uint32_t offset) const {
  auto it = names_.find(name);
  if (it == names_.end()) return nullptr;
  // Java forbids a local from shadowing another, so at most one entry normally
  // contains the offset; searching from the newest lets an inner declaration
  // found later by the query win where malformed code repeats a name.
  const std::vector<LocalDefinition>& list = it->second;
  for (auto d = list.rbegin(); d != list.rend(); ++d) {
    bool in_scope = d->scope.start_byte <= offset && offset <= d->scope.end_byte;
    bool on_definition = d->definition.start_byte <= offset && offset <= d->definition.end_byte;
    if (in_scope || on_definition) return &*d;
  }
  return nullptr;
}

std::span<const LocalDefinition> LocalsTable::definitions(std::string_view name) const {
  auto it = names_.find(name);
  if (it == names_.end()) return {};
  return it->second;
}

void LocalsTable::add(std::string_view name, LocalDefinition definition) {
  auto it = names_.find(name);
  if (it == names_.end()) {
    it = names_.emplace(std::string(name), std::vector<LocalDefinition>()).first;
    it->second.reserve(kDefinitionsPerName);
  }
  it->second.push_back(std::move(definition));
}

support::Result<LocalsTable> build_locals(const support::Tree& tree, std::string_view text,
                                          const support::CancelFlag& cancel) {
  // Every pattern begins at a declaration or the block holding one, so the
  // query runs at those nodes alone rather than a cursor walking every node.
  return build_locals(
      support::run_anchored(support::QueryId::Locals, tree, text, {.cancel = &cancel}), tree, text,
      cancel);
}

support::Result<LocalsTable> build_locals(const support::MatchList& matches,
                                          const support::Tree& tree, std::string_view text,
                                          const support::CancelFlag& cancel) {
  const LocalsQuery& q = locals_query();
  TSNode root = tree.root();
  LocalsTable table;
  for (size_t i = 0; i < matches.size(); ++i) {
    const support::Match m = matches.match(i);
    auto definition = m.capture(q.definition);
    if (!definition) return support::fail("definition capture should exist");
    auto start = m.capture(q.start);
    if (!start) return support::fail("start capture should exist");
    auto end = m.capture(q.end);
    if (!end) return support::fail("end capture should exist");
    const LocalPattern& pattern = q.patterns[m.pattern];

    if (pattern.flow) {
      if (auto scope = innermost_flow_scope(root, *definition)) start = end = scope;
    }
    LocalDefinition local;
    if (q.type) local.type = m.capture(*q.type);
    local.definition = support::node_range(*definition);
    support::SourceRange start_range = support::node_range(*start);
    support::SourceRange end_range = support::node_range(*end);
    if (pattern.start_inclusive) {
      local.scope.start_byte = start_range.start_byte;
      local.scope.start_point = start_range.start_point;
    } else {
      local.scope.start_byte = start_range.end_byte;
      local.scope.start_point = start_range.end_point;
    }
    local.scope.end_byte = end_range.end_byte;
    local.scope.end_point = end_range.end_point;
    local.local_type = pattern.local_type;

    std::string_view name = support::node_text(*definition, text);
    if (!support::is_valid_utf8(name)) return support::fail("name should be valid UTF-8");
    table.add(name, std::move(local));
  }
  if (cancel.load(std::memory_order_relaxed)) return support::fail("cancelled");
  return table;
}

std::optional<std::string_view> local_type_text(const LocalDefinition& local,
                                                std::string_view text) {
  if (!local.type) return std::nullopt;
  return support::node_text(*local.type, text);
}

}  // namespace vorel::lsp
