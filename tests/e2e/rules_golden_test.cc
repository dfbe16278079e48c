// Golden tests of `vorel check` findings, one fixture per rule name:
// tests/e2e/fixtures/rules/<rule>.java is checked through standard input and
// the `full` output must equal tests/e2e/golden/rules/<rule>.txt. Set
// VOREL_UPDATE_GOLDEN=1 to rewrite the goldens instead, then review the diff.
//
// A fixture's top-level class is named after its rule in UpperCamelCase
// (wildcard-import -> WildcardImport), and that name plus ".java" is passed as
// --stdin-filename, so `wrong-filename` fires only where a fixture means it.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/golden.h"
#include "e2e/run_vorel.h"
#include "support/build_paths.h"
#include "support/diagnostics.h"
#include "support/rules.h"

namespace vorel::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kRuleGoldenDir = fs::path(test::source_dir()) / "tests/e2e/golden/rules";

// Fixture stems, sorted: the rule names covered.
std::vector<std::string> fixture_names() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(rule_fixture_dir(), ec)) {
    if (entry.path().extension() == ".java") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `vorel check` on `source` through standard input.
test::RunResult check_stdin(const std::string& rule, const std::string& source,
                            const std::string& format) {
  return test::run_check(
      {"--output-format", format, "--stdin-filename", class_name(rule) + ".java", "-"}, "", source);
}

struct Header {
  std::string severity, rule, title, location;
};

// The finding headers of full output: "sev[rule]: title" up to the
// " --> path:line:col" line. The renderer indents a title's further lines
// under its first.
std::vector<Header> headers(const std::string& full) {
  static const std::regex kHead(R"(^(error|warn|info|hint)\[([a-z-]+)\]: (.*)$)");
  static const std::regex kArrow(R"(^ *--> (.*)$)");
  std::vector<Header> out;
  std::istringstream in(full);
  std::string line;
  Header* open = nullptr;
  std::size_t indent = 0;
  std::smatch m;
  while (std::getline(in, line)) {
    if (open == nullptr && std::regex_match(line, m, kHead)) {
      out.push_back({m[1], m[2], m[3], ""});
      open = &out.back();
      indent = static_cast<std::size_t>(m.position(3));
    } else if (open != nullptr && std::regex_match(line, m, kArrow)) {
      open->location = m[1];
      open = nullptr;
    } else if (open != nullptr) {
      bool indented = line.size() >= indent && line.find_first_not_of(' ') >= indent;
      open->title += "\n" + (indented ? line.substr(indent) : line);
    }
  }
  return out;
}

class RuleGoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(RuleGoldenTest, FullOutputMatchesGolden) {
  const std::string rule = GetParam();
  const std::string source = read_file(rule_fixture_dir() / (rule + ".java"));
  ASSERT_FALSE(source.empty());

  auto full = check_stdin(rule, source, "full");
  EXPECT_EQ(full.status, 1) << full.err;
  EXPECT_EQ(full.out.find('\x1b'), std::string::npos) << "colour codes on a pipe";
  expect_golden(kRuleGoldenDir / (rule + ".txt"), full.out);

  // The fixture exists to show its rule.
  auto found = headers(full.out);
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const Header& h) { return h.rule == rule; }))
      << full.out;

  // Concise output: the same findings in the same order, one line each. (The
  // snippet's location counts characters, concise columns count bytes, so this
  // holds while no fixture puts a non-ASCII character before a finding.)
  std::string expected_concise;
  std::map<std::string, int> by_severity;
  for (const auto& h : found) {
    expected_concise += h.location + ": " + h.severity + "[" + h.rule + "]: " + h.title + "\n";
    ++by_severity[h.severity];
  }
  auto concise = check_stdin(rule, source, "concise");
  EXPECT_EQ(concise.status, full.status);
  EXPECT_EQ(concise.out, expected_concise);

  // The summary counts what was shown, whatever the format.
  std::string summary = "Error: Found " + std::to_string(found.size()) +
                        " problems in 1 files / N ms [Error:" + std::to_string(by_severity["error"]) +
                        " Warning:" + std::to_string(by_severity["warn"]) +
                        " Info:" + std::to_string(by_severity["info"]) +
                        " Hint:" + std::to_string(by_severity["hint"]) + "]\n";
  EXPECT_EQ(without_ms(full.err), summary);
  EXPECT_EQ(without_ms(concise.err), summary);
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleGoldenTest, testing::ValuesIn(fixture_names()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// Every rule name has a fixture, every fixture and golden belongs to a rule,
// and together the fixtures fire every pattern of the catalogue (several
// patterns share a name, e.g. unsorted-import for adjacent and commented
// neighbours).
TEST(RuleGoldenCoverageTest, FixturesCoverEveryPattern) {
  auto table = support::rule_table();
  std::set<std::string> names;
  for (const auto& rule : table) names.insert(rule.name);
  auto fixtures = fixture_names();
  EXPECT_EQ(std::set<std::string>(fixtures.begin(), fixtures.end()), names);

  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kRuleGoldenDir, ec)) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_EQ(entry.path().extension(), ".txt");
    EXPECT_TRUE(names.count(entry.path().stem().string())) << "golden without a rule";
  }

  std::set<uint32_t> fired;
  support::CancelFlag cancel;
  support::Parser parser;
  for (const auto& rule : fixtures) {
    SCOPED_TRACE(rule);
    std::string source = read_file(rule_fixture_dir() / (rule + ".java"));
    auto tree = parser.parse(source);
    ASSERT_TRUE(tree) << tree.error().message();
    std::string file = class_name(rule) + ".java";
    auto findings = support::evaluate(*tree, source, cancel, {.file_path = file});
    ASSERT_TRUE(findings) << findings.error().message();
    for (const auto& f : *findings) {
      if (table[f.rule].name == rule) fired.insert(f.rule);
    }
  }
  for (uint32_t row = 0; row < table.size(); ++row) {
    EXPECT_TRUE(fired.count(row)) << "no fixture fires pattern " << row << " (" << table[row].name << ")";
  }
}

}  // namespace
}  // namespace vorel::e2e
