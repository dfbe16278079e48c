// The rule catalogue: one Rule row per pattern of the diagnostics query,
// decoded from the patterns' #set! properties when the query is first built.
// The table is immutable and shared by all threads once built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::support {

class Query;

enum class Severity : uint8_t { Error = 0, Warn = 1, Info = 2, Hint = 3 };

enum class FixKind : uint8_t {
  EscapeWhitespace = 0,
  LineUnwrap = 1,
  OrganizeImports = 2,
  Static = 3,
  ToUpper = 4,
};

/// A fact about a text, other than a substring, that a pattern needs.
enum class TextTrait : uint8_t { NonAscii, StaticImport };

/// What a text must hold for a pattern to have any chance to match: the
/// engine skips the pattern for texts without it. From the pattern's
/// `prefilter.needle` (a substring) and `prefilter.trait` properties; either
/// one suffices. Patterns with equal prefilters are kept or skipped together.
struct Prefilter {
  std::optional<std::string> needle;
  std::optional<TextTrait> trait;
  bool operator==(const Prefilter&) const = default;
};

/// An automatic fix: its kind and, for FixKind::Static, the replacement text.
struct Fix {
  FixKind kind;
  std::string arg;
};

struct Rule {
  std::optional<Fix> fix;
  std::string name;
  std::string title;  // template: may hold "{node.text}" and "{node.kind}"
  std::string help;   // template
  std::optional<std::string> label;  // template
  std::optional<std::string> context_label;  // never templated
  Severity severity = Severity::Error;
  std::optional<Prefilter> prefilter;
};

// Fixed numbers of the diagnostics query, checked by name when the rule
// table is built: its captures (see the query's header comment) and the two
// syntax patterns that come first.
inline constexpr uint32_t kErrorCapture = 0;
inline constexpr uint32_t kContextCapture = 1;
inline constexpr uint32_t kVisibleCapture = 7;
inline constexpr uint32_t kSyntaxErrorPattern = 0;
inline constexpr uint32_t kSyntaxMissingPattern = 1;

inline constexpr std::size_t kRuleCount = 66;

/// All rows, indexed by the diagnostics query's pattern index.
std::span<const Rule> rule_table();

/// Row `index`; an index of kRuleCount or more is a fatal invariant failure.
const Rule& rule_at(std::size_t index);

/// One row per pattern of `query`, from its #set! properties. A missing
/// required property, an unknown key or an unknown value is fatal. The rule
/// table is this over the diagnostics query; exposed for tests.
std::vector<Rule> decode_rules(const Query& query);

/// "error", "warn", "info", "hint".
std::string_view severity_name(Severity severity);

}  // namespace vorel::support
