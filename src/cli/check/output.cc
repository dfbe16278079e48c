#include "cli/check/output.h"

#include "support/file_io.h"


namespace vorel::cli {

using support::write_all;

namespace {
constexpr size_t kBufferSize = 8 * 1024;
}

OutputThread::OutputThread(support::Receiver<std::string> texts, Filter filter, int fd)
    : filter_(std::move(filter)), fd_(fd) {
  thread_ = std::jthread([this, texts = std::move(texts)]() mutable {
    try {
      run(std::move(texts));
    } catch (...) {
      panicked_ = true;
    }
  });
}

void OutputThread::run(support::Receiver<std::string> texts) {
  std::string buffer;
  buffer.reserve(kBufferSize);
  while (auto text = texts.recv()) {
    std::string filtered = filter_ ? filter_(*text) : std::move(*text);
    if (buffer.size() + filtered.size() > kBufferSize) {
      if (!(result_ = write_all(fd_, buffer))) return;
      buffer.clear();
    }
    if (filtered.size() >= kBufferSize) {
      if (!(result_ = write_all(fd_, filtered))) return;
    } else {
      buffer += filtered;
    }
  }
  result_ = write_all(fd_, buffer);
}

support::Result<> OutputThread::join() {
  if (thread_.joinable()) thread_.join();
  VOREL_ASSERT(!panicked_, "message thread panicked");
  return result_;
}

}  // namespace vorel::cli
