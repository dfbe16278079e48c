// Whole-file reads and complete writes on file descriptors, with operating
// system errors as values ("No such file or directory (os error 2)").
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace vorel::support {

/// strerror(code) followed by " (os error N)".
std::string os_error_text(int code);

/// Everything readable from `fd` until end of file.
Result<std::string> read_fd(int fd);

/// The whole file at `path` (read to its end even if it grows meanwhile).
Result<std::string> read_file(const std::string& path);

/// Writes all of `data`, retrying short writes and interrupts.
Result<> write_all(int fd, std::string_view data);

}  // namespace vorel::support
