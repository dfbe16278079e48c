#include "support/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vorel::support {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

Error os_error(std::string_view path, int code) {
  return Error(std::string(path) + ": " + os_error_text(code));
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

Result<> UniqueFd::close() {
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0) return fail(os_error_text(errno));
  return {};
}

Result<std::unique_ptr<MappedFile>> MappedFile::open(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(os_error_text(errno));
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return fail(os_error_text(errno));
  std::unique_ptr<MappedFile> file(new MappedFile());
  file->size_ = static_cast<std::size_t>(st.st_size);
  if (file->size_ == 0) return file;  // mmap rejects an empty range
  void* data = ::mmap(nullptr, file->size_, PROT_READ, MAP_PRIVATE, fd.get(), 0);
  if (data == MAP_FAILED) return fail(os_error_text(errno));
  file->data_ = data;
  return file;
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

namespace {

// Appends what `fd` yields until end of file or until `out` holds `limit`
// bytes; `out` may be pre-sized, its first `used` bytes already read.
Result<std::string> read_up_to(int fd, std::string out, std::size_t used, std::size_t limit) {
  while (used < limit) {
    if (used == out.size())
      out.resize(std::min(limit, std::max<std::size_t>(64 * 1024, out.size() * 2)));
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

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

}  // namespace

Result<std::string> read_fd(int fd) { return read_up_to(fd, std::string(), 0, kNoLimit); }

Result<UniqueFd> open_regular_file(const std::string& path) {
  // Checked before opening as well: opening some devices has effects.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return fail(std::string(kNotRegularFile));
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return fail(os_error_text(errno));
  if (::fstat(fd.get(), &st) != 0) return fail(os_error_text(errno));
  if (!S_ISREG(st.st_mode)) return fail(std::string(kNotRegularFile));
  return fd;  // O_NONBLOCK changes nothing for a regular file's reads
}

Result<std::string> read_at_most(int fd, std::size_t limit) {
  return read_up_to(fd, std::string(), 0, limit);
}

Result<std::string> read_file(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return fail(os_error_text(errno));
  struct stat st;
  std::string buffer;
  // Sized from fstat, with one byte more so that end of file is seen without
  // growing the buffer.
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode))
    buffer.resize(static_cast<std::size_t>(st.st_size) + 1);
  return read_up_to(fd.get(), std::move(buffer), 0, kNoLimit);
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

Result<> replace_file(const std::string& path, std::string_view text) {
  std::string target = path;
  if (char* resolved = ::realpath(path.c_str(), nullptr)) {
    target = resolved;
    std::free(resolved);
  }
  struct stat st;
  mode_t mode = 0644;
  const bool existed = ::stat(target.c_str(), &st) == 0;
  if (existed) mode = st.st_mode & 07777;
  std::size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + "." + base + ".vorel-XXXXXX";
  UniqueFd fd(::mkstemp(temp.data()));
  if (fd.get() < 0) return fail(os_error_text(errno));
  auto written = [&]() -> Result<> {
    // The new inode is ours; give it the old owner and group (before the mode:
    // a change of owner clears set-id bits). Only root may give a file away,
    // and a group only to one of its members: keep what is permitted.
    if (existed && ::fchown(fd.get(), st.st_uid, st.st_gid) != 0) {
      if (errno != EPERM) return fail(os_error_text(errno));
      if (::fchown(fd.get(), static_cast<uid_t>(-1), st.st_gid) != 0 && errno != EPERM)
        return fail(os_error_text(errno));
    }
    if (::fchmod(fd.get(), mode) != 0) return fail(os_error_text(errno));
    if (auto w = write_all(fd.get(), text); !w) return w;
    if (::fsync(fd.get()) != 0) return fail(os_error_text(errno));
    if (auto closed = fd.close(); !closed) return closed;
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(os_error_text(errno));
    return {};
  }();
  if (!written) ::unlink(temp.c_str());
  return written;
}

void write_error_line(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text += '\n';
  (void)write_all(2, text);
}

}  // namespace vorel::support
