#include "lsp/jobs.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vorel::lsp {
namespace {

nlohmann::json sent(const support::Receiver<Outgoing>& rx) {
  auto item = rx.try_recv();
  return item && *item ? to_json(**item) : nlohmann::json("nothing sent");
}

TEST(Jobs, FrameAnswersOnceAndCancellationWins) {
  auto table = std::make_shared<InFlightTable>();
  auto [tx, rx] = support::make_channel<Outgoing>();

  // A finished job: its result, and the entry is gone.
  ReplyTicket done{int64_t{1}, table->insert(int64_t{1}), table};
  run_job_frame(done, tx, [] { return support::Result<nlohmann::json>(42); });
  EXPECT_EQ(sent(rx)["result"], 42);
  EXPECT_EQ(table->size(), 0u);

  // Cancelled before it starts: no computation at all.
  ReplyTicket early{std::string("e"), table->insert(std::string("e")), table};
  table->cancel(std::string("e"));
  bool ran = false;
  run_job_frame(early, tx, [&] {
    ran = true;
    return support::Result<nlohmann::json>(1);
  });
  EXPECT_FALSE(ran);
  EXPECT_EQ(sent(rx)["error"], nlohmann::json({{"code", -32800}, {"message", "cancelled"}}));

  // Cancelled while computing: the finished result is replaced.
  ReplyTicket late{int64_t{2}, table->insert(int64_t{2}), table};
  run_job_frame(late, tx, [&] {
    table->cancel(int64_t{2});
    return support::Result<nlohmann::json>(1);
  });
  EXPECT_EQ(sent(rx)["error"]["code"], -32800);
  EXPECT_EQ(sent(rx), "nothing sent");  // exactly one answer each

  // A failure joins message and causes.
  ReplyTicket failing{int64_t{3}, table->insert(int64_t{3}), table};
  run_job_frame(failing, tx, [] {
    return support::Result<nlohmann::json>(
        tl::make_unexpected(support::Error("inner").context("outer")));
  });
  EXPECT_EQ(sent(rx)["error"], nlohmann::json({{"code", -32803}, {"message", "outer: inner"}}));

  // Cancelling an id that is not in flight does nothing.
  table->cancel(int64_t{99});
  EXPECT_EQ(table->size(), 0u);
}

TEST(Jobs, ReusedIdKeepsTheLaterRequestCancellable) {
  InFlightTable table;
  auto first = table.insert(int64_t{5});
  auto second = table.insert(int64_t{5});
  table.remove(int64_t{5}, first);  // the first request finishes
  table.cancel(int64_t{5});
  EXPECT_FALSE(first->load());
  EXPECT_TRUE(second->load());
}

TEST(Jobs, WorkersRunQueuedJobs) {
  auto [jobs, queue] = support::make_channel<Job>();
  auto [done_tx, done_rx] = support::make_channel<int>();
  start_workers(queue, 2);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(jobs.send([i, tx = done_tx] { (void)tx.send(i); }));
  int sum = 0;
  for (int i = 0; i < 8; ++i) sum += *done_rx.recv();
  EXPECT_EQ(sum, 28);
  EXPECT_GE(worker_count(), 1u);

  // Requests yield the processor to the main loop, which applies edits.
  auto own_nice = [] {
    return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  };
  ASSERT_TRUE(jobs.send([&own_nice, tx = done_tx] { (void)tx.send(own_nice()); }));
  int worker_nice = *done_rx.recv();
  if (own_nice() < 19) {  // 19 is as low as it goes
    EXPECT_GT(worker_nice, own_nice());
  }
}

TEST(Jobs, WorkerHelpersQueueWorkAndRefuseWhenTheWorkersAreGone) {
  auto [jobs, queue] = support::make_channel<Job>();
  WorkerHelpers helpers(jobs);
  int ran = 0;
  ASSERT_TRUE(helpers.post([&ran] { ++ran; }));
  (*queue.try_recv())();
  EXPECT_EQ(ran, 1);
  { JobReceiver gone = std::move(queue); }
  EXPECT_FALSE(helpers.post([&ran] { ++ran; }));
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace vorel::lsp
