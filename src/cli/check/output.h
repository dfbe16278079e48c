// The check command's single writer of standard output: takes rendered texts
// from the message channel in arrival order and writes them through an 8 KiB
// buffer, flushed only when full and at the end. Owns its thread; join() waits
// for every sender to go and reports the first write error.
#pragma once

#include <functional>
#include <string>
#include <thread>

#include "support/channel.h"
#include "support/result.h"

namespace vorel::cli {

class OutputThread {
 public:
  using Filter = std::function<std::string(std::string_view)>;

  /// `filter` rewrites each text before it is buffered (e.g. strips colour);
  /// empty for none. `fd` is the descriptor written to.
  OutputThread(support::Receiver<std::string> texts, Filter filter, int fd = 1);
  OutputThread(const OutputThread&) = delete;
  OutputThread& operator=(const OutputThread&) = delete;

  /// Waits until every sender is gone (or a write failed) and the buffer is
  /// flushed. Aborts with "message thread panicked" if the thread died.
  support::Result<> join();

 private:
  void run(support::Receiver<std::string> texts);

  Filter filter_;
  int fd_;
  bool panicked_ = false;
  support::Result<> result_;
  std::jthread thread_;  // last: starts after, and is joined before, the members it uses
};

}  // namespace vorel::cli
