#include "support/rules.h"

#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/queries.h"

namespace vorel::support {
namespace {

TEST(RulesTest, TableHasOneRowPerPattern) {
  EXPECT_EQ(get_query(QueryId::Diagnostics).pattern_count(), kRuleCount);
  EXPECT_EQ(rule_table().size(), kRuleCount);
  EXPECT_EQ(&rule_at(61), &rule_table()[61]);
}

TEST(RulesTest, RowsDecodedFromQuery) {
  struct Case {
    size_t index;
    std::string name;
    Severity severity;
    std::optional<FixKind> fix;
    std::string fix_arg;
    std::string title;
    std::optional<std::string> label;
    std::optional<std::string> context_label;
  } cases[] = {
      {0, "syntax-error", Severity::Error, std::nullopt, "", "Syntax error", {}, {}},
      {1, "syntax-missing", Severity::Error, std::nullopt, "", "Missing `{node.kind}`", {}, {}},
      {2, "literal-special-space", Severity::Hint, FixKind::EscapeWhitespace, "",
       "Literal contains unescaped special whitespace", {}, {}},
      {3, "octal-backspace", Severity::Hint, FixKind::Static, "\\b",
       "Octal backspace escape: `{node.text}`", "Backspace", {}},
      {13, "octal-double-quote", Severity::Hint, FixKind::Static, "\\\"",
       "Octal double quote escape: `{node.text}`", "Double quote", {}},
      {16, "hex-single-quote", Severity::Hint, FixKind::Static, "\\'",
       "Hexadecimal single quote escape: `{node.text}`", "Single quote", {}},
      {18, "hex-backslash", Severity::Hint, FixKind::Static, "\\\\",
       "Hexadecimal backslash escape: `{node.text}`", "Backslash", {}},
      {19, "wrapped-package", Severity::Hint, FixKind::LineUnwrap, "",
       "Line-wrapped package declaration: `{node.text}`", {}, {}},
      {20, "wildcard-import", Severity::Warn, std::nullopt, "", "Wildcard import", {}, {}},
      {23, "unsorted-static-import", Severity::Hint, FixKind::OrganizeImports, "",
       "Static import out of order: `{node.text}`", "sorts after", "sorts before"},
      {28, "wrong-filename", Severity::Warn, std::nullopt, "",
       "Top-level class belongs in `{node.text}.java`", {}, {}},
      {29, "multiple-declaration", Severity::Info, std::nullopt, "",
       "Multiple variable declaration: `{node.text}`", "Additional variable", "First variable"},
      {30, "lowercase-long-literal", Severity::Hint, FixKind::ToUpper, "",
       "Lowercase long integer literal: `{node.text}`", {}, {}},
      {47, "lowercase-null-constant", Severity::Info, std::nullopt, "",
       "Lowercase in constant field: `{node.text}`", {}, "Immutable"},
      {60, "swallowed-exception", Severity::Hint, FixKind::Static, "_",
       "Unhandled caught exception: `{node.text}`", {}, {}},
      {61, "finalizer-used", Severity::Warn, std::nullopt, "", "Finalizer used: `{node.text}`",
       {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rule& rule = rule_at(c.index);
    EXPECT_EQ(rule.name, c.name);
    EXPECT_EQ(rule.severity, c.severity);
    EXPECT_EQ(rule.title, c.title);
    EXPECT_EQ(rule.label, c.label);
    EXPECT_EQ(rule.context_label, c.context_label);
    ASSERT_EQ(rule.fix.has_value(), c.fix.has_value());
    if (c.fix) {
      EXPECT_EQ(rule.fix->kind, *c.fix);
      EXPECT_EQ(rule.fix->arg, c.fix_arg);
    }
  }
}

// Which rows carry a fix, a label and a context label, as the report output
// and the server rely on.
TEST(RulesTest, FixAndLabelRows) {
  auto rows = [](auto has) {
    std::set<size_t> out;
    for (size_t i = 0; i < kRuleCount; ++i)
      if (has(rule_at(i))) out.insert(i);
    return out;
  };
  auto range = [](std::initializer_list<std::pair<size_t, size_t>> spans) {
    std::set<size_t> out;
    for (auto [from, to] : spans)
      for (size_t i = from; i <= to; ++i) out.insert(i);
    return out;
  };
  EXPECT_EQ(rows([](const Rule& r) { return r.fix.has_value(); }),
            range({{2, 19}, {21, 27}, {30, 30}, {60, 60}, {62, 65}}));
  EXPECT_EQ(rows([](const Rule& r) { return r.label.has_value(); }),
            range({{3, 18}, {22, 27}, {29, 29}, {62, 65}}));
  EXPECT_EQ(rows([](const Rule& r) { return r.context_label.has_value(); }),
            range({{22, 27}, {29, 29}, {45, 51}, {57, 57}, {62, 65}}));
}

TEST(RulesTest, NamesAreHyphenatedLowerCase) {
  for (const Rule& rule : rule_table()) {
    SCOPED_TRACE(rule.name);
    EXPECT_FALSE(rule.name.empty());
    EXPECT_EQ(rule.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz-"), std::string::npos);
  }
}

// Reports link each rule name to its section of docs/rules.md.
TEST(RulesTest, EveryRuleIsDocumented) {
  std::ifstream in(std::string(test::source_dir()) + "/docs/rules.md");
  ASSERT_TRUE(in.good());
  std::set<std::string> headings;
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("## ")) headings.insert(line.substr(3));
  std::set<std::string> names;
  for (const Rule& rule : rule_table()) names.insert(rule.name);
  EXPECT_EQ(headings, names);
}

TEST(RulesTest, SeverityNames) {
  EXPECT_EQ(severity_name(Severity::Error), "error");
  EXPECT_EQ(severity_name(Severity::Warn), "warn");
  EXPECT_EQ(severity_name(Severity::Info), "info");
  EXPECT_EQ(severity_name(Severity::Hint), "hint");
}

TEST(RulesDeathTest, IndexOutOfRangeAborts) {
  EXPECT_DEATH(rule_at(kRuleCount), "rule index");
}

// The engine's prefilters come from the query: the rules that declare one,
// by name, and what they declare.
TEST(RulesTest, PrefiltersDecodedFromQuery) {
  std::map<std::string, Prefilter> declared;
  for (const Rule& rule : rule_table())
    if (rule.prefilter) declared.insert_or_assign(rule.name, *rule.prefilter);
  const Prefilter static_import{std::nullopt, TextTrait::StaticImport};
  EXPECT_EQ(declared, (std::map<std::string, Prefilter>{
                          {"dollar-identifier", Prefilter{"$", std::nullopt}},
                          {"unicode-identifier", Prefilter{std::nullopt, TextTrait::NonAscii}},
                          {"unsorted-static-import", static_import},
                          {"unsorted-import-group", static_import},
                      }));
}

// A rule is never filled in with defaults: a query that leaves something out
// or says something unknown stops the program.
TEST(RulesDeathTest, BrokenPropertiesAbort) {
  const std::string required =
      "(#set! diagnostic.name \"r\") (#set! diagnostic.title \"t\") "
      "(#set! diagnostic.help \"h\")";
  auto pattern = [](const std::string& properties) {
    return "((identifier) @error " + properties + ")";
  };
  // The well-formed pattern decodes, so each failure below is its own.
  Query good("good", pattern(required + " (#set! diagnostic.severity \"warn\")"));
  ASSERT_EQ(decode_rules(good).size(), 1u);
  EXPECT_EQ(decode_rules(good)[0].severity, Severity::Warn);

  struct Case {
    const char* what;
    std::string properties;
    const char* message = "diagnostics query should define valid rules";
  } cases[] = {
      {"no severity", required},
      {"unknown severity", required + " (#set! diagnostic.severity \"fatal\")"},
      {"unknown key", required + " (#set! diagnostic.severity \"warn\") (#set! diagnostic.x \"\")",
       "query should define valid properties: broken pattern 0: unknown property diagnostic.x"},
      {"unknown prefilter trait", required + " (#set! diagnostic.severity \"warn\")"
                                             " (#set! prefilter.trait \"ascii\")"},
      {"empty needle", required + " (#set! diagnostic.severity \"warn\")"
                                  " (#set! prefilter.needle \"\")"},
      {"unknown fix kind", required + " (#set! diagnostic.severity \"warn\")"
                                      " (#set! diagnostic.fix.kind \"rewrite\")"},
      {"static fix without argument", required + " (#set! diagnostic.severity \"warn\")"
                                                 " (#set! diagnostic.fix.kind \"static\")"},
      {"argument without static fix", required + " (#set! diagnostic.severity \"warn\")"
                                                 " (#set! diagnostic.fix.kind \"to_upper\")"
                                                 " (#set! diagnostic.fix.arg \"x\")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Query query("broken", pattern(c.properties));
    EXPECT_DEATH(decode_rules(query), c.message);
  }
}

}  // namespace
}  // namespace vorel::support
