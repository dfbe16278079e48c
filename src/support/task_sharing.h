// Splitting one computation over threads without waiting for any to start:
// the caller runs tasks itself while it asks helpers to take some, and a
// task is run by whoever claims it first. A helper that starts late (a
// thread just created, or a core woken from idle, takes up to a millisecond
// on a virtual machine) finds the tasks taken and does nothing, so sharing
// never costs more than running every task on the caller.
#pragma once

#include <cstddef>
#include <functional>

namespace vorel::support {

/// Where a caller may send work to run on other threads.
class Helpers {
 public:
  virtual ~Helpers() = default;
  /// Runs `work` on another thread soon; false, or an exception, when it
  /// cannot (the work is then dropped). Never blocks.
  virtual bool post(std::function<void()> work) const = 0;
};

/// Helpers that are threads started for each piece of work: for callers
/// without threads of their own to lend (tests, tools).
const Helpers& new_threads();

/// Runs task(0) to task(count - 1), each once, on this thread and on up to
/// count - 1 helpers (`helpers`, or new threads when null); returns when all
/// have run. An exception from a task is rethrown here once every task has
/// run (the first by task number). Tasks never run after the return.
void share_tasks(std::size_t count, const std::function<void(std::size_t)>& task,
                 const Helpers* helpers);

}  // namespace vorel::support
