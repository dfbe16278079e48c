#include "support/rules.h"

#include <array>
#include <span>
#include <vector>

#include "support/queries.h"
#include "support/result.h"

namespace vorel::support {

namespace {

// A property value and the enumerator it stands for.
template <class E>
struct Named {
  std::string_view name;
  E value;
};

constexpr std::array<Named<Severity>, 4> kSeverities{{
    {"error", Severity::Error},
    {"warn", Severity::Warn},
    {"info", Severity::Info},
    {"hint", Severity::Hint},
}};

constexpr std::array<Named<FixKind>, 5> kFixKinds{{
    {"escape_whitespace", FixKind::EscapeWhitespace},
    {"line_unwrap", FixKind::LineUnwrap},
    {"organize_imports", FixKind::OrganizeImports},
    {"static", FixKind::Static},
    {"to_upper", FixKind::ToUpper},
}};

constexpr std::array<Named<TextTrait>, 2> kTraits{{
    {"non_ascii", TextTrait::NonAscii},
    {"static_import", TextTrait::StaticImport},
}};

[[noreturn]] void bad_rule(uint32_t pattern, std::string_view what) {
  panic("diagnostics query should define valid rules: pattern " + std::to_string(pattern) +
        ": " + std::string(what));
}

// The properties one pattern may set, gathered before they are checked.
struct RawRule {
  std::optional<std::string> name, title, help, severity, label, context_label, fix_kind,
      fix_arg, needle, trait;
};

constexpr PropertyField<RawRule> kFields[] = {
    {"diagnostic.name", &RawRule::name},
    {"diagnostic.title", &RawRule::title},
    {"diagnostic.help", &RawRule::help},
    {"diagnostic.severity", &RawRule::severity},
    {"diagnostic.label", &RawRule::label},
    {"diagnostic.context.label", &RawRule::context_label},
    {"diagnostic.fix.kind", &RawRule::fix_kind},
    {"diagnostic.fix.arg", &RawRule::fix_arg},
    {"prefilter.needle", &RawRule::needle},
    {"prefilter.trait", &RawRule::trait},
};

// The row of a name in one of the small tables above.
template <class Table>
auto find_named(const Table& table, std::string_view name) -> const typename Table::value_type* {
  for (const auto& row : table)
    if (row.name == name) return &row;
  return nullptr;
}

std::optional<Fix> decode_fix(uint32_t pattern, const RawRule& raw) {
  if (!raw.fix_kind) {
    if (raw.fix_arg) bad_rule(pattern, "diagnostic.fix.arg without diagnostic.fix.kind");
    return std::nullopt;
  }
  const Named<FixKind>* kind = find_named(kFixKinds, *raw.fix_kind);
  if (kind == nullptr) bad_rule(pattern, "unknown fix kind " + *raw.fix_kind);
  // Only a static fix carries a replacement text, and it always does.
  if ((kind->value == FixKind::Static) != raw.fix_arg.has_value())
    bad_rule(pattern, "diagnostic.fix.arg goes with fix kind static only");
  return Fix{kind->value, raw.fix_arg.value_or("")};
}

std::optional<Prefilter> decode_prefilter(uint32_t pattern, const RawRule& raw) {
  if (!raw.needle && !raw.trait) return std::nullopt;
  Prefilter prefilter;
  if (raw.needle) {
    if (raw.needle->empty()) bad_rule(pattern, "prefilter.needle should not be empty");
    prefilter.needle = *raw.needle;
  }
  if (raw.trait) {
    const Named<TextTrait>* trait = find_named(kTraits, *raw.trait);
    if (trait == nullptr) bad_rule(pattern, "unknown prefilter trait " + *raw.trait);
    prefilter.trait = trait->value;
  }
  return prefilter;
}

Rule decode_rule(const Query& query, uint32_t pattern) {
  RawRule raw = decode_pattern_properties<RawRule>(query, pattern, kFields);
  if (!raw.name || !raw.title || !raw.help || !raw.severity)
    bad_rule(pattern, "name, title, help and severity are required");
  const Named<Severity>* severity = find_named(kSeverities, *raw.severity);
  if (severity == nullptr) bad_rule(pattern, "unknown severity " + *raw.severity);

  Rule rule;
  rule.name = std::move(*raw.name);
  rule.title = std::move(*raw.title);
  rule.help = std::move(*raw.help);
  rule.label = std::move(raw.label);
  rule.context_label = std::move(raw.context_label);
  rule.severity = severity->value;
  rule.fix = decode_fix(pattern, raw);
  rule.prefilter = decode_prefilter(pattern, raw);
  return rule;
}

// The numbers code relies on, checked once by name.
void check_fixed_numbers(const Query& query, std::span<const Rule> rules) {
  query.expect_capture(kErrorCapture, "error");
  query.expect_capture(kContextCapture, "context");
  query.expect_capture(kVisibleCapture, "visible");
  if (rules[kSyntaxErrorPattern].name != "syntax-error" ||
      rules[kSyntaxMissingPattern].name != "syntax-missing")
    panic("diagnostics query should start with syntax-error and syntax-missing");
}

const std::vector<Rule>& rules() {
  static const std::vector<Rule> table = [] {
    const Query& query = get_query(QueryId::Diagnostics);
    if (query.pattern_count() != kRuleCount)
      panic("diagnostics query should have " + std::to_string(kRuleCount) + " patterns");
    std::vector<Rule> rules = decode_rules(query);
    check_fixed_numbers(query, rules);
    return rules;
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
  for (const Named<Severity>& s : kSeverities)
    if (s.value == severity) return s.name;
  panic("valid severity");
}

}  // namespace vorel::support
