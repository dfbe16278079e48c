#include "support/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/run_vorel.h"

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

TEST(FileIoTest, WriteAllThenReadFdRoundTrips) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_TRUE(write_all(fds[1], "hello"));
  ::close(fds[1]);
  EXPECT_EQ(read_fd(fds[0]), std::string("hello"));
  ::close(fds[0]);
}

}  // namespace
}  // namespace vorel::support
