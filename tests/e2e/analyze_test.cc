// `vorel analyze` through the real binary: exit status, the summary line and
// the exact layout of the name table.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "e2e/run_vorel.h"
#include "support/build_paths.h"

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
  std::vector<std::string> argv{test::vorel_binary(), "analyze", "."};
  // root reads every directory: drop to an unprivileged user for the run.
  if (geteuid() == 0)
    argv.insert(argv.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
  auto r = run_process(argv, tree_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"names\": {\n    \"a.A\": \"./ok/A.java\"\n  }\n}");
  EXPECT_NE(r.err.find("file error: ./locked: Permission denied (os error 13)\n"), std::string::npos) << r.err;
}

// Fault: analyze shares the workspace scan, in which a fifo named as a root
// blocked for good, a link to /dev/zero was read without end and a 3 GB
// sparse file was read whole. `check` reads a named pipe, as asked, but
// never a device.
TEST_F(AnalyzeTest, SpecialFilesNeitherBlockNorExhaustTheScan) {
  ASSERT_EQ(::mkfifo((tree_ / "Fifo.java").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (tree_ / "Zero.java").c_str()), 0);
  tree_.write("big/Big.java", "package big;\n");
  ASSERT_EQ(::truncate((tree_ / "big/Big.java").c_str(), off_t{3} << 30), 0);
  // A hang ends the run instead of the test suite; reading the big file whole
  // would need more address space than allowed here (the sanitizers need
  // their own, so only the plain build is held to it).
  std::vector<std::string> argv{"timeout", "60"};
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  argv.insert(argv.end(), {"prlimit", "--as=2147483648"});
#endif
  argv.insert(argv.end(), {test::vorel_binary(), "analyze", "Fifo.java", "Zero.java", "big"});
  auto r = run_process(argv, tree_.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"names\": {\n    \"big.Big\": \"big/Big.java\"\n  }\n}");
  for (const char* line : {"internal error: Fifo.java not a regular file\n",
                           "internal error: Zero.java not a regular file\n"})
    EXPECT_NE(r.err.find(line), std::string::npos) << r.err;

  auto device = run_process({"timeout", "60", test::vorel_binary(), "check", "--output-format",
                             "concise", "Zero.java"},
                            tree_.path());
  EXPECT_EQ(device.status, 1);
  EXPECT_NE(device.err.find("file error: Zero.java: not a regular file\n"), std::string::npos)
      << device.err;

  // A pipe with a writer, as `vorel check <(...)` gives one, is read to its end.
  std::thread writer([fifo = tree_ / "Fifo.java"] {
    // Waits for the reader without blocking, so a run that never opens the
    // pipe cannot hang the test.
    for (int tries = 0; tries < 6000; ++tries) {
      int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        const std::string text = "class Fifo { long x = 10l; }\n";
        (void)!::write(fd, text.data(), text.size());
        ::close(fd);
        return;
      }
      ::usleep(10'000);
    }
  });
  auto pipe = run_process({"timeout", "60", test::vorel_binary(), "check", "--output-format",
                           "concise", "Fifo.java"},
                          tree_.path());
  writer.join();
  EXPECT_EQ(pipe.status, 1);
  EXPECT_NE(pipe.out.find("Fifo.java:1:23: hint[lowercase-long-literal]"), std::string::npos)
      << pipe.out << pipe.err;
}

}  // namespace
}  // namespace vorel::test

namespace vorel::test {
namespace {

// A jar truncated by another process while analyze reads it is that file's
// error, never a crash: the archive is read with plain reads, not a map.
TEST_F(AnalyzeTest, JarTruncatedWhileReadIsNoCrash) {
  // A central directory of 30,000 entries takes long enough to read that the
  // truncation lands during the read in most of the rounds.
  std::string script =
      "mkdir -p c && i=0 && while [ $i -lt 30000 ]; do : > c/C$i.class; i=$((i+1)); done && "
      "(cd c && zip -q -r ../big.jar .) && n=1 && while [ $n -lt 10 ]; do "
      "cp big.jar t.jar; (\"$0\" analyze t.jar >/dev/null 2>&1; echo $? >> statuses) & "
      "sleep 0.0$n; truncate -s 4096 t.jar; wait; n=$((n+1)); done; cat statuses";
  auto r = run_process({"sh", "-c", script, test::vorel_binary()}, tree_.path());
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream statuses(r.out);
  int runs = 0;
  for (int status; statuses >> status; ++runs) EXPECT_LT(status, 128) << "killed by a signal";
  EXPECT_EQ(runs, 9);
}

}  // namespace
}  // namespace vorel::test
