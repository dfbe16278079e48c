// `vorel analyze` through the real binary: exit status, the summary line and
// the exact layout of the name table.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include <regex>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/run_vorel.h"

namespace vorel::test {
namespace {

class AnalyzeTest : public test::IsolatedHomeTest {
 protected:
  TempDir tree_;
};

bool is_success_line(const std::string& err) {
  return std::regex_match(err, std::regex("Success: analyzed in [0-9]+ ms\n"));
}

TEST_F(AnalyzeTest, EmptyTableWithoutPathsScansTheCurrentDirectory) {
  tree_.write("NoPackage.java", "class NoPackage {}\n");
  auto r = run_vorel({"analyze"}, tree_.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{\n  \"names\": {}\n}");
  EXPECT_TRUE(is_success_line(r.err)) << r.err;
}

TEST_F(AnalyzeTest, PrettyLayoutWithEscapes) {
  tree_.write("src/Q\"uote.java", "/* License */\npackage com.example;\n");
  auto r = run_vorel({"analyze", "src"}, tree_.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "{\n  \"names\": {\n    \"com.example.Q\\\"uote\": \"src/Q\\\"uote.java\"\n  }\n}");
  EXPECT_TRUE(is_success_line(r.err)) << r.err;
}

TEST_F(AnalyzeTest, SeveralRootsWithArchivesAndProblems) {
  tree_.write("a/One.java", "package p;\n");
  tree_.write("a/Two.java", "package p;\n");
  tree_.write("broken.jar", "not a zip");
  tree_.write("classes/com/example/Widget.class", "");
  tree_.write("classes/com/example/Widget$Inner.class", "");
  tree_.write("classes/Top.class", "");
  ASSERT_EQ(run_process({"zip", "-q", "-r", "../lib.jar", "."}, tree_ / "classes").status, 0);
  auto r = run_vorel({"analyze", "a", "lib.jar", "broken.jar", "missing"}, tree_.path());
  EXPECT_EQ(r.status, 0);
  auto json = nlohmann::json::parse(r.out, nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << r.out;
  EXPECT_EQ(json, nlohmann::json::parse(R"({"names": {"p.One": "a/One.java", "p.Two": "a/Two.java",
                                            "com.example.Widget": "lib.jar", ".Top": "lib.jar"}})"));
  EXPECT_NE(r.err.find("internal error: broken.jar "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("file error: missing: No such file or directory (os error 2)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Success: analyzed in "), std::string::npos) << r.err;
}

TEST_F(AnalyzeTest, NonUtf8PathIsAnError) {
  tree_.write("bad\xFF.java", "package p;\n");
  auto r = run_vorel({"analyze", "."}, tree_.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Error: path contains invalid UTF-8 characters\n"), std::string::npos) << r.err;
}

TEST_F(AnalyzeTest, UnreadableDirectoryIsAFileErrorAndTheScanGoesOn) {
  namespace fs = std::filesystem;
  tree_.write("ok/A.java", "package a;\n");
  tree_.write("locked/B.java", "package b;\n");
  fs::permissions(tree_.path(), fs::perms::all);  // reachable for the unprivileged user below
  fs::permissions(tree_ / "locked", fs::perms::none);
  std::vector<std::string> argv{VOREL_BINARY, "analyze", "."};
  // root reads every directory: drop to an unprivileged user for the run.
  if (geteuid() == 0)
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  auto r = run_process(argv, tree_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"names\": {\n    \"a.A\": \"./ok/A.java\"\n  }\n}");
  EXPECT_NE(r.err.find("file error: ./locked: Permission denied (os error 13)\n"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace vorel::test
