// Whole-file reads, complete writes, atomic file replacement, read-only file
// maps and whole-line writes to standard error, with operating system errors
// as values ("No such file or directory (os error 2)"). Stateless; safe from
// any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "support/result.h"

namespace vorel::support {

/// strerror(code) followed by " (os error N)": the one form of an operating
/// system error in every message.
std::string os_error_text(int code);

/// `path` + ": " + os_error_text(code), for errors that must name their file.
Error os_error(std::string_view path, int code);

/// Owns a file descriptor and closes it once.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  ~UniqueFd();
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  int get() const { return fd_; }
  /// Gives up ownership without closing.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  /// Closes now and reports the error close() gives (a late write error).
  Result<> close();

 private:
  int fd_;
};

/// A read-only memory map of a whole file; an empty file maps nothing.
class MappedFile {
 public:
  static Result<std::unique_ptr<MappedFile>> open(const std::string& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  const void* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  MappedFile() = default;
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

/// The error for a path that names a fifo, device, socket or directory where
/// a regular file must be.
inline constexpr std::string_view kNotRegularFile = "not a regular file";

/// Opens the regular file at `path` for reading (symbolic links followed).
/// Anything else fails with kNotRegularFile and is never read from: it is
/// opened, if at all, without waiting (O_NONBLOCK), so a fifo without a
/// writer or a terminal cannot hang the caller, and checked again once open,
/// so one swapped in after the check is caught too.
Result<UniqueFd> open_regular_file(const std::string& path);

/// Reads from `fd` until end of file or until `limit` bytes are read.
Result<std::string> read_at_most(int fd, std::size_t limit);

/// Everything readable from `fd` until end of file.
Result<std::string> read_fd(int fd);

/// The whole file at `path` (read to its end even if it grows meanwhile).
Result<std::string> read_file(const std::string& path);

/// Writes all of `data`, retrying short writes and interrupts.
Result<> write_all(int fd, std::string_view data);

/// Replaces the contents of the file at `path` without ever leaving it
/// truncated: the text goes to a temporary file beside the target, which then
/// takes the target's place by rename, keeping its permission bits and, as
/// far as the caller may set them, its owner and group. Being a new inode, it
/// leaves hard links to the old one behind. A
/// symbolic link is written through (its target is replaced). On failure the
/// original is untouched and no temporary file is left behind.
Result<> replace_file(const std::string& path, std::string_view text);

/// Writes `line` and a newline to standard error in one write, so that lines
/// of different threads never mix. Errors are ignored: there is nowhere left
/// to report them.
void write_error_line(std::string_view line);

}  // namespace vorel::support
