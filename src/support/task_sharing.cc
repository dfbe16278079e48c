#include "support/task_sharing.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vorel::support {

namespace {

class NewThreads final : public Helpers {
 public:
  bool post(std::function<void()> work) const override {
    std::thread(std::move(work)).detach();
    return true;
  }
};

// Shared with the helpers, which may outlive the call: they touch `task`
// and `errors` (the caller's) only after claiming a task, and the caller
// returns only when every task has run.
struct Claims {
  std::atomic<std::size_t> next{0};
  std::size_t count = 0;
  const std::function<void(std::size_t)>* task = nullptr;
  std::vector<std::exception_ptr>* errors = nullptr;
  std::mutex mutex;  // guards done
  std::condition_variable all_done;
  std::size_t done = 0;
};

void run_claims(Claims& claims) {
  for (;;) {
    std::size_t i = claims.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= claims.count) return;
    try {
      (*claims.task)(i);
    } catch (...) {
      (*claims.errors)[i] = std::current_exception();
    }
    bool last;
    {
      std::lock_guard lock(claims.mutex);
      last = ++claims.done == claims.count;
    }
    if (last) claims.all_done.notify_all();
  }
}

}  // namespace

const Helpers& new_threads() {
  static const NewThreads threads;
  return threads;
}

void share_tasks(std::size_t count, const std::function<void(std::size_t)>& task,
                 const Helpers* helpers) {
  if (count == 0) return;
  std::vector<std::exception_ptr> errors(count);
  auto claims = std::make_shared<Claims>();
  claims->count = count;
  claims->task = &task;
  claims->errors = &errors;
  const Helpers& to = helpers != nullptr ? *helpers : new_threads();
  for (std::size_t h = 1; h < count; ++h) {
    // A helper that cannot be had (refused, or no thread or memory for it)
    // leaves its share to this thread.
    try {
      if (!to.post([claims] { run_claims(*claims); })) break;
    } catch (const std::exception&) {
      break;
    }
  }
  run_claims(*claims);
  {
    std::unique_lock lock(claims->mutex);
    claims->all_done.wait(lock, [&] { return claims->done == count; });
  }
  for (const std::exception_ptr& error : errors)
    if (error) std::rethrow_exception(error);
}

}  // namespace vorel::support
