#include "lsp/workspace_index.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zip.h>

#include "support/temp_dir.h"

namespace vorel::lsp {
namespace {

using test::TempDir;

// Writes a ZIP archive holding `entries` (all empty files).
void write_jar(const std::string& path, const std::vector<std::string>& entries) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (const auto& e : entries) {
    zip_source_t* s = zip_source_buffer(z, "", 0, 0);
    ASSERT_GE(zip_file_add(z, e.c_str(), s, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

TEST(WorkspaceIndexTest, FindsTheFirstPackageLine) {
  struct {
    const char* text;
    std::optional<std::string_view> package;
  } cases[] = {
      {"/*\n * License.\n */\npackage com.example;\n", "com.example"},
      {"package a.b ; // trailing\npackage c;\n", "a.b"},
      {"  \t package\tx_1.Y2 ;rest", "x_1.Y2"},
      {"package a.b;\r\n", "a.b"},
      {"class A {}\n", std::nullopt},
      {"package\ncom.example;\n", std::nullopt},  // split over two lines
      {"package com.example\n;\n", std::nullopt},
      {"packagecom.example;\n", std::nullopt},
      {"// package a;\npackage b;\n", "b"},
      {"package com-x;\npackage ok;", "ok"},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(find_package(c.text), c.package);
  }
}

TEST(WorkspaceIndexTest, ArchiveTypeNames) {
  TempDir dir;
  write_jar(dir / "a.jar", {"META-INF/MANIFEST.MF", "com/example/", "com/example/Widget.class",
                             "com/example/Widget$Inner.class", "com/example/Widget$1.class",
                             "com/example/package-info.class", "module-info.class", "Top.class",
                             "com/example/notes.txt", "com/example/.class"});
  auto names = archive_type_names(dir / "a.jar");
  ASSERT_TRUE(names) << names.error().message();
  EXPECT_EQ(*names, (std::vector<std::string>{"com.example.Widget", ".Top"}));

  dir.write("bad.jar", "PK\x03\x04 not really an archive");
  dir.write("empty.jar", "");
  for (const char* bad : {"bad.jar", "empty.jar", "missing.jar"}) {
    SCOPED_TRACE(bad);
    auto r = archive_type_names(dir / bad);
    ASSERT_FALSE(r);
    EXPECT_FALSE(r.error().message().empty());
  }
}

class ScanTest : public test::IsolatedHomeTest {
 protected:
  NameTable scan(const std::vector<std::string>& rel_roots) {
    std::vector<std::string> roots;
    for (const auto& r : rel_roots) roots.push_back(tree_ / r);
    problems_.clear();
    auto index = scan_workspace(roots, [this](std::string_view line) {
      std::lock_guard lock(problems_mutex_);
      problems_.emplace_back(line);
    });
    EXPECT_TRUE(index);
    return index ? index->names : NameTable{};
  }
  TempDir tree_;
  std::mutex problems_mutex_;  // guards problems_: the sink runs on walker threads
  std::vector<std::string> problems_;
};

TEST_F(ScanTest, IndexesSourcesByPackageAndStem) {
  tree_.write("src/A.java", "/* License */\npackage com.example;\nclass A {}\n");
  tree_.write("src/NoPackage.java", "class NoPackage {}\n");
  tree_.write("src/p/package-info.java", "package p;\n");
  tree_.write("src/p/module-info.java", "package p;\n");
  tree_.write("src/p/Notes.txt", "package p;\n");
  tree_.write("src/p/.Hidden.java", "package p;\n");
  tree_.write("src/lib.jar", "");  // archives below a root are not opened
  EXPECT_EQ(scan({"src"}), (NameTable{{"com.example.A", tree_ / "src/A.java"}}));
}

TEST_F(ScanTest, GitignoredDirectorySkippedInsideARepository) {
  tree_.mkdir(".git");
  tree_.write(".gitignore", "build/\n");
  tree_.write("build/Gen.java", "package out;\n");
  tree_.write("Main.java", "package app;\n");
  EXPECT_EQ(scan({""}), (NameTable{{"app.Main", tree_ / "Main.java"}}));
}

TEST_F(ScanTest, ArchiveRootsAndFileRoots) {
  write_jar(tree_ / "w.jar", {"com/example/Widget.class", "com/example/Widget$Inner.class"});
  tree_.write("x/Named.txt.java", "package n;\n");
  tree_.write("x/Script", "package s;\n");  // no extension: nothing
  tree_.write("x/.java", "package s;\n");   // only a leading dot: nothing
  EXPECT_EQ(scan({"w.jar", "x/Named.txt.java", "x/Script", "x/.java"}),
            (NameTable{{"com.example.Widget", tree_ / "w.jar"}, {"n.Named.txt", tree_ / "x/Named.txt.java"}}));
}

TEST_F(ScanTest, DamagedArchiveDoesNotStopTheScan) {
  tree_.write("broken.jar", "garbage");
  tree_.write("A.java", "package a;\n");
  EXPECT_EQ(scan({"broken.jar", "A.java", "missing"}), (NameTable{{"a.A", tree_ / "A.java"}}));
  // Problems reach the caller's sink, not standard error.
  std::sort(problems_.begin(), problems_.end());
  ASSERT_EQ(problems_.size(), 2u);
  EXPECT_EQ(problems_[0], "file error: " + tree_ / "missing" + ": No such file or directory (os error 2)");
  EXPECT_TRUE(problems_[1].starts_with("internal error: " + tree_ / "broken.jar" + " ")) << problems_[1];
}

// Fault: a fifo named as a root blocked the scan (and the server's main
// loop) for good, a symbolic link to /dev/zero was read without end, and a
// 3 GB sparse file was read whole into memory.
TEST_F(ScanTest, SpecialFilesAreNeitherReadNorWaitedFor) {
  ASSERT_EQ(::mkfifo((tree_ / "Fifo.java").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/zero", (tree_ / "Zero.java").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", (tree_ / "Zero.jar").c_str()), 0);
  ASSERT_EQ(::mkfifo((tree_ / "Fifo.jar").c_str(), 0644), 0);
  tree_.write("big/Big.java", "package big;\n");
  ASSERT_EQ(::truncate((tree_ / "big/Big.java").c_str(), off_t{3} << 30), 0);
  // Found inside a folder, special files are skipped like symbolic links.
  ASSERT_EQ(::mkfifo((tree_ / "big/Pipe.java").c_str(), 0644), 0);
  EXPECT_EQ(scan({"Fifo.java", "Zero.java", "Zero.jar", "Fifo.jar", "big"}),
            (NameTable{{"big.Big", tree_ / "big/Big.java"}}));
  std::sort(problems_.begin(), problems_.end());
  std::vector<std::string> expected;
  for (const char* root : {"Fifo.jar", "Fifo.java", "Zero.jar", "Zero.java"})
    expected.push_back("internal error: " + tree_ / root + " not a regular file");
  EXPECT_EQ(problems_, expected);
}

TEST_F(ScanTest, PackageLineIsLookedForInTheFirstMebibyte) {
  const std::string padding = "//" + std::string(kPackageSearchBytes, ' ') + "\n";
  tree_.write("early/A.java", "/* header */\npackage early;\n" + padding);
  tree_.write("late/B.java", padding + "package late;\n");
  // A line cut by the limit counts as far as it was read.
  tree_.write("cut/C.java",
              std::string(kPackageSearchBytes - 10, '\n') + "package c;// " + padding);
  tree_.write("split/D.java", std::string(kPackageSearchBytes - 5, '\n') + "package d;\n");
  EXPECT_EQ(scan({"early", "late", "cut", "split"}),
            (NameTable{{"early.A", tree_ / "early/A.java"}, {"c.C", tree_ / "cut/C.java"}}));
}

}  // namespace
}  // namespace vorel::lsp
