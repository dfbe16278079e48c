#include "support/task_sharing.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

// Helpers that hold posted work until told to run it, on a thread of their
// own: a helper that starts after the caller is done, or never.
class HeldHelpers final : public Helpers {
 public:
  explicit HeldHelpers(bool accept = true) : accept_(accept) {}
  bool post(std::function<void()> work) const override {
    if (!accept_) return false;
    std::lock_guard lock(mutex_);
    held_.push_back(std::move(work));
    return true;
  }
  void run_held() {
    std::vector<std::function<void()>> work;
    {
      std::lock_guard lock(mutex_);
      work.swap(held_);
    }
    std::thread([&] {
      for (auto& w : work) w();
    }).join();
  }
  size_t held() const {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

 private:
  bool accept_;
  mutable std::mutex mutex_;
  mutable std::vector<std::function<void()>> held_;
};

TEST(TaskSharingTest, EveryTaskRunsOnceWhoeverHelps) {
  for (size_t count : {1u, 2u, 3u, 8u}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    auto task = [&](size_t i) { runs[i].fetch_add(1); };

    share_tasks(count, task, nullptr);  // new threads
    for (auto& r : runs) EXPECT_EQ(r.exchange(0), 1);

    HeldHelpers refusing(false);
    share_tasks(count, task, &refusing);
    for (auto& r : runs) EXPECT_EQ(r.exchange(0), 1);

    // Helpers that come only after the call: the caller ran everything, and
    // the late helpers find nothing left to run.
    HeldHelpers late;
    share_tasks(count, task, &late);
    EXPECT_EQ(late.held(), count - 1);
    for (auto& r : runs) EXPECT_EQ(r.exchange(0), 1);
    late.run_held();
    for (auto& r : runs) EXPECT_EQ(r.load(), 0);
  }
}

TEST(TaskSharingTest, HelpersRunTasksAlongsideTheCaller) {
  // The first task waits until another thread has run the second: it
  // returns only if a helper really shares the work.
  std::atomic<bool> second_done{false};
  std::thread::id first_thread, second_thread;
  share_tasks(
      2,
      [&](size_t i) {
        if (i == 0) {
          first_thread = std::this_thread::get_id();
          while (!second_done.load()) std::this_thread::yield();
        } else {
          second_thread = std::this_thread::get_id();
          second_done.store(true);
        }
      },
      nullptr);
  EXPECT_NE(first_thread, second_thread);
}

TEST(TaskSharingTest, AnErrorComesBackAfterEveryTaskRan) {
  std::atomic<int> ran{0};
  try {
    share_tasks(
        4,
        [&](size_t i) {
          ran.fetch_add(1);
          if (i == 1 || i == 3) throw std::runtime_error("task " + std::to_string(i));
        },
        nullptr);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task 1");
  }
  EXPECT_EQ(ran.load(), 4);
}

}  // namespace
}  // namespace vorel::support
