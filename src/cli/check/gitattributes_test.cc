#include "cli/check/gitattributes.h"

#include <gtest/gtest.h>

namespace vorel::cli {
namespace {

TEST(GitattributesTest, GeneratedPatterns) {
  const std::string text =
      "# comment\n"
      "Gen*.java linguist-generated\n"
      "Keep*.java linguist-generated=false\n"
      "\r\n"
      "nospace\n"
      "out/**\t-diff linguist-generated=true\r\n"
      "docs/*\u3000linguist-generated\n"
      "*.md text\n";
  EXPECT_EQ(parse_generated_patterns(text).globs,
            (std::vector<std::string>{"!Gen*.java", "!out/**", "!docs/*"}));
  EXPECT_TRUE(parse_generated_patterns(text).skipped.empty());
}

// Lines git would skip are skipped with their number; the rest still count.
TEST(GitattributesTest, BadLinesAreSkippedNotFatal) {
  const std::string text =
      "[abc linguist-generated\n"
      "Gen\xFF.java linguist-generated\n"
      "Gen*.java linguist-generated\n";
  GeneratedPatterns patterns = parse_generated_patterns(text);
  EXPECT_EQ(patterns.globs, (std::vector<std::string>{"!Gen*.java"}));
  ASSERT_EQ(patterns.skipped.size(), 2u);
  EXPECT_EQ(patterns.skipped[0].line, 1u);
  EXPECT_EQ(patterns.skipped[1], (SkippedLine{2, "not valid UTF-8"}));
}

}  // namespace
}  // namespace vorel::cli
