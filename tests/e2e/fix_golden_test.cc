// Golden tests of `vorel check --fix`: a rule fixture (tests/e2e/fixtures/rules)
// is copied into a temporary directory under its class name, fixed in place,
// and the result must equal tests/e2e/golden/fix/<rule>.java. The same text is
// expected on standard output when the fixture comes through standard input.
// Set VOREL_UPDATE_GOLDEN=1 to rewrite the goldens instead, then review the diff.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/golden.h"
#include "e2e/run_vorel.h"
#include "support/build_paths.h"
#include "support/rules.h"

namespace vorel::e2e {
namespace {

namespace fs = std::filesystem;

const fs::path kFixGoldenDir = fs::path(test::source_dir()) / "tests/e2e/golden/fix";

bool rule_has_fix(const std::string& name) {
  auto table = support::rule_table();
  return std::any_of(table.begin(), table.end(),
                     [&](const support::Rule& r) { return r.name == name && r.fix; });
}

// Rules with a fix that never edits: Java translates the Unicode escapes they
// find before it reads the literal, so the special escape would change the
// value (see the hostile-input cases).
bool fix_never_edits(const std::string& name) {
  return name == "hex-backslash" || name == "hex-double-quote";
}

// Every rule name that has a fix, plus syntax-error: its fixture also holds a
// fixable finding before the error, so some findings are fixed and one remains.
std::vector<std::string> fix_cases() {
  std::vector<std::string> names{"syntax-error"};
  for (const auto& rule : support::rule_table()) {
    if (rule.fix && !fix_never_edits(std::string(rule.name)) &&
        std::find(names.begin(), names.end(), rule.name) == names.end())
      names.push_back(rule.name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (auto pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

class FixGoldenTest : public testing::TestWithParam<std::string> {};

TEST_P(FixGoldenTest, FixedFileMatchesGolden) {
  const std::string rule = GetParam();
  const std::string file = class_name(rule) + ".java";
  const std::string source = read_file(rule_fixture_dir() / (rule + ".java"));
  ASSERT_FALSE(source.empty()) << "no fixture for " << rule;

  test::TempDir dir;
  dir.write(file, source);
  // Unusual mode bits, which the write-back must keep.
  ASSERT_EQ(::chmod((dir / file).c_str(), 0640), 0);

  auto fixed = test::run_check({"--output-format", "concise", "--fix", file}, dir.path());
  const std::string result = read_file(dir / file);
  EXPECT_NE(result, source) << "nothing was fixed";
  expect_golden(kFixGoldenDir / (rule + ".java"), result);

  struct stat st {};
  ASSERT_EQ(::stat((dir / file).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // What --fix reports is what a plain check finds in the fixed file.
  auto recheck = test::run_check({"--output-format", "concise", file}, dir.path());
  EXPECT_EQ(fixed.out, recheck.out);
  EXPECT_EQ(fixed.status, recheck.status);
  EXPECT_EQ(fixed.status, fixed.out.empty() ? 0 : 1);
  if (rule_has_fix(rule)) {
    EXPECT_EQ(fixed.out.find("[" + rule + "]"), std::string::npos) << fixed.out;
  }
  EXPECT_TRUE(std::regex_search(fixed.err, std::regex(R"(\[[1-9][0-9]* fixed\]\n$)"))) << fixed.err;

  // Through standard input: exactly the fixed text on stdout; the findings
  // and the summary on stderr.
  auto piped = test::run_check(
      {"--output-format", "concise", "--fix", "--stdin-filename", file, "-"}, "", source);
  EXPECT_EQ(piped.out, result);
  EXPECT_EQ(piped.status, fixed.status);
  EXPECT_EQ(without_ms(piped.err),
            replace_all(recheck.out, file + ":", "<stdin>:") + without_ms(fixed.err));
}

INSTANTIATE_TEST_SUITE_P(Fixes, FixGoldenTest, testing::ValuesIn(fix_cases()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST(FixGoldenCoverageTest, EveryGoldenHasACase) {
  auto cases = fix_cases();
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kFixGoldenDir, ec)) {
    SCOPED_TRACE(entry.path().string());
    EXPECT_NE(std::find(cases.begin(), cases.end(), entry.path().stem().string()), cases.end())
        << "golden without a case";
  }
}

// Only findings without a fix: the file is not rewritten (same inode, same
// modification time), standard input comes back unchanged, the findings are
// reported.
TEST(FixGoldenNoFixTest, NothingWrittenFindingsReported) {
  const std::string file = "WildcardImport.java";
  const std::string source = read_file(rule_fixture_dir() / "wildcard-import.java");
  ASSERT_FALSE(source.empty());
  test::TempDir dir;
  dir.write(file, source);
  struct stat before {}, after {};
  ASSERT_EQ(::stat((dir / file).c_str(), &before), 0);

  auto plain = test::run_check({"--output-format", "concise", file}, dir.path());
  ASSERT_EQ(plain.status, 1);
  ASSERT_NE(plain.out, "");

  auto fixed = test::run_check({"--output-format", "concise", "--fix", file}, dir.path());
  EXPECT_EQ(fixed.status, 1);
  EXPECT_EQ(fixed.out, plain.out);
  EXPECT_EQ(without_ms(fixed.err), without_ms(plain.err)) << "no [N fixed] without a fix";
  EXPECT_EQ(read_file(dir / file), source);
  ASSERT_EQ(::stat((dir / file).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

  auto piped = test::run_check(
      {"--output-format", "concise", "--fix", "--stdin-filename", file, "-"}, "", source);
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, source);
  EXPECT_EQ(without_ms(piped.err),
            replace_all(plain.out, file + ":", "<stdin>:") + without_ms(plain.err));
}

}  // namespace
}  // namespace vorel::e2e
