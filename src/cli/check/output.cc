#include "cli/check/output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorel::cli {

namespace {
constexpr size_t kBufferSize = 8 * 1024;
}

support::Result<> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      int code = errno;
      return support::fail(std::string(std::strerror(code)) + " (os error " +
                           std::to_string(code) + ")");
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

OutputThread::OutputThread(support::Receiver<std::string> texts, Filter filter, int fd)
    : filter_(std::move(filter)), fd_(fd) {
  thread_ = std::thread([this, texts = std::move(texts)]() mutable {
    try {
      run(std::move(texts));
    } catch (...) {
      panicked_ = true;
    }
  });
}

OutputThread::~OutputThread() {
  if (thread_.joinable()) thread_.join();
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
