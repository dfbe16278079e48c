// A channel between threads. Any number of senders and receivers (copies
// share one queue). The channel closes for receivers once every Sender is
// gone and the queue is drained, and for senders once every Receiver is
// gone. A channel made with a capacity makes a sender wait while that many
// values are queued, so a fast producer cannot outgrow a slow consumer. All
// operations are thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "support/result.h"

namespace vorel::support {

namespace detail {
template <class T>
struct ChannelState {
  explicit ChannelState(std::size_t capacity) : capacity(capacity) {}
  const std::size_t capacity;
  std::mutex mutex;  // guards everything below
  std::condition_variable ready;
  std::condition_variable room;  // a value was taken or the receivers left
  std::deque<T> queue;
  std::size_t senders = 0;
  std::size_t receivers = 0;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->senders;
  }
  Sender(const Sender& other) : Sender(other.state_) {}
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(state_, other.state_);
    return *this;
  }
  ~Sender() { release(); }

  /// Queues `value`, first waiting while the channel is full; fails with
  /// "channel closed" when no receiver is left.
  Result<> send(T value) const {
    {
      std::unique_lock lock(state_->mutex);
      state_->room.wait(lock, [&] {
        return state_->queue.size() < state_->capacity || state_->receivers == 0;
      });
      if (state_->receivers == 0) return fail("channel closed");
      state_->queue.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return {};
  }

  /// Queues `value` unless the channel is full or no receiver is left; never
  /// waits.
  bool try_send(T value) const {
    {
      std::lock_guard lock(state_->mutex);
      if (state_->receivers == 0 || state_->queue.size() >= state_->capacity) return false;
      state_->queue.push_back(std::move(value));
    }
    state_->ready.notify_one();
    return true;
  }

  /// How many values wait for a receiver now.
  std::size_t queued() const {
    std::lock_guard lock(state_->mutex);
    return state_->queue.size();
  }

  /// Drops this sender early (the destructor does the same).
  void release() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->senders == 0;
    }
    if (last) state_->ready.notify_all();
    state_.reset();
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    ++state_->receivers;
  }
  Receiver(const Receiver& other) : Receiver(other.state_) {}
  Receiver(Receiver&& other) noexcept = default;
  ~Receiver() {
    if (!state_) return;
    bool last = false;
    {
      std::lock_guard lock(state_->mutex);
      last = --state_->receivers == 0;
      if (last) state_->queue.clear();
    }
    if (last) state_->room.notify_all();  // waiting senders fail now
  }

  /// The next value; nothing once every sender is gone and the queue is empty.
  std::optional<T> recv() const {
    std::unique_lock lock(state_->mutex);
    state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->room.notify_one();
    return value;
  }

  enum class RecvError { Timeout, Closed };

  /// The next value, waiting at most `timeout`.
  template <class Rep, class Period>
  tl::expected<T, RecvError> recv_for(std::chrono::duration<Rep, Period> timeout) const {
    std::unique_lock lock(state_->mutex);
    bool ready = state_->ready.wait_for(
        lock, timeout, [&] { return !state_->queue.empty() || state_->senders == 0; });
    if (!ready) return tl::make_unexpected(RecvError::Timeout);
    if (state_->queue.empty()) return tl::make_unexpected(RecvError::Closed);
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->room.notify_one();
    return value;
  }

  /// A value if one is queued now, without waiting.
  std::optional<T> try_recv() const {
    std::unique_lock lock(state_->mutex);
    if (state_->queue.empty()) return std::nullopt;
    T value = std::move(state_->queue.front());
    state_->queue.pop_front();
    lock.unlock();
    state_->room.notify_one();
    return value;
  }

 private:
  std::shared_ptr<detail::ChannelState<T>> state_;
};

/// A channel; `capacity` bounds how many values may wait in it.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(
    std::size_t capacity = std::numeric_limits<std::size_t>::max()) {
  auto state = std::make_shared<detail::ChannelState<T>>(capacity);
  return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace vorel::support
