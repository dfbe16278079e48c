// Work off the main loop: the in-flight table of request ids and their
// cancellation flags, the job queue, the detached worker pool, the job frame
// and the job finisher (the only place a request's reply is built).
// Shared by the main loop and every worker; the in-flight mutex covers
// insert, cancel and remove and nothing else.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "lsp/message.h"
#include "lsp/transport.h"
#include "support/channel.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/task_sharing.h"

namespace vorel::lsp {

using CancelFlagRef = std::shared_ptr<support::CancelFlag>;

class InFlightTable {
 public:
  /// A fresh flag for `id`, replacing (and forgetting) any entry of that id.
  CancelFlagRef insert(const RequestId& id);
  /// Sets the flag of `id`; an unknown id is ignored.
  void cancel(const RequestId& id);
  /// Sets every flag (at `shutdown`, so running jobs answer at once).
  void cancel_all();
  /// Drops the entry of `id` if it still holds `flag` (a later request that
  /// reused the id keeps its own entry).
  void remove(const RequestId& id, const CancelFlagRef& flag);
  std::size_t size() const;

 private:
  mutable std::mutex entries_mutex_;  // guards entries_
  std::map<RequestId, CancelFlagRef> entries_;
};

/// What every reply needs: who asked, the flag, and where it is recorded.
struct ReplyTicket {
  RequestId id;
  CancelFlagRef flag;
  std::shared_ptr<InFlightTable> table;
};

/// The job finisher: removes the request from the table and substitutes
/// -32800 "cancelled" when its flag is set.
Message finish_reply(const ReplyTicket& ticket, Response response);

/// The response for a computed result: the value, or -32803 with the error's
/// message and causes joined by ": ".
Response reply_for(const RequestId& id, support::Result<nlohmann::json> result);
Response reply_for(const RequestId& id, support::Result<RawJson> result);

/// A boxed one-shot task that owns its inputs.
using Job = std::function<void()>;
using JobSender = support::Sender<Job>;
using JobReceiver = support::Receiver<Job>;

/// Helpers drawn from the workers: work posted is queued as a job, taken by
/// the first worker free (support/task_sharing.h). Thread-safe.
class WorkerHelpers final : public support::Helpers {
 public:
  explicit WorkerHelpers(JobSender jobs) : jobs_(std::move(jobs)) {}
  bool post(std::function<void()> work) const override { return jobs_.try_send(std::move(work)); }

 private:
  JobSender jobs_;
};

/// The job frame: answers "cancelled" without computing when the flag is
/// already set, otherwise runs `compute` and sends its reply through the
/// finisher.
void run_job_frame(const ReplyTicket& ticket, const OutgoingSender& out,
                   const std::function<support::Result<nlohmann::json>()>& compute);
/// The job frame of a computation that writes its result as JSON text.
void run_raw_job_frame(const ReplyTicket& ticket, const OutgoingSender& out,
                       const std::function<support::Result<RawJson>()>& compute);

/// Jobs queued or running, so that `shutdown` can wait for their answers.
/// Thread-safe; always held by shared_ptr, since tokens keep it alive.
class PendingJobs : public std::enable_shared_from_this<PendingJobs> {
 public:
  /// Counts a new job until the returned token's last copy is destroyed
  /// (after the job has sent its answer, or when a closed queue drops it).
  std::shared_ptr<void> track();
  /// Waits until no job is pending or `timeout` has passed; true when idle.
  bool wait_idle(std::chrono::milliseconds timeout) const;
  std::size_t size() const;

 private:
  mutable std::mutex count_mutex_;  // guards count_
  mutable std::condition_variable idle_;
  std::size_t count_ = 0;
};

/// One worker per logical processor (at least one).
std::size_t worker_count();

/// Starts `count` detached workers named "lsp worker N" with 2 MiB stacks.
/// Each runs jobs until the queue is closed and empty, waiting for room in
/// `backlog` (when given) before each job. Nobody joins them: the process may
/// end while a job still runs, so it ends without destroying statics.
void start_workers(const JobReceiver& queue, std::size_t count,
                   std::shared_ptr<const OutgoingBacklog> backlog = nullptr);

}  // namespace vorel::lsp
