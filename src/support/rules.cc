#include "support/rules.h"

#include <array>
#include <vector>

#include "support/queries.h"
#include "support/result.h"

namespace vorel::support {

namespace {

struct NamedSeverity {
  std::string_view name;
  Severity severity;
};
constexpr std::array<NamedSeverity, 4> kSeverities{{
    {"error", Severity::Error},
    {"warn", Severity::Warn},
    {"info", Severity::Info},
    {"hint", Severity::Hint},
}};

struct NamedFixKind {
  std::string_view name;
  FixKind kind;
};
constexpr std::array<NamedFixKind, 5> kFixKinds{{
    {"escape_whitespace", FixKind::EscapeWhitespace},
    {"line_unwrap", FixKind::LineUnwrap},
    {"organize_imports", FixKind::OrganizeImports},
    {"static", FixKind::Static},
    {"to_upper", FixKind::ToUpper},
}};

[[noreturn]] void bad_rule(uint32_t pattern, std::string_view what) {
  panic("diagnostics query should define valid rules: pattern " + std::to_string(pattern) +
        ": " + std::string(what));
}

// The properties one pattern may set, gathered before they are checked.
struct RawRule {
  std::optional<std::string> name, title, help, severity, label, context_label, fix_kind,
      fix_arg;
};

// Where each property key lands in RawRule; an unknown key is a broken query.
struct KeySlot {
  std::string_view key;
  std::optional<std::string> RawRule::*slot;
};
constexpr std::array<KeySlot, 8> kKeys{{
    {"diagnostic.name", &RawRule::name},
    {"diagnostic.title", &RawRule::title},
    {"diagnostic.help", &RawRule::help},
    {"diagnostic.severity", &RawRule::severity},
    {"diagnostic.label", &RawRule::label},
    {"diagnostic.context.label", &RawRule::context_label},
    {"diagnostic.fix.kind", &RawRule::fix_kind},
    {"diagnostic.fix.arg", &RawRule::fix_arg},
}};

Rule decode_rule(const Query& query, uint32_t pattern) {
  RawRule raw;
  for (const Property& p : query.properties(pattern)) {
    const KeySlot* slot = nullptr;
    for (const KeySlot& k : kKeys)
      if (k.key == p.key) slot = &k;
    if (slot == nullptr) bad_rule(pattern, "unknown property " + p.key);
    if ((raw.*(slot->slot)).has_value()) bad_rule(pattern, "property set twice: " + p.key);
    raw.*(slot->slot) = p.value;
  }
  if (!raw.name || !raw.title || !raw.help || !raw.severity)
    bad_rule(pattern, "name, title, help and severity are required");

  Rule rule;
  rule.name = std::move(*raw.name);
  rule.title = std::move(*raw.title);
  rule.help = std::move(*raw.help);
  rule.label = std::move(raw.label);
  rule.context_label = std::move(raw.context_label);

  bool severity_known = false;
  for (const NamedSeverity& s : kSeverities) {
    if (s.name != *raw.severity) continue;
    rule.severity = s.severity;
    severity_known = true;
  }
  if (!severity_known) bad_rule(pattern, "unknown severity " + *raw.severity);

  if (raw.fix_kind) {
    const NamedFixKind* kind = nullptr;
    for (const NamedFixKind& k : kFixKinds)
      if (k.name == *raw.fix_kind) kind = &k;
    if (kind == nullptr) bad_rule(pattern, "unknown fix kind " + *raw.fix_kind);
    // Only a static fix carries a replacement text, and it always does.
    if ((kind->kind == FixKind::Static) != raw.fix_arg.has_value())
      bad_rule(pattern, "diagnostic.fix.arg goes with fix kind static only");
    rule.fix = Fix{kind->kind, raw.fix_arg.value_or("")};
  } else if (raw.fix_arg) {
    bad_rule(pattern, "diagnostic.fix.arg without diagnostic.fix.kind");
  }
  return rule;
}

const std::vector<Rule>& rules() {
  static const std::vector<Rule> table = [] {
    const Query& query = get_query(QueryId::Diagnostics);
    if (query.pattern_count() != kRuleCount)
      panic("diagnostics query should have " + std::to_string(kRuleCount) + " patterns");
    return decode_rules(query);
  }();
  return table;
}

}  // namespace

std::vector<Rule> decode_rules(const Query& query) {
  std::vector<Rule> out;
  out.reserve(query.pattern_count());
  for (uint32_t pattern = 0; pattern < query.pattern_count(); ++pattern)
    out.push_back(decode_rule(query, pattern));
  return out;
}

std::span<const Rule> rule_table() { return rules(); }

const Rule& rule_at(std::size_t index) {
  VOREL_ASSERT(index < kRuleCount, "rule index should be below the rule count");
  return rules()[index];
}

std::string_view severity_name(Severity severity) {
  for (const NamedSeverity& s : kSeverities)
    if (s.severity == severity) return s.name;
  panic("valid severity");
}

}  // namespace vorel::support
