// End-to-end tests of the command-line surface: help, version, usage errors
// and their exit statuses.
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "e2e/run_vorel.h"
#include "support/build_paths.h"

namespace vorel::e2e {
namespace {

using test::run_vorel;

// Every usage error must exit 2, leave stdout empty and name the offending part on stderr. For
// example, 70000 is above the largest port, so the message names 65535, and json is rejected with
// the list full,concise.
TEST(CommandLineE2eTest, UsageErrorsExitTwoOnStandardError) {
  struct Case {
    std::vector<std::string> args;
    std::string in_err;
  } cases[] = {
      {{}, "subcommand"},
      {{"check", "--output-format", "json"}, "full,concise"},
      {{"check", "--output-format"}, "--output-format"},
      {{"check", "-f"}, "-f"},
      {{"server", "--socket", "70000"}, "65535"},
      {{"server", "--socket", "port"}, "--socket"},
      {{"bogus"}, "bogus"},
      {{"help", "bogus"}, "bogus"},
  };
  for (const auto& c : cases) {
    // The loop would otherwise make every case's failure look the same, so the trace names the
    // arguments of the failing case.
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = run_vorel(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.in_err), std::string::npos) << r.err;
  }
}

// The version is written once, as the CMake project's version.
std::string project_version() {
  // Reads the project line of the top-level CMakeLists.txt and captures the digits and dots after
  // "project(vorel VERSION". A line such as "project(vorel VERSION 1.2.3 LANGUAGES CXX)" gives
  // "1.2.3". An unreadable file or no match gives "".
  std::ifstream in(std::string(test::source_dir()) + "/CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  std::string s = text.str();
  if (!std::regex_search(s, m, std::regex(R"(project\(vorel VERSION ([0-9.]+))"))) return "";
  return m[1];
}

TEST(CommandLineE2eTest, HelpAndVersionGoToStandardOutput) {
  auto version = run_vorel({"--version"});
  EXPECT_EQ(version.status, 0);
  // Stops the test when the version cannot be read, rather than comparing the output against
  // "vorel \n".
  ASSERT_NE(project_version(), "");
  EXPECT_EQ(version.out, "vorel " + project_version() + "\n");

  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;
    std::vector<std::string> not_shown;
  } cases[] = {
      {{"--help"}, {"Fast Java language server", "check", "analyze", "server"}, {}},
      {{"help"}, {"Fast Java language server", "Usage: vorel"}, {}},
      {{"help", "check"}, {"Usage: vorel check", "--stdin-filename"}, {}},
      // --help shows long help texts and possible values; -h only the short ones.
      {{"check", "--help"},
       {"Use `-` for standard input. [default: CWD]", "full: Cargo-style format",
        "concise: Grep-style format", "Apply fixes automatically"},
       {}},
      {{"check", "-h"},
       {"List of files or directories to check", "Diagnostic error format"},
       {"[default: CWD]"}},
      {{"analyze", "--help"}, {"Analyze java code", "[default: CWD]"}, {}},
      {{"server", "--help"}, {"Listen on loopback TCP socket", "Use standard I/O streams (default)"},
       {}},
  };
  // Help output counts as success: status 0 and an empty stderr. Each string in shown must appear
  // in stdout, and no string in not_shown may appear.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    auto r = run_vorel(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const auto& s : c.shown) EXPECT_NE(r.out.find(s), std::string::npos) << s;
    for (const auto& s : c.not_shown) EXPECT_EQ(r.out.find(s), std::string::npos) << s;
  }
}

}  // namespace
}  // namespace vorel::e2e
