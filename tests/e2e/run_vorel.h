// Test helpers for driving real processes: run the `vorel` binary (or any
// program) with arguments, a working directory and standard input, capturing
// exit status and both output streams.
// Used by end-to-end and file-system tests; each object belongs to one test.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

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

/// Runs `vorel check` with `args`, the colour variables removed from the
/// environment so that only the pipe decides (CLICOLOR_FORCE would colour
/// output that is not a terminal).
RunResult run_check(const std::vector<std::string>& args, const std::string& cwd = "",
                    const std::string& stdin_text = "");

}  // namespace vorel::test
