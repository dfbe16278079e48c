/*
 * Exercises the channel from its users' side: ordered delivery from several threads, closing once
 * every sender is gone, failure once the receiver is gone, and bounded capacity for both the
 * waiting `send` and the non-waiting `try_send`. Each test builds its own channel, and each gives
 * up a receiver by moving it into a scoped local that is destroyed at once.
 */
#include "support/channel.h"

#include <atomic>
#include <chrono>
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
      // Values encode the producer and its sequence as `t * 1000 + i`, so 2042 decodes to producer
      // 2, item 42; this works because `i` stays below 1000.
      for (int i = 0; i < 100; ++i) ASSERT_TRUE(tx.send(t * 1000 + i));
    });
  // Each producer holds its own copy of the sender. Without this release the main thread's sender
  // would keep the count above zero and the `recv` loop would never end.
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
  // Dropping the only receiver cleared the queued "a" and brought the receiver count to zero, so
  // this send fails at once without waiting.
  auto r = tx.send("b");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "channel closed");
}

// A full channel holds its sender until a value is taken, and lets it go
// with an error once the receiver is gone.
TEST(ChannelTest, AFullChannelHoldsItsSender) {
  auto [tx, rx] = make_channel<int>(2);
  ASSERT_TRUE(tx.send(1));
  ASSERT_TRUE(tx.send(2));
  std::atomic<int> sent{0};
  std::thread producer([&, tx = tx] {
    for (int i = 3; i <= 4; ++i) {
      ASSERT_TRUE(tx.send(i));
      ++sent;
    }
    EXPECT_FALSE(tx.send(5));  // waits until the receiver is gone
  });
  // Timing-based: the pause gives the producer time to block on the full queue before the checks
  // below.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(sent.load(), 0);
  EXPECT_EQ(tx.queued(), 2u);
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_EQ(rx.recv(), 2);
  while (sent.load() < 2) std::this_thread::yield();  // 3 and 4 fill it again
  { Receiver<int> gone = std::move(rx); }
  // The receiver's destructor wakes the sender waiting on value 5, which then fails, so the join
  // returns.
  producer.join();
}

TEST(ChannelTest, TrySendNeverWaits) {
  // With capacity 1, a single queued value makes the channel full.
  auto [tx, rx] = make_channel<int>(1);
  EXPECT_TRUE(tx.try_send(1));
  EXPECT_FALSE(tx.try_send(2)) << "full";
  EXPECT_EQ(rx.recv(), 1);
  EXPECT_TRUE(tx.try_send(3));
  { Receiver<int> gone = std::move(rx); }
  EXPECT_FALSE(tx.try_send(4)) << "no receiver";
}

}  // namespace
}  // namespace vorel::support
