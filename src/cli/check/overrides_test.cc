#include "cli/check/overrides.h"

#include <gtest/gtest.h>

namespace vorel::cli {
namespace {

TEST(OverridesTest, MatchesRelativeToRoot) {
  struct {
    Overrides overrides;
    const char* path;
    bool is_dir;
    Match expected;
  } cases[] = {
      {{".", {"!**/package-info.java"}}, "./a/b/package-info.java", false, Match::Ignore},
      {{".", {"!**/package-info.java"}}, "package-info.java", false, Match::Ignore},
      {{".", {"!**/package-info.java"}}, "a/Info.java", false, Match::None},
      {{"src", {"!Gen*.java"}}, "src/x/GenA.java", false, Match::Ignore},
      {{"src", {"!/Gen*.java"}}, "src/GenA.java", false, Match::Ignore},
      {{"src", {"!/Gen*.java"}}, "./src/GenA.java", false, Match::Ignore},
      {{"./src/", {"!/Gen*.java"}}, "src/GenA.java", false, Match::Ignore},
      {{"src", {"!/Gen*.java"}}, "src/x/GenA.java", false, Match::None},
      {{"/abs/dir", {"!/a/B.java"}}, "/abs/dir/a/B.java", false, Match::Ignore},
      {{"src", {"!src"}}, "src", true, Match::Ignore},  // a bare name keeps its text
      // Plain globs select: other files are excluded, directories are not.
      {{".", {"*.txt"}}, "a/notes.txt", false, Match::Whitelist},
      {{".", {"*.txt"}}, "a/B.java", false, Match::Ignore},
      {{".", {"*.txt"}}, "a", true, Match::None},
      {{".", {"*.txt", "!secret.txt"}}, "secret.txt", false, Match::Ignore},
      {{".", {}}, "a/B.java", false, Match::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.overrides.root) + " " + c.path);
    auto matcher = OverrideMatcher::compile(c.overrides);
    ASSERT_TRUE(matcher);
    EXPECT_EQ(matcher->matched(c.path, c.is_dir), c.expected);
  }
}

TEST(OverridesTest, MalformedGlobFailsToCompile) {
  auto matcher = OverrideMatcher::compile({".", {"!ok.java", "![bad"}});
  ASSERT_FALSE(matcher);
  EXPECT_EQ(matcher.error().message(), "error parsing glob '[bad': unclosed character class; missing ']'");
}

}  // namespace
}  // namespace vorel::cli
