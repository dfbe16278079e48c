// End-to-end `vorel check` over small files that `javac --release 25`
// accepts, one per construct the published tree-sitter-java grammar did not
// parse (tests/e2e/fixtures/java25): no syntax finding, and the findings a
// user of each construct should see.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/run_vorel.h"
#include "support/build_paths.h"

namespace vorel::e2e {
namespace {

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

const char* kExpectedFindings =
    "./AnnotatedVarargs.java:14:30: warn[uppercase-vararg]: Uppercase vararg: `Args`\n"
    "./FlexibleConstructor.java:11:11: warn[uppercase-local]: Uppercase local variable: "
    "`Twice`\n"
    "./IgnorableChar.java:3:7: warn[unicode-identifier]: Unicode in identifier: "
    "`ab\u200Bcd`\n"
    "./ModuleImport.java:3:8: hint[unsorted-import-group]: Module import after regular import: "
    "`java.util.function.Function`\n"
    "./MultiPattern.java:12:34: hint[lowercase-long-literal]: Lowercase long integer literal: "
    "`1l`\n"
    "./OctalUnderscore.java:6:9: warn[uppercase-local]: Uppercase local variable: `Mode`\n";

TEST(Java25CheckE2eTest, ProbeFilesHaveNoSyntaxErrors) {
  auto result = test::run_vorel({"check", "--output-format", "concise", "."},
                                std::string(test::source_dir()) + "/tests/e2e/fixtures/java25");
  EXPECT_EQ(result.out.find("syntax-"), std::string::npos) << result.out;
  // Files are reported in the order their workers finish.
  EXPECT_EQ(sorted_lines(result.out), sorted_lines(kExpectedFindings)) << result.out;
  EXPECT_EQ(result.status, 1);
}

}  // namespace
}  // namespace vorel::e2e
