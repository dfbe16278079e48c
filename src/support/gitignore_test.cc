#include "support/gitignore.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include "e2e/run_vorel.h"

namespace vorel::support {
namespace {

using test::TempDir;

// Runs git with a private home so that no user configuration leaks in.
// git itself is the oracle; neither may see this machine's git configuration.
class GitOracle : public test::IsolatedHomeTest {};

struct IgnoreCase {
  std::string ignore;              // the .gitignore text
  std::vector<std::string> paths;  // created in the repository; "/" at the end: a directory
  std::string base = "";           // directory holding the .gitignore
};

// What git reports for `path`: the deciding line and whether it re-includes.
struct Verdict {
  IgnoreMatch match;
  std::size_t line;
  bool operator==(const Verdict&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Verdict& v) {
  const char* names[] = {"none", "ignore", "whitelist"};
  return os << names[static_cast<int>(v.match)] << "@" << v.line;
}

std::vector<Verdict> ask_git(const TempDir& repo, const std::vector<std::string>& paths) {
  std::string input;
  for (const auto& p : paths) input += p + '\0';
  auto r = test::run_process({"git", "check-ignore", "--no-index", "-v", "-z", "--non-matching", "--stdin"},
                             repo.path(), input);
  EXPECT_TRUE(r.status == 0 || r.status == 1) << r.err;
  std::vector<std::string> fields;
  for (std::size_t pos = 0; pos < r.out.size();) {
    std::size_t nul = r.out.find('\0', pos);
    fields.push_back(r.out.substr(pos, nul - pos));
    pos = nul + 1;
  }
  std::vector<Verdict> verdicts;
  for (std::size_t i = 0; i + 3 < fields.size(); i += 4) {
    const std::string& pattern = fields[i + 2];
    if (fields[i + 1].empty())
      verdicts.push_back({IgnoreMatch::None, 0});
    else
      verdicts.push_back({pattern.starts_with("!") ? IgnoreMatch::Whitelist : IgnoreMatch::Ignore,
                          std::stoul(fields[i + 1])});
  }
  return verdicts;
}

// Our verdict the way the walker reaches it: an ignored parent directory
// decides for everything below it.
Verdict ask_matcher(const Gitignore& gi, std::string path) {
  bool is_dir = path.ends_with('/');
  if (is_dir) path.pop_back();
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    auto hit = gi.matched(path.substr(0, slash), true);
    if (hit.match == IgnoreMatch::Ignore) return {hit.match, hit.line};
  }
  auto hit = gi.matched(path, is_dir);
  return {hit.match, hit.line};
}

TEST_F(GitOracle, MatcherAgreesWithGitCheckIgnore) {
  const IgnoreCase cases[] = {
      {"foo\n", {"foo", "a/foo/", "a/foo/x", "foobar", "a/b/foo", "xfoo"}},
      {"build/\n", {"build/", "build/x", "a/build/", "a/build2/", "c/build"}},
      {"/top\na/b\n", {"top", "x/top", "a/b", "x/a/b", "a/bc"}},
      {"a/b\n", {"a/b/", "a/b/c", "x/a/b/"}},
      {"*.log\n!keep.log\n", {"x.log", "keep.log", "d/keep.log", "d/y.log", "log"}},
      {"dir/\n!dir/keep\n", {"dir/", "dir/keep", "dir/other"}},
      {"**/foo\n", {"foo", "a/foo", "a/b/foo", "a/foox"}},
      {"a/**/b\n", {"a/b", "a/x/b", "a/x/y/b", "ab", "x/a/b"}},
      {"a/**\n", {"a/", "a/x", "a/y/z", "ax"}},
      {"**\n", {"x", "d/y"}},
      {"a**b\nc/**d\n", {"ab", "axb", "ax/b", "c/d", "c/xd", "c/x/d"}},
      {"a**/b\n", {"ab", "ax/b", "ax/y/b", "a/b"}},
      {"x/**/\n", {"x/", "x/y/", "x/y/z", "x/f"}},
      {"*.java\n*/gen/*\n", {"A.java", "p/B.java", "p/gen/", "p/gen/C", "q/r/gen/", "q/r/gen/D", "java"}},
      {"a/*/c\n", {"a/b/c", "a/b/x/c", "a/c"}},
      {"?.txt\na?c\n", {"a.txt", "ab.txt", "abc", "d/xyc", "ac"}},
      {"[a-c].txt\n[!a]1\n[^b]2\n", {"a.txt", "c.txt", "d.txt", "a1", "b1", "b2", "c2"}},
      {"[]]x\n[a-]y\n[[:digit:]]z\n[[:bogus:]]w\n[x\n", {"]x", "ax", "-y", "ay", "by", "1z", "az", "bw", "[x", "xx"}},
      {"[\\]]e\n[a\\-c]f\n", {"]e", "\\e", "-f", "bf", "af"}},
      {"\\#hash\n\\!bang\n\\*star\nx\\?\n", {"#hash", "!bang", "*star", "astar", "x?", "xy"}},
      {"#comment\n #spaced\n", {"#comment", " #spaced"}},
      {"sp  \nsp2\\ \nsp3\\  \ntab\t\n", {"sp", "sp ", "sp2", "sp2 ", "sp3 ", "tab", "tab\t"}},
      {"crlf\r\nlf\n", {"crlf", "crlf\r", "lf"}},
      {"\xEF\xBB\xBF" "bom\n", {"bom"}},
      {"!\n/\n*\n!*.keep\n", {"a", "b.keep", "d/", "d/x.keep"}},
      {"one\n!one\none\n", {"one"}},
      {"trail\\\n", {"trail", "trail\\"}},
      {"*.c\n!/x.c\n", {"x.c", "y.c", "s/x.c"}, "sub"},
      {"/abs\nm/n\n*\n!/keep/\n", {"abs", "m/n", "keep/", "keep/k"}, "sub"},
  };
  // One repository, one directory per case: a .gitignore applies relative
  // to its own directory, so the cases cannot see each other.
  TempDir repo;
  ASSERT_EQ(test::run_process({"git", "init", "-q", repo.path()}).status, 0);
  std::vector<std::string> repo_paths;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const IgnoreCase& c = cases[n];
    std::string prefix = "case" + std::to_string(n) + "/" + (c.base.empty() ? "" : c.base + "/");
    repo.write(prefix + ".gitignore", c.ignore);
    for (const auto& p : c.paths) {
      if (p.ends_with('/'))
        repo.mkdir(prefix + p);
      else
        repo.write(prefix + p, "");
      repo_paths.push_back(prefix + (p.ends_with('/') ? p.substr(0, p.size() - 1) : p));
    }
  }
  std::vector<Verdict> expected = ask_git(repo, repo_paths);
  ASSERT_EQ(expected.size(), repo_paths.size());
  std::size_t decided = 0;  // guards against an oracle that never answers
  auto verdict = expected.begin();
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ignore));
    Gitignore gi(c.ignore);
    for (const auto& path : c.paths) {
      SCOPED_TRACE(path);
      EXPECT_EQ(ask_matcher(gi, path), *verdict);
      if (verdict->match != IgnoreMatch::None) ++decided;
      ++verdict;
    }
  }
  EXPECT_GT(decided, 60u);
}

TEST(GitignoreTest, WildmatchPathnameRules) {
  struct {
    const char* pattern;
    const char* text;
    bool pathname;
    bool matches;
  } cases[] = {
      {"*", "a/b", true, false},         {"*", "a/b", false, true},
      {"a/*", "a/b", true, true},        {"a?b", "a/b", true, false},
      {"a?b", "a/b", false, true},       {"**/b", "b", true, true},
      {"**/b", "x/y/b", true, true},     {"a/**/b", "a/b", true, true},
      {"[a/]b", "/b", true, false},      {"a\\", "a", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
    EXPECT_EQ(wildmatch(c.pattern, c.text, c.pathname), c.matches);
  }
}

TEST(GitignoreTest, ValidateGlobRejectsMalformedOverrides) {
  struct {
    const char* glob;
    bool ok;
  } cases[] = {
      {"!**/package-info.java", true}, {"Gen*.java", true}, {"[]]x", true}, {"[[:alpha:]]", true},
      {"[a", false},                   {"x\\", false},      {"[[:nope:]]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.glob);
    auto r = validate_glob(c.glob);
    EXPECT_EQ(static_cast<bool>(r), c.ok);
    if (!r) {
      EXPECT_TRUE(r.error().message().starts_with(std::string("error parsing glob '") + c.glob + "'"));
    }
  }
}

}  // namespace
}  // namespace vorel::support
