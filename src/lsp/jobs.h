// Work off the main loop: the in-flight table of request ids and their
// cancellation flags, the job queue, the detached worker pool, the job frame
// and the job finisher (the only place a request's reply is built).
// Shared by the main loop and every worker; the in-flight mutex covers
// insert, cancel and remove and nothing else.
#pragma once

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

namespace vorel::lsp {

using CancelFlagRef = std::shared_ptr<support::CancelFlag>;

class InFlightTable {
 public:
  /// A fresh flag for `id`, replacing (and forgetting) any entry of that id.
  CancelFlagRef insert(const RequestId& id);
  /// Sets the flag of `id`; an unknown id is ignored.
  void cancel(const RequestId& id);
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

/// The job frame: answers "cancelled" without computing when the flag is
/// already set, otherwise runs `compute` and sends its reply through the
/// finisher.
void run_job_frame(const ReplyTicket& ticket, const OutgoingSender& out,
                   const std::function<support::Result<nlohmann::json>()>& compute);
/// The job frame of a computation that writes its result as JSON text.
void run_raw_job_frame(const ReplyTicket& ticket, const OutgoingSender& out,
                       const std::function<support::Result<RawJson>()>& compute);

/// One worker per logical processor (at least one).
std::size_t worker_count();

/// Starts `count` detached workers named "lsp worker N" with 2 MiB stacks.
/// Each runs jobs until the queue is closed and empty. Nobody joins them:
/// the process may end while a job still runs.
void start_workers(const JobReceiver& queue, std::size_t count);

}  // namespace vorel::lsp
