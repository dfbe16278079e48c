// Test helpers for driving real processes: run the `vorel` binary (or any
// program) with arguments, a working directory and standard input, capturing
// exit status and both output streams; and a temporary directory fixture.
// Used by end-to-end and file-system tests; each object belongs to one test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vorel::test {

struct RunResult {
  int status = -1;  // exit status; 128 + signal number when killed by a signal
  std::string out, err;
};

/// Runs `argv` (argv[0] looked up in PATH) and waits for it.
RunResult run_process(const std::vector<std::string>& argv, const std::string& cwd = "",
                      const std::string& stdin_text = "");

/// Runs the `vorel` binary under test with `args`.
RunResult run_vorel(const std::vector<std::string>& args, const std::string& cwd = "",
                    const std::string& stdin_text = "");

/// A fresh directory under /tmp, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + rel_path.
  std::string operator/(std::string_view rel_path) const;
  /// Writes `content` to rel_path, creating parent directories.
  void write(std::string_view rel_path, std::string_view content) const;
  /// Creates the directory rel_path and its parents.
  void mkdir(std::string_view rel_path) const;

 private:
  std::string path_;
};

}  // namespace vorel::test
