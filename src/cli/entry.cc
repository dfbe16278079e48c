#include "cli/entry.h"

#include <csignal>
#include <cstdio>
#include <string>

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

}  // namespace

int run_entry(int argc, const char* const* argv) {
  // A closed standard output must surface as a write error, not kill us.
  std::signal(SIGPIPE, SIG_IGN);
  ParseOutcome outcome = parse_command_line(argc, argv);
  if (const int* status = std::get_if<int>(&outcome)) return *status;

  support::Result<> result = std::visit(
      Overloaded{
          [](const CheckCommand& c) { return run_check(c); },
          [](const AnalyzeCommand& c) { return run_analyze(c); },
          [](const ServerCommand& c) { return run_server(c); },
      },
      std::get<Command>(outcome));
  if (result) return 0;
  std::string text = "Error: " + result.error().to_report() + "\n";
  std::fflush(stdout);
  std::fwrite(text.data(), 1, text.size(), stderr);
  return 1;
}

}  // namespace vorel::cli
