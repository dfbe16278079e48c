// End-to-end cases of unusual and hostile input, as a freshly cloned
// repository may hold it: fixes that would change what a program means, and
// input that must cost neither findings nor the terminal.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/golden.h"
#include "e2e/run_vorel.h"
#include "support/build_paths.h"

namespace vorel::e2e {
namespace {

using test::run_process;
using test::run_vorel;
using test::TempDir;

bool contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// --- fixes must keep what the program means ---------------------------------

struct MeaningCase {
  const char* name;
  const char* source;    // the file C.java
  const char* expected;  // after --fix; the same as source when nothing may change
  const char* kept;      // a finding that must still be reported
};

const MeaningCase kMeaningCases[] = {
    // Java strips a text block's incidental indentation and trailing white
    // space; escaped, the tabs would become content. The tab inside a line is
    // content either way and is escaped.
    {"text_block_tabs",
     "class C {\n\tvoid m() {\n\t\tString s = \"\"\"\n\t\t\thello\t\n\t\t\two\trld\n\t\t\t\"\"\";\n"
     "\t}\n}\n",
     "class C {\n\tvoid m() {\n\t\tString s = \"\"\"\n\t\t\thello\t\n\t\t\two\\trld\n\t\t\t\"\"\";\n"
     "\t}\n}\n",
     "[literal-special-space]"},
    // \u005c is a backslash that starts an escape: "C:" TAB "emp".
    {"unicode_backslash", "class C {\n  String a = \"C:\\u005Ctemp\";\n}\n",
     "class C {\n  String a = \"C:\\u005Ctemp\";\n}\n", "[hex-backslash]"},
    // One backslash, not two.
    {"unicode_backslash_pair", "class C {\n  String a = \"\\u005c\\u005c\";\n}\n",
     "class C {\n  String a = \"\\u005c\\u005c\";\n}\n", "[hex-backslash]"},
    // \u0022 ends the string: this is "" + x + "".
    {"unicode_quote", "class C {\n  int x;\n  String a = \"\\u0022 + x + \\u0022\";\n}\n",
     "class C {\n  int x;\n  String a = \"\\u0022 + x + \\u0022\";\n}\n", "[hex-double-quote]"},
    // In a text block \u000a is a real line break that takes part in
    // indentation stripping; in a plain string the fix stays.
    {"unicode_newline_in_text_block",
     "class C {\n  String a = \"\"\"\n      x\\u000a  y\"\"\";\n  String b = \"x\\u000ay\";\n}\n",
     "class C {\n  String a = \"\"\"\n      x\\u000a  y\"\"\";\n  String b = \"x\\ny\";\n}\n",
     "[hex-newline]"},
    // Lines ended by a lone CR: the grammar runs the // comment to the end of
    // the file, so organizing the imports would move the class among them.
    {"lone_cr_line_ends",
     "package p;\rimport java.util.Map;\rimport java.util.List; // why\rimport java.io.File;\r"
     "class C { List<File> l; Map<String,String> m; }\r",
     "package p;\rimport java.util.Map;\rimport java.util.List; // why\rimport java.io.File;\r"
     "class C { List<File> l; Map<String,String> m; }\r",
     "[unsorted-import]"},
    {"lone_cr_wrapped_import",
     "package p;\rimport java.util // why\r.List;\rclass C { List<String> l; }\r",
     "package p;\rimport java.util // why\r.List;\rclass C { List<String> l; }\r", ""},
};

class FixMeaningTest : public testing::TestWithParam<MeaningCase> {};

TEST_P(FixMeaningTest, FixKeepsWhatTheProgramMeans) {
  const MeaningCase& c = GetParam();
  TempDir dir;
  dir.write("C.java", c.source);
  auto fixed = test::run_check({"--output-format", "concise", "--fix", "C.java"}, dir.path());
  EXPECT_EQ(read_file(dir / "C.java"), c.expected);
  EXPECT_TRUE(contains(fixed.out, c.kept)) << fixed.out;
  // What --fix reports is what a plain check of the result reports.
  auto recheck = test::run_check({"--output-format", "concise", "C.java"}, dir.path());
  EXPECT_EQ(fixed.out, recheck.out);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixMeaningTest, testing::ValuesIn(kMeaningCases),
                         [](const testing::TestParamInfo<MeaningCase>& info) {
                           return std::string(info.param.name);
                         });

// --- check --fix - is a filter ----------------------------------------------

TEST(StdinFixTest, StandardOutputCarriesExactlyTheResultingText) {
  struct Case {
    const char* input;
    const char* output;
    int status;
  };
  const Case cases[] = {
      {"import java.util.*;\nclass S { long x = 10l; }\n",
       "import java.util.*;\nclass S { long x = 10L; }\n", 1},
      {"class S {}\n", "class S {}\n", 0},                   // nothing to fix: echoed
      {"import java.util.*;\nclass S {}\n", "import java.util.*;\nclass S {}\n", 1},  // unfixable
  };
  for (const char* format : {"concise", "full"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(format) + ": " + c.input);
      auto r = test::run_check({"--output-format", format, "--fix", "-"}, "", c.input);
      EXPECT_EQ(r.out, c.output);
      EXPECT_EQ(r.status, c.status);
      EXPECT_EQ(contains(r.err, "wildcard-import"), c.status == 1) << r.err;
    }
  }
}

// --- file names never reach the terminal raw -------------------------------

TEST(ControlCharacterPathTest, EscapedInEveryFormatAndErrorLine) {
  TempDir dir;
  const std::string name = "A\x1b]0;pwned\x07.java";
  dir.write(name, "import java.util.*;\nclass A {}\n");
  dir.write("B\x1b[31m.java", "class B {\n");  // a syntax error
  for (const char* format : {"concise", "full"}) {
    for (bool colour : {false, true}) {
      SCOPED_TRACE(std::string(format) + (colour ? " coloured" : ""));
      std::vector<std::string> argv{"env", "-u", "NO_COLOR", "-u", "CLICOLOR"};
      argv.push_back(colour ? "CLICOLOR_FORCE=1" : "-uCLICOLOR_FORCE");
      argv.insert(argv.end(), {test::vorel_binary(), "check", "--output-format", format, "."});
      auto r = run_process(argv, dir.path());
      EXPECT_TRUE(contains(r.out, "A\\x1B]0;pwned\\x07.java")) << r.out;
      EXPECT_FALSE(contains(r.out, "]0;pwned\x07")) << r.out;
      EXPECT_FALSE(contains(r.out, "B\x1b[31m")) << r.out;
    }
  }
  // An error line names the file the same way.
  auto missing = test::run_check({"nope\x1b]0;x\x07.java"}, dir.path());
  EXPECT_TRUE(contains(missing.err, "nope\\x1B]0;x\\x07.java")) << missing.err;
  EXPECT_FALSE(contains(missing.err, "\x1b")) << missing.err;
}

// --- .gitattributes lines git would skip ---------------------------------

TEST(GitattributesE2eTest, BadLinesWarnAndEverythingIsChecked) {
  TempDir dir;
  dir.write(".gitattributes",
            "[abc linguist-generated\nGen\xFF.java linguist-generated\nGen*.java linguist-generated\n");
  dir.write("Main.java", "import java.util.*;\nclass Main {}\n");
  dir.write("GenCode.java", "import java.util.*;\nclass GenCode {}\n");
  auto r = test::run_check({"--output-format", "concise", "."}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "warning: ./.gitattributes:1: ")) << r.err;
  EXPECT_TRUE(contains(r.err, "warning: ./.gitattributes:2: not valid UTF-8; line skipped")) << r.err;
  EXPECT_TRUE(contains(r.out, "Main.java:1:18: warn[wildcard-import]")) << r.out;
  EXPECT_FALSE(contains(r.out, "GenCode")) << "the good line still excludes: " << r.out;
}

// --- write-back keeps the file's identity; a failed write keeps findings ----

TEST(WriteBackTest, OwnerAndGroupAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  TempDir dir;
  dir.write("A.java", "class A { long x = 10l; }\n");
  ASSERT_EQ(::chown((dir / "A.java").c_str(), 65534, 65534), 0);
  auto r = test::run_check({"--fix", "A.java"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(dir / "A.java"), "class A { long x = 10L; }\n");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "A.java").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

TEST(WriteBackTest, UnwritableDirectoryReportsTheErrorAndTheFindings) {
  TempDir dir;
  const std::string source = "import java.util.*;\nclass A { long x = 10l; }\n";
  dir.write("ro/A.java", source);
  ::chmod((dir.path() + "/ro").c_str(), 0555);
  ::chmod(dir.path().c_str(), 0755);
  // Root writes anywhere, so drop to an unprivileged user when we are root.
  std::vector<std::string> argv = {test::vorel_binary(), "check", "--output-format", "concise",
                                   "--fix", "ro/A.java"};
  if (::geteuid() == 0)
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  auto r = run_process(argv, dir.path());
  ::chmod((dir.path() + "/ro").c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(contains(r.err, "file error: ro/A.java: cannot write the fixed file: ")) << r.err;
  EXPECT_FALSE(contains(r.err, "internal error")) << r.err;
  // The file keeps its text, and what it holds is reported, fixable or not.
  EXPECT_EQ(read_file(dir / "ro/A.java"), source);
  EXPECT_TRUE(contains(r.out, "ro/A.java:1:18: warn[wildcard-import]")) << r.out;
  EXPECT_TRUE(contains(r.out, "ro/A.java:2:20: hint[lowercase-long-literal]")) << r.out;
  EXPECT_FALSE(contains(r.err, "fixed]")) << r.err;
}

// --- input the checker cannot take whole ------------------------------------

TEST(UncheckableInputTest, TooDeepAndNotUtf8AreFileErrors) {
  TempDir dir;
  const std::size_t depth = 70'000;
  dir.write("Deep.java", "class Deep { int x = " + std::string(depth, '(') + "1" +
                             std::string(depth, ')') + "; long y = 1l; }\n");
  auto deep = test::run_check({"--output-format", "concise", "Deep.java"}, dir.path());
  EXPECT_EQ(deep.status, 1);
  EXPECT_TRUE(contains(deep.err, "file error: Deep.java: file is nested too deeply to check\n"))
      << deep.err;
  EXPECT_FALSE(contains(deep.err, "internal error")) << deep.err;
  EXPECT_EQ(deep.out, "") << "no partial result";

  // Latin-1: every counted finding is shown in both formats.
  dir.write("L.java", "class L {\n  String s = \"caf\xe9\";\n  int x$y;\n}\n");
  for (const char* format : {"concise", "full"}) {
    SCOPED_TRACE(format);
    auto latin = test::run_check({"--output-format", format, "L.java"}, dir.path());
    EXPECT_EQ(latin.status, 1);
    EXPECT_FALSE(contains(latin.err, "internal error")) << latin.err;
    EXPECT_TRUE(contains(latin.out, "dollar-identifier")) << latin.out;
    EXPECT_TRUE(contains(without_ms(latin.err), "Found 1 problems")) << latin.err;
  }
  // A finding whose own text is not UTF-8 cannot be told: a plain file error.
  dir.write("M.java", "class M {\n  int x$\xe9;\n}\n");
  auto bad = test::run_check({"--output-format", "concise", "M.java"}, dir.path());
  EXPECT_EQ(bad.status, 1);
  EXPECT_TRUE(contains(bad.err, "file error: M.java: not valid UTF-8\n")) << bad.err;
}

}  // namespace
}  // namespace vorel::e2e
