#include "support/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorel::support {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

namespace {

// Appends what `fd` yields until end of file; `out` may be pre-sized.
Result<std::string> read_to_end(int fd, std::string out, std::size_t used) {
  for (;;) {
    if (used == out.size()) out.resize(out.empty() ? 64 * 1024 : out.size() * 2);
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    used += static_cast<std::size_t>(n);
  }
  out.resize(used);
  return out;
}

}  // namespace

Result<std::string> read_fd(int fd) { return read_to_end(fd, std::string(), 0); }

Result<std::string> read_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(os_error_text(errno));
  struct stat st;
  std::string buffer;
  // Sized from fstat, with one byte more so that end of file is seen without
  // growing the buffer.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
    buffer.resize(static_cast<std::size_t>(st.st_size) + 1);
  auto text = read_to_end(fd, std::move(buffer), 0);
  ::close(fd);
  return text;
}

Result<> write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(os_error_text(errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace vorel::support
