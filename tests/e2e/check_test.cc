// End-to-end tests of `vorel check`: real binary, temporary trees.
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "e2e/golden.h"
#include "e2e/run_vorel.h"
#include "support/build_paths.h"

namespace vorel::e2e {
namespace {

using test::run_process;
using test::run_vorel;
using test::TempDir;

// A file without findings when it is named `name`.java.
std::string clean(const std::string& name) { return "package a;\n\nclass " + name + " {}\n"; }
// Two findings: a wildcard import (row 2) and a lowercase long literal (row 5).
const char* kTwoFindings =
    "package a;\n\nimport java.util.*;\n\nclass Two {\n  long x = 10l;\n}\n";

// Returns the last line of err with its trailing newline. The search starts at size()-2, which
// skips the final newline and finds the one ending the line before. For "file error: x\nError:
// Found...\n" it returns "Error: Found...\n"; with no earlier newline the whole of err comes back.
std::string summary_line(const std::string& err) {
  auto pos = err.rfind('\n', err.size() - 2);
  return pos == std::string::npos ? err : err.substr(pos + 1);
}

// Covers the four outcomes of check: a clean tree exits 0, findings exit 1, a directory with no
// Java files is an error without a summary, and a missing path counts as a problem of its own.
TEST(CheckE2eTest, SummaryLinesAndStatuses) {
  TempDir dir;
  dir.write("clean/Clean.java", clean("Clean"));
  dir.write("two/Two.java", kTwoFindings);
  ::mkdir((dir.path() + "/empty").c_str(), 0755);

  auto clean = run_vorel({"check", "clean"}, dir.path());
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(without_ms(clean.err), "Success: No problems found in 1 files / N ms\n");
  EXPECT_EQ(clean.out, "");

  // Columns are 1-based. In "import java.util.*;" column 18 is the `*`, after "import " (7
  // characters) and "java.util." (10). In "  long x = 10l;" column 12 is where `10l` starts.
  auto two = run_vorel({"check", "--output-format", "concise", "two"}, dir.path());
  EXPECT_EQ(two.status, 1);
  EXPECT_EQ(two.out,
            "two/Two.java:3:18: warn[wildcard-import]: Wildcard import\n"
            "two/Two.java:6:12: hint[lowercase-long-literal]: Lowercase long integer literal: "
            "`10l`\n");
  // The severity counts, Warning:1 and Hint:1, add up to the 2 problems in the summary.
  EXPECT_EQ(without_ms(two.err),
            "Error: Found 2 problems in 1 files / N ms [Error:0 Warning:1 Info:0 Hint:1]\n");

  auto empty = run_vorel({"check", "empty"}, dir.path());
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "Error: Found no java files to check\n");

  // The file error comes before the summary on stderr, so only the last line is compared. The
  // missing path is counted as Error:1 in 0 files.
  auto missing = run_vorel({"check", "nope"}, dir.path());
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("file error: "), std::string::npos) << missing.err;
  EXPECT_EQ(without_ms(summary_line(missing.err)),
            "Error: Found 1 problems in 0 files / N ms [Error:1 Warning:0 Info:0 Hint:0]\n");
}

TEST(CheckE2eTest, NoPathsWalksTheCurrentDirectoryWithIgnoreRules) {
  TempDir dir;
  ASSERT_EQ(std::system(("git init -q " + dir.path()).c_str()), 0);
  dir.write(".gitignore", "build/\n");
  dir.write(".ignore", "skipped.java\n");
  dir.write(".gitattributes", "Gen*.java linguist-generated\nKept*.java linguist-generated=false\n");
  dir.write("src/Main.java", clean("Main"));
  dir.write("src/skipped.java", kTwoFindings);
  dir.write("build/Out.java", kTwoFindings);
  dir.write(".hidden/Hidden.java", kTwoFindings);
  dir.write("src/GenCode.java", kTwoFindings);
  dir.write("src/KeptCode.java", clean("KeptCode"));
  dir.write("src/notes.txt", "not java");
  // Of the seven Java files, only src/Main.java and src/KeptCode.java are checked, giving 2 files.
  // skipped.java matches .ignore, build/ matches .gitignore, and .hidden/ is skipped. GenCode.java
  // is marked linguist-generated and skipped, but KeptCode.java has linguist-generated=false and
  // stays. notes.txt is not Java.
  auto r = run_vorel({"check"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(without_ms(r.err), "Success: No problems found in 2 files / N ms\n");
}

// Git skips a .gitattributes line it cannot read; so do we, with a warning
// that names the file and line.
TEST(CheckE2eTest, GitattributesLineNotUtf8IsSkippedWithAWarning) {
  TempDir dir;
  // The 0xFF byte makes the line invalid UTF-8. The warning comes before the summary, and
  // Main.java is still checked.
  dir.write(".gitattributes", "Gen\xFF.java linguist-generated\n");
  dir.write("Main.java", clean("Main"));
  auto r = run_vorel({"check", "Main.java"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(without_ms(r.err),
            "warning: .gitattributes:1: not valid UTF-8; line skipped\n"
            "Success: No problems found in 1 files / N ms\n");
}

// A file named on the command line is checked whatever its extension, while a directory walk only
// picks up .java files.
TEST(CheckE2eTest, ExplicitNonJavaFileIsChecked) {
  TempDir dir;
  dir.write("notes.txt", kTwoFindings);
  auto r = run_vorel({"check", "--output-format", "concise", "notes.txt"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("notes.txt:3:18: warn[wildcard-import]"), std::string::npos) << r.out;
}

// Without a name, class Bar in "-" gives no finding. With --stdin-filename src/Foo.java, Bar no
// longer matches Foo, so wrong-filename is reported at column 7, the start of `Bar`. The location
// still reads <stdin>.
TEST(CheckE2eTest, StandardInput) {
  TempDir dir;
  const std::string src = "class Bar {}\n";
  auto unnamed = run_vorel({"check", "--output-format", "concise", "-"}, dir.path(), src);
  EXPECT_EQ(unnamed.status, 0) << unnamed.err;
  auto named = run_vorel(
      {"check", "--output-format", "concise", "--stdin-filename", "src/Foo.java", "-"},
      dir.path(), src);
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.out,
            "<stdin>:1:7: warn[wrong-filename]: Top-level class belongs in `Bar.java`\n");
}

TEST(CheckE2eTest, UnreadableFileAmongGoodOnes) {
  TempDir dir;
  dir.write("A.java", clean("A"));
  dir.write("B.java", clean("B"));
  ::chmod((dir.path() + "/B.java").c_str(), 0);
  ::chmod(dir.path().c_str(), 0755);
  // Root reads every file, so drop to an unprivileged user when we are root.
  std::vector<std::string> argv = {test::vorel_binary(), "check", "."};
  if (::geteuid() == 0)
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  auto r = run_process(argv, dir.path());
  // The unreadable file becomes an internal error counted as Error:1. The summary says 1 files
  // because only A.java was checked.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("internal error: ./B.java "), std::string::npos) << r.err;
  EXPECT_EQ(without_ms(summary_line(r.err)),
            "Error: Found 1 problems in 1 files / N ms [Error:1 Warning:0 Info:0 Hint:0]\n");
}

TEST(CheckE2eTest, MultiByteColumnsCountBytes) {
  TempDir dir;
  // "é" is the two bytes C3 A9. The `x` of `x$y` is byte 12 of the line, though it is only the
  // 11th character, so columns count bytes.
  dir.write("A.java", "class A {\n/*\xC3\xA9*/ int x$y;\n}\n");
  auto r = run_vorel({"check", "--output-format", "concise", "A.java"}, dir.path());
  EXPECT_EQ(r.out, "A.java:2:12: info[dollar-identifier]: Dollar sign in identifier: `x$y`\n");
}

}  // namespace
}  // namespace vorel::e2e
