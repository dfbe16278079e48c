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
  int get() const { return fd_; }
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

/// Everything readable from `fd` until end of file.
Result<std::string> read_fd(int fd);

/// The whole file at `path` (read to its end even if it grows meanwhile).
Result<std::string> read_file(const std::string& path);

/// Writes all of `data`, retrying short writes and interrupts.
Result<> write_all(int fd, std::string_view data);

/// Replaces the contents of the file at `path` without ever leaving it
/// truncated: the text goes to a temporary file beside the target, which then
/// takes the target's place by rename, keeping its permission bits. A
/// symbolic link is written through (its target is replaced). On failure the
/// original is untouched and no temporary file is left behind.
Result<> replace_file(const std::string& path, std::string_view text);

/// Writes `line` and a newline to standard error in one write, so that lines
/// of different threads never mix. Errors are ignored: there is nowhere left
/// to report them.
void write_error_line(std::string_view line);

}  // namespace vorel::support
