#include "support/channel.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

TEST(ChannelTest, DeliversInOrderAndClosesWhenSendersAreGone) {
  auto [tx, rx] = make_channel<int>();
  std::vector<std::thread> producers;
  for (int t = 0; t < 4; ++t)
    producers.emplace_back([tx = tx, t] {
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(tx.send(t * 1000 + i));
    });
  tx.release();
  std::vector<int> last(4, -1);
  int count = 0;
  while (auto v = rx.recv()) {
    int t = *v / 1000, i = *v % 1000;
    EXPECT_GT(i, last[t]) << "per-sender order kept";
    last[t] = i;
    ++count;
  }
  for (auto& p : producers) p.join();
  EXPECT_EQ(count, 400);
}

TEST(ChannelTest, SendFailsOnceTheReceiverIsGone) {
  auto [tx, rx] = make_channel<std::string>();
  ASSERT_TRUE(tx.send("a"));
  { Receiver<std::string> gone = std::move(rx); }
  auto r = tx.send("b");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "channel closed");
}

}  // namespace
}  // namespace vorel::support
