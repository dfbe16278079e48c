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
  EXPECT_EQ(parse_generated_patterns(text),
            (std::vector<std::string>{"!Gen*.java", "!out/**", "!docs/*"}));
}

}  // namespace
}  // namespace vorel::cli
