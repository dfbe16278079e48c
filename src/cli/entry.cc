#include "cli/entry.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define VOREL_LEAK_CHECK 1
#else
#define VOREL_LEAK_CHECK 0
#endif

#include "cli/analyze.h"
#include "cli/check/driver.h"
#include "cli/commands.h"
#include "cli/server_command.h"

namespace vorel::cli {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The server's workers are detached and may still be inside a query when
// the connection ends; returning from main would destroy the compiled
// queries and tables they read. Everything the client must see is written
// by now (the transport's writer has been joined), so the process ends here
// without running static destructors.
[[noreturn]] void end_server_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
#if VOREL_LEAK_CHECK
  // _Exit skips the leak checker's exit hook; its report is what counts.
  (void)__lsan_do_recoverable_leak_check();
#endif
  std::_Exit(status);
}

}  // namespace

int run_entry(int argc, const char* const* argv) {
  // A closed standard output must surface as a write error, not kill us.
  std::signal(SIGPIPE, SIG_IGN);
  ParseOutcome outcome = parse_command_line(argc, argv);
  if (const int* status = std::get_if<int>(&outcome)) return *status;

  const Command& command = std::get<Command>(outcome);
  support::Result<> result = std::visit(
      Overloaded{
          [](const CheckCommand& c) { return run_check(c); },
          [](const AnalyzeCommand& c) { return run_analyze(c); },
          [](const ServerCommand& c) { return run_server(c); },
      },
      command);
  int status = 0;
  if (!result) {
    std::string text = "Error: " + result.error().to_report() + "\n";
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    status = 1;
  }
  if (std::holds_alternative<ServerCommand>(command)) end_server_process(status);
  return status;
}

}  // namespace vorel::cli
