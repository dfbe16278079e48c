#include "support/walk.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vorel::support {
namespace {

using test::TempDir;

// What all visitors of one walk saw, in sorted order.
struct Seen {
  std::mutex mutex;  // guards everything below
  std::vector<std::string> entries;
  std::vector<std::string> errors;
  std::size_t made = 0, destroyed = 0;
  bool destroyed_on_caller = false;
};

class Recorder : public Visitor {
 public:
  using Policy = std::function<WalkState(const WalkEntry&)>;
  Recorder(Seen& seen, std::string strip, Policy policy, std::thread::id caller)
      : seen_(seen), strip_(std::move(strip)), policy_(std::move(policy)), caller_(caller) {}
  ~Recorder() override {
    std::lock_guard lock(seen_.mutex);
    ++seen_.destroyed;
    if (std::this_thread::get_id() == caller_) seen_.destroyed_on_caller = true;
  }
  WalkState visit(const WalkEntry& e) override {
    std::string name = e.path.starts_with(strip_) ? e.path.substr(strip_.size()) : e.path;
    if (e.is_stdin) name = "<stdin>";
    if (e.is_dir) name += "/";
    {
      std::lock_guard lock(seen_.mutex);
      seen_.entries.push_back(name);
    }
    return policy_ ? policy_(e) : WalkState::Continue;
  }
  WalkState error(const support::Error& error) override {
    std::lock_guard lock(seen_.mutex);
    seen_.errors.push_back(error.message());
    return WalkState::Continue;
  }

 private:
  Seen& seen_;
  std::string strip_;
  Policy policy_;
  std::thread::id caller_;
};

class WalkTest : public test::IsolatedHomeTest {
 protected:
  // Walks and returns the sorted entries, paths shown relative to the tree
  // and directories ending in "/".
  std::vector<std::string> walk(WalkOptions options, Recorder::Policy policy = nullptr) {
    Seen& seen = seen_;
    seen.entries.clear();
    seen.errors.clear();
    auto caller = std::this_thread::get_id();
    auto r = walk_parallel(options, [&] {
      std::lock_guard lock(seen.mutex);
      ++seen.made;
      return std::make_unique<Recorder>(seen, tree_.path() + "/", policy, caller);
    });
    EXPECT_TRUE(r) << (r ? "" : r.error().message());
    std::sort(seen.entries.begin(), seen.entries.end());
    return seen.entries;
  }

  // Only the files among the entries.
  std::vector<std::string> files(WalkOptions options) {
    auto all = walk(std::move(options));
    std::erase_if(all, [](const std::string& e) { return e.ends_with('/'); });
    return all;
  }

  WalkOptions java(std::vector<std::string> roots) {
    WalkOptions o;
    for (auto& r : roots) o.roots.push_back(tree_ / r);
    o.types = {"*.java"};
    return o;
  }

  TempDir tree_;
  Seen seen_;
};

using Paths = std::vector<std::string>;

TEST_F(WalkTest, GitignoreOnlyInsideARepository) {
  for (const char* d : {"repo", "plain"}) {
    tree_.write(std::string(d) + "/.gitignore", "gen/\n*.tmp.java\n");
    tree_.write(std::string(d) + "/gen/A.java", "");
    tree_.write(std::string(d) + "/B.java", "");
    tree_.write(std::string(d) + "/C.tmp.java", "");
  }
  tree_.mkdir("repo/.git");
  EXPECT_EQ(files(java({"repo", "plain"})),
            (Paths{"plain/B.java", "plain/C.tmp.java", "plain/gen/A.java", "repo/B.java"}));
}

TEST_F(WalkTest, RepositoryExcludeAndGlobalExcludes) {
  tree_.mkdir("repo/.git/info");
  tree_.write("repo/.git/info/exclude", "Excluded.java\n");
  home_.write(".config/git/ignore", "Global.java\n");
  for (const char* f : {"Excluded.java", "Global.java", "Kept.java"}) {
    tree_.write(std::string("repo/") + f, "");
    tree_.write(std::string("plain/") + f, "");
  }
  EXPECT_EQ(files(java({"repo", "plain"})),
            (Paths{"plain/Excluded.java", "plain/Global.java", "plain/Kept.java", "repo/Kept.java"}));
}

TEST_F(WalkTest, DotIgnoreEverywhereAndAboveGitignore) {
  tree_.write("plain/.ignore", "Skip.java\n");
  tree_.write("plain/Skip.java", "");
  tree_.write("plain/Keep.java", "");
  tree_.mkdir("repo/.git");
  tree_.write("repo/.gitignore", "*.java\n");
  tree_.write("repo/.ignore", "!Back.java\n");
  tree_.write("repo/Back.java", "");
  tree_.write("repo/Gone.java", "");
  EXPECT_EQ(files(java({"plain", "repo"})), (Paths{"plain/Keep.java", "repo/Back.java"}));
}

TEST_F(WalkTest, HiddenEntriesSkippedButHiddenRootWalked) {
  tree_.write("src/.hidden/A.java", "");
  tree_.write("src/.B.java", "");
  tree_.write("src/C.java", "");
  tree_.write(".dot/D.java", "");
  EXPECT_EQ(files(java({"src", ".dot"})), (Paths{".dot/D.java", "src/C.java"}));
}

TEST_F(WalkTest, ParentIgnoreFilesApplyToARootBelow) {
  tree_.mkdir(".git");
  tree_.write(".gitignore", "Skip.java\nsub/deep/\n");
  tree_.write("sub/Skip.java", "");
  tree_.write("sub/deep/A.java", "");
  tree_.write("sub/Keep.java", "");
  // A nested repository is out of reach of the outer .gitignore.
  tree_.mkdir("sub/inner/.git");
  tree_.write("sub/inner/Skip.java", "");
  EXPECT_EQ(files(java({"sub"})), (Paths{"sub/Keep.java", "sub/inner/Skip.java"}));
}

TEST_F(WalkTest, SymbolicLinksNotFollowedExceptAsRoots) {
  namespace fs = std::filesystem;
  tree_.write("real/A.java", "");
  fs::create_directory_symlink(tree_ / "real", tree_ / "link");
  fs::create_symlink(tree_ / "real/A.java", tree_ / "L.java");
  auto o = java({""});
  o.roots = {tree_.path()};
  EXPECT_EQ(files(o), (Paths{"real/A.java"}));
  EXPECT_EQ(files(java({"link"})), (Paths{"link/A.java"}));
}

TEST_F(WalkTest, TypeFilterOnlyBelowRoots) {
  tree_.write("notes.txt", "");
  tree_.write("dir/notes.txt", "");
  tree_.write("dir/A.java", "");
  EXPECT_EQ(files(java({"notes.txt", "dir"})), (Paths{"dir/A.java", "notes.txt"}));
}

TEST_F(WalkTest, OverrideExclusions) {
  tree_.write("src/a/package-info.java", "");
  tree_.write("src/GenTop.java", "");
  tree_.write("src/b/GenDeep.java", "");
  tree_.write("src/Normal.java", "");
  tree_.write("src/package-info.java", "");
  auto o = java({"src", "src/package-info.java"});
  o.overrides = {tree_ / "src", {"!**/package-info.java", "!Gen*.java"}};
  // The root named explicitly is visited whatever the overrides say.
  EXPECT_EQ(files(o), (Paths{"src/Normal.java", "src/package-info.java"}));

  o.overrides = {tree_ / "src", {"!/GenTop.java", "!/b/"}};
  EXPECT_EQ(files(o), (Paths{"src/Normal.java", "src/a/package-info.java", "src/package-info.java",
                             "src/package-info.java"}));
}

TEST_F(WalkTest, MissingRootReportsAnErrorAndWalksTheRest) {
  tree_.write("A.java", "");
  auto o = java({"missing", "A.java"});
  EXPECT_EQ(files(o), (Paths{"A.java"}));
  EXPECT_EQ(seen_.errors, (Paths{tree_ / "missing" + ": No such file or directory (os error 2)"}));
}

TEST_F(WalkTest, UnreadableDirectoryReportsAnError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  tree_.write("locked/A.java", "");
  std::filesystem::permissions(tree_ / "locked", std::filesystem::perms::none);
  files(java({""}));
  EXPECT_EQ(seen_.errors, (Paths{tree_ / "locked" + ": Permission denied (os error 13)"}));
}

TEST_F(WalkTest, StandardInputRoot) {
  EXPECT_EQ(walk(java({})), Paths{});
  WalkOptions o;
  o.roots = {"-"};
  EXPECT_EQ(walk(o), (Paths{"<stdin>"}));
}

TEST_F(WalkTest, SkipKeepsOutOfADirectory) {
  tree_.write("skipme/A.java", "");
  tree_.write("keep/B.java", "");
  auto seen = walk(java({"skipme", "keep"}), [](const WalkEntry& e) {
    return e.path.ends_with("skipme") ? WalkState::Skip : WalkState::Continue;
  });
  EXPECT_EQ(seen, (Paths{"keep/", "keep/B.java", "skipme/"}));
}

TEST_F(WalkTest, QuitStopsTheWalk) {
  for (int i = 0; i < 50; ++i) tree_.write("d" + std::to_string(i % 5) + "/F" + std::to_string(i) + ".java", "");
  auto o = java({""});
  o.roots = {tree_.path()};
  o.threads = 1;
  auto seen = walk(o, [](const WalkEntry& e) { return e.is_dir ? WalkState::Continue : WalkState::Quit; });
  EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto& e) { return !e.ends_with('/'); }), 1);
}

TEST_F(WalkTest, OneVisitorPerThreadDestroyedOnItsThread) {
  tree_.write("A.java", "");
  auto o = java({""});
  o.roots = {tree_.path()};
  o.threads = 3;
  walk(o);
  EXPECT_EQ(seen_.made, 3u);
  EXPECT_EQ(seen_.destroyed, 3u);
  EXPECT_FALSE(seen_.destroyed_on_caller);
}

TEST_F(WalkTest, MalformedGlobFailsTheWalk) {
  WalkOptions o;
  o.roots = {tree_.path()};
  o.types = {"[x"};
  EXPECT_FALSE(walk_parallel(o, [] { return std::unique_ptr<Visitor>(); }));
}

}  // namespace
}  // namespace vorel::support
