#include "support/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace vorel::support {
namespace {

TEST(FileIoTest, ReadsWholeFilesAndReportsOsErrors) {
  test::TempDir dir;
  const std::string big(200000, 'x');  // larger than any single read
  dir.write("empty", "");
  dir.write("big", big);
  EXPECT_EQ(read_file(dir / "empty"), std::string());
  EXPECT_EQ(read_file(dir / "big"), big);

  auto missing = read_file(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "No such file or directory (os error 2)");
  auto directory = read_file(dir.path());
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error().message(), "Is a directory (os error 21)");
}

TEST(FileIoTest, OpensOnlyRegularFilesAndReadsAtMostTheLimit) {
  test::TempDir dir;
  dir.write("plain", "0123456789");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);  // no writer: opening would wait
  ASSERT_EQ(::symlink("/dev/zero", (dir / "zero").c_str()), 0);
  ASSERT_EQ(::symlink("plain", (dir / "link").c_str()), 0);
  for (const char* name : {"plain", "link"}) {
    SCOPED_TRACE(name);
    auto fd = open_regular_file(dir / name);
    ASSERT_TRUE(fd) << fd.error().message();
    EXPECT_EQ(read_at_most(fd->get(), 4), std::string("0123"));
    EXPECT_EQ(read_at_most(fd->get(), 100), std::string("456789"));
  }
  for (const std::string& special : {dir / "fifo", dir / "zero", dir.path()}) {
    SCOPED_TRACE(special);
    auto fd = open_regular_file(special);
    ASSERT_FALSE(fd);
    EXPECT_EQ(fd.error().message(), kNotRegularFile);
  }
  EXPECT_EQ(open_regular_file(dir / "missing").error().message(),
            "No such file or directory (os error 2)");
}

TEST(FileIoTest, WriteAllThenReadFdRoundTrips) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_TRUE(write_all(fds[1], "hello"));
  ::close(fds[1]);
  EXPECT_EQ(read_fd(fds[0]), std::string("hello"));
  ::close(fds[0]);
}

// `--fix` writes through here: the new text lands whole, the file keeps its
// permission bits, a link keeps being a link, and a failure leaves neither a
// changed target nor a stray temporary file.
TEST(FileIoTest, ReplaceFileIsAtomicAndKeepsModeAndLinks) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  dir.write("A.java", "old text that is longer than the new one");
  ASSERT_EQ(::chmod((dir / "A.java").c_str(), 0640), 0);
  ASSERT_TRUE(replace_file(dir / "A.java", "new"));
  EXPECT_EQ(read_file(dir / "A.java"), std::string("new"));
  struct stat st;
  ASSERT_EQ(::stat((dir / "A.java").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  fs::create_symlink(dir / "A.java", dir / "Link.java");
  ASSERT_TRUE(replace_file(dir / "Link.java", "through the link"));
  EXPECT_TRUE(fs::is_symlink(dir / "Link.java"));
  EXPECT_EQ(read_file(dir / "A.java"), std::string("through the link"));

  dir.mkdir("Dir.java");  // rename cannot put a file over a directory
  auto failed = replace_file(dir / "Dir.java", "x");
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().message().find("(os error"), std::string::npos) << failed.error().message();
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.java", "Dir.java", "Link.java"}));
}

}  // namespace
}  // namespace vorel::support
