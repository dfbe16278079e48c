#include "lsp/jobs.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

namespace vorel::lsp {

CancelFlagRef InFlightTable::insert(const RequestId& id) {
  auto flag = std::make_shared<support::CancelFlag>(false);
  std::lock_guard lock(entries_mutex_);
  entries_[id] = flag;
  return flag;
}

void InFlightTable::cancel(const RequestId& id) {
  std::lock_guard lock(entries_mutex_);
  if (auto it = entries_.find(id); it != entries_.end()) it->second->store(true);
}

void InFlightTable::cancel_all() {
  std::lock_guard lock(entries_mutex_);
  for (auto& [id, flag] : entries_) flag->store(true);
}

void InFlightTable::remove(const RequestId& id, const CancelFlagRef& flag) {
  std::lock_guard lock(entries_mutex_);
  if (auto it = entries_.find(id); it != entries_.end() && it->second == flag) entries_.erase(it);
}

std::size_t InFlightTable::size() const {
  std::lock_guard lock(entries_mutex_);
  return entries_.size();
}

Message finish_reply(const ReplyTicket& ticket, Response response) {
  ticket.table->remove(ticket.id, ticket.flag);
  // Read after the removal: a cancel that raced with the computation still
  // wins, so a cancelled request never sees its result.
  if (ticket.flag->load())
    return make_error(ticket.id, error_code::kRequestCancelled, "cancelled");
  return response;
}

Response reply_for(const RequestId& id, support::Result<nlohmann::json> result) {
  if (!result) return make_error(id, error_code::kRequestFailed, result.error().joined());
  return make_result(id, std::move(*result));
}

Response reply_for(const RequestId& id, support::Result<RawJson> result) {
  if (!result) return make_error(id, error_code::kRequestFailed, result.error().joined());
  return make_result(id, std::move(*result));
}

namespace {

template <class Compute>
void run_frame(const ReplyTicket& ticket, const OutgoingSender& out, const Compute& compute) {
  Response response = make_error(ticket.id, error_code::kRequestCancelled, "cancelled");
  if (!ticket.flag->load()) {
    try {
      response = reply_for(ticket.id, compute());
    } catch (const std::exception& e) {
      // Last resort: the request fails, the worker lives on.
      response = make_error(ticket.id, error_code::kRequestFailed,
                            std::string("internal error: ") + e.what());
    }
  }
  // A closed outgoing channel means the connection is over; nobody to tell.
  (void)out.send(finish_reply(ticket, std::move(response)));
}

}  // namespace

void run_job_frame(const ReplyTicket& ticket, const OutgoingSender& out,
                   const std::function<support::Result<nlohmann::json>()>& compute) {
  run_frame(ticket, out, compute);
}

void run_raw_job_frame(const ReplyTicket& ticket, const OutgoingSender& out,
                       const std::function<support::Result<RawJson>()>& compute) {
  run_frame(ticket, out, compute);
}

std::shared_ptr<void> PendingJobs::track() {
  {
    std::lock_guard lock(count_mutex_);
    ++count_;
  }
  // The token holds no object: its deleter only counts the job as done.
  return std::shared_ptr<void>(nullptr, [self = shared_from_this()](void*) {
    bool idle;
    {
      std::lock_guard lock(self->count_mutex_);
      idle = --self->count_ == 0;
    }
    if (idle) self->idle_.notify_all();
  });
}

bool PendingJobs::wait_idle(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(count_mutex_);
  return idle_.wait_for(lock, timeout, [&] { return count_ == 0; });
}

std::size_t PendingJobs::size() const {
  std::lock_guard lock(count_mutex_);
  return count_;
}

std::size_t worker_count() {
  unsigned n = std::thread::hardware_concurrency();
  return n <= 1 ? 1 : n;
}

namespace {

// How much lower the workers' scheduling priority is than the main loop's.
constexpr int kWorkerNice = 5;

struct WorkerStart {
  JobReceiver queue;
  std::string name;
  std::shared_ptr<const OutgoingBacklog> backlog;
};

void* worker_main(void* arg) {
  std::unique_ptr<WorkerStart> start(static_cast<WorkerStart*>(arg));
  pthread_setname_np(pthread_self(), start->name.c_str());
  // Requests yield to the main loop, which applies the user's edits and
  // publishes their diagnostics: with every core busy answering requests,
  // typing must not wait for them. Best effort; a refusal changes nothing.
  (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kWorkerNice);
  while (auto job = start->queue.recv()) {
    // No new answer while the client is not reading the ones already made.
    if (start->backlog) start->backlog->wait_for_room();
    try {
      (*job)();
    } catch (const std::exception& e) {
      // The job frame already turns failures into answers; what is left
      // (memory exhaustion while sending) must not end the process.
      std::fprintf(stderr, "vorel: a job failed: %s\n", e.what());
    }
  }
  return nullptr;
}

}  // namespace

void start_workers(const JobReceiver& queue, std::size_t count,
                   std::shared_ptr<const OutgoingBacklog> backlog) {
  pthread_attr_t attr;
  VOREL_ASSERT(pthread_attr_init(&attr) == 0, "thread attributes should initialise");
  pthread_attr_setstacksize(&attr, std::size_t{2} << 20);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  for (std::size_t i = 0; i < count; ++i) {
    auto* start = new WorkerStart{queue, "lsp worker " + std::to_string(i), backlog};
    pthread_t thread;
    if (pthread_create(&thread, &attr, worker_main, start) != 0) {
      delete start;
      support::panic("worker thread should start");
    }
  }
  pthread_attr_destroy(&attr);
}

}  // namespace vorel::lsp
