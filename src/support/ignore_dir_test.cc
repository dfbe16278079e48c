#include "support/ignore_dir.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vorel::support {
namespace {

using test::TempDir;

TEST(IgnoreDirTest, ConfigExcludesFile) {
  struct {
    const char* config;
    std::optional<std::string> value;
  } cases[] = {
      {"[core]\n\texcludesFile = ~/.gitignore_global\n", "~/.gitignore_global"},
      {"[Core]\nEXCLUDESFILE=/x/y ; comment\n", "/x/y"},
      {"[core]\nexcludesfile = \"/a b/#c\"  # note\n", "/a b/#c"},
      {"[core] excludesfile = /same/line\n", "/same/line"},
      {"[core]\nexcludesfile = /first\n[user]\nname = x\n[core]\nexcludesfile = /second\n", "/second"},
      {"[core \"sub\"]\nexcludesfile = /no\n[core.x]\nexcludesfile = /no\n", std::nullopt},
      {"[user]\nexcludesfile = /no\n", std::nullopt},
      {"[core]\nexcludesfilex = /no\n# excludesfile = /no\n", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.config);
    EXPECT_EQ(config_excludes_file(c.config), c.value);
  }
}

TEST(IgnoreDirTest, GlobalExcludesPathLookupOrder) {
  TempDir home, xdg;
  // Nothing configured: the XDG ignore file, or ~/.config's without XDG.
  EXPECT_EQ(global_excludes_path(home.path(), xdg.path()), xdg / "git/ignore");
  EXPECT_EQ(global_excludes_path(home.path(), ""), home / ".config/git/ignore");
  xdg.write("git/config", "[core]\nexcludesFile = /from/xdg\n");
  EXPECT_EQ(global_excludes_path(home.path(), xdg.path()), "/from/xdg");
  // ~/.gitconfig is read after the XDG file and wins.
  home.write(".gitconfig", "[core]\nexcludesFile = ~/mine\n");
  EXPECT_EQ(global_excludes_path(home.path(), xdg.path()), home / "mine");
}

// Builds the state of `dir` (walk form, under `tree`) and its parents down
// from `top`, reading whatever ignore files exist there.
std::shared_ptr<const IgnoreDir> chain(const TempDir& tree, const std::vector<std::string>& dirs,
                                       std::shared_ptr<const Gitignore> global = nullptr) {
  std::shared_ptr<const IgnoreDir> node;
  std::vector<support::Error> errors;
  for (const auto& d : dirs) node = IgnoreDir::enter(node, tree / d, IgnoreFiles::probe(tree / d), global, errors);
  EXPECT_TRUE(errors.empty());
  return node;
}

TEST(IgnoreDirTest, PrecedenceBetweenIgnoreFiles) {
  TempDir tree;
  tree.mkdir("r/.git/info");
  tree.write("r/.git/info/exclude", "excluded\nbyglobal\n!reinclude\n");
  tree.write("r/.gitignore", "gi\nsub/deep\nreinclude\n");
  tree.write("r/sub/.ignore", "byignore\n!ignorewins\n");
  tree.write("r/sub/.gitignore", "!gi\nignorewins\n");
  auto global = std::make_shared<const Gitignore>("global\n!excluded\n");
  auto root = chain(tree, {"r"}, global);
  auto sub = chain(tree, {"r", "r/sub"}, global);
  struct {
    std::shared_ptr<const IgnoreDir> dir;
    std::string path;
    IgnoreMatch expected;
  } cases[] = {
      {root, "r/gi", IgnoreMatch::Ignore},
      {sub, "r/sub/gi", IgnoreMatch::Whitelist},         // deeper .gitignore wins
      {root, "r/sub/deep", IgnoreMatch::Ignore},         // anchored to r/
      {root, "r/x/sub/deep", IgnoreMatch::None},
      {root, "r/excluded", IgnoreMatch::Ignore},         // info/exclude beats the global file
      {root, "r/global", IgnoreMatch::Ignore},
      {root, "r/reinclude", IgnoreMatch::Ignore},        // .gitignore beats info/exclude
      {sub, "r/sub/byignore", IgnoreMatch::Ignore},
      {sub, "r/sub/ignorewins", IgnoreMatch::Whitelist},  // .ignore beats .gitignore
      {sub, "r/sub/other", IgnoreMatch::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.dir->matched(tree / c.path, false), c.expected);
  }
}

TEST(IgnoreDirTest, GitFilesNeedARepository) {
  TempDir tree;
  tree.write("plain/.gitignore", "a\n");
  tree.write("plain/.ignore", "b\n");
  auto global = std::make_shared<const Gitignore>("c\n");
  auto plain = chain(tree, {"plain"}, global);
  EXPECT_EQ(plain->matched(tree / "plain/a", false), IgnoreMatch::None);
  EXPECT_EQ(plain->matched(tree / "plain/b", false), IgnoreMatch::Ignore);
  EXPECT_EQ(plain->matched(tree / "plain/c", false), IgnoreMatch::None);
}

TEST(IgnoreDirTest, RulesAboveTheRootSeeTheAbsolutePath) {
  TempDir tree;
  tree.mkdir("repo/.git");
  tree.write("repo/.gitignore", "/src/gen/\nsrc/Skip.java\n");
  tree.write("repo/src/.keep", "");
  std::vector<support::Error> errors;
  auto above = IgnoreDir::above_root(tree / "repo/src", nullptr, errors);
  ASSERT_TRUE(above);
  auto src = IgnoreDir::enter(above, tree / "repo/src", IgnoreFiles::probe(tree / "repo/src"), nullptr, errors);
  EXPECT_EQ(src->matched(tree / "repo/src/gen", true), IgnoreMatch::Ignore);
  EXPECT_EQ(src->matched(tree / "repo/src/Skip.java", false), IgnoreMatch::Ignore);
  EXPECT_EQ(src->matched(tree / "repo/src/Keep.java", false), IgnoreMatch::None);
  EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace vorel::support
