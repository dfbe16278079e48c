#include "cli/check/output.h"

#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace vorel::cli {
namespace {

std::string read_all(int fd) {
  std::string out;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

TEST(OutputThreadTest, WritesEveryTextInOrderThroughTheFilter) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string got;
  std::thread reader([&] { got = read_all(fds[0]); });
  {
    auto [tx, rx] = support::make_channel<std::string>();
    OutputThread out(std::move(rx), [](std::string_view s) { return "<" + std::string(s) + ">"; },
                     fds[1]);
    std::string big(20000, 'x');  // larger than the buffer
    ASSERT_TRUE(tx.send("a"));
    ASSERT_TRUE(tx.send(big));
    ASSERT_TRUE(tx.send("b"));
    tx.release();
    ASSERT_TRUE(out.join());
    ::close(fds[1]);
    reader.join();
    EXPECT_EQ(got, "<a><" + big + "><b>");
  }
  ::close(fds[0]);
}

TEST(OutputThreadTest, WriteErrorEndsTheThreadAndClosesTheChannel) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  signal(SIGPIPE, SIG_IGN);
  auto [tx, rx] = support::make_channel<std::string>();
  OutputThread out(std::move(rx), nullptr, fds[1]);
  ASSERT_TRUE(tx.send(std::string(10000, 'x')));
  auto r = out.join();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message().find("os error 32"), std::string::npos);
  EXPECT_FALSE(tx.send("late")) << "senders learn that the output is gone";
  ::close(fds[1]);
}

}  // namespace
}  // namespace vorel::cli
