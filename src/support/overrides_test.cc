/*
 * Table-driven checks of OverrideMatcher: each case compiles a root and its globs, then compares
 * the verdict for one walk path. The cases cover "./" stripping, roots with and without trailing
 * slashes, anchored globs, an absolute root, a bare name equal to the root, and plain globs acting
 * as a selection. A second test checks that a malformed glob stops compilation.
 */
#include "support/overrides.h"

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

TEST(OverridesTest, MatchesRelativeToRoot) {
  struct {
    Overrides overrides;
    const char* path;
    bool is_dir;
    IgnoreMatch expected;
  } cases[] = {
      {{".", {"!**/package-info.java"}}, "./a/b/package-info.java", false, IgnoreMatch::Ignore},
      {{".", {"!**/package-info.java"}}, "package-info.java", false, IgnoreMatch::Ignore},
      {{".", {"!**/package-info.java"}}, "a/Info.java", false, IgnoreMatch::None},
      {{"src", {"!Gen*.java"}}, "src/x/GenA.java", false, IgnoreMatch::Ignore},
      {{"src", {"!/Gen*.java"}}, "src/GenA.java", false, IgnoreMatch::Ignore},
      {{"src", {"!/Gen*.java"}}, "./src/GenA.java", false, IgnoreMatch::Ignore},
      {{"./src/", {"!/Gen*.java"}}, "src/GenA.java", false, IgnoreMatch::Ignore},
      {{"src", {"!/Gen*.java"}}, "src/x/GenA.java", false, IgnoreMatch::None},
      {{"/abs/dir", {"!/a/B.java"}}, "/abs/dir/a/B.java", false, IgnoreMatch::Ignore},
      {{"src", {"!src"}}, "src", true, IgnoreMatch::Ignore},  // a bare name keeps its text
      // Plain globs select: other files are excluded, directories are not.
      {{".", {"*.txt"}}, "a/notes.txt", false, IgnoreMatch::Whitelist},
      {{".", {"*.txt"}}, "a/B.java", false, IgnoreMatch::Ignore},
      {{".", {"*.txt"}}, "a", true, IgnoreMatch::None},
      {{".", {"*.txt", "!secret.txt"}}, "secret.txt", false, IgnoreMatch::Ignore},
      {{".", {}}, "a/B.java", false, IgnoreMatch::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.overrides.root) + " " + c.path);
    auto matcher = OverrideMatcher::compile(c.overrides);
    // Every glob in the table is well formed, so compilation must succeed before the verdict is
    // compared.
    ASSERT_TRUE(matcher);
    EXPECT_EQ(matcher->matched(c.path, c.is_dir), c.expected);
  }
}

TEST(OverridesTest, MalformedGlobFailsToCompile) {
  auto matcher = OverrideMatcher::compile({".", {"!ok.java", "![bad"}});
  ASSERT_FALSE(matcher);
  // The message names the glob without its "!", since compile validates the body after dropping
  // that prefix; the valid first glob does not stop it.
  EXPECT_EQ(matcher.error().message(), "error parsing glob '[bad': unclosed character class; missing ']'");
}

}  // namespace
}  // namespace vorel::support
