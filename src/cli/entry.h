// Program entry: parses the command line, runs one subcommand and maps its
// result to the exit status (0 success, 1 error printed after "Error: ",
// 2 usage error). Runs on the main thread.
#pragma once

namespace vorel::cli {

int run_entry(int argc, const char* const* argv);

}  // namespace vorel::cli
