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

namespace vorel::e2e {
namespace {

std::vector<std::string> sorted_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST(Java25CheckE2eTest, ProbeFilesHaveNoSyntaxErrors) {
  auto result = test::run_vorel({"check", "--output-format", "concise", "."},
                                VOREL_SOURCE_DIR "/tests/e2e/fixtures/java25");
  EXPECT_EQ(result.out.find("syntax-"), std::string::npos) << result.out;
  // Files are reported in the order their workers finish.
  EXPECT_EQ(sorted_lines(result.out), sorted_lines(EXPECTED_FINDINGS)) << result.out;
  EXPECT_EQ(result.status, 1);
}

}  // namespace
}  // namespace vorel::e2e
