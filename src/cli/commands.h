// The command-line surface: the parsed record of each subcommand and the
// parser that builds it from the process arguments. Called once from the
// entry on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/check/report.h"

namespace vorel::cli {

struct CheckCommand {
  std::vector<std::string> files;
  bool fix = false;
  OutputFormat output_format = OutputFormat::Full;
  std::optional<std::string> stdin_filename;
};

struct AnalyzeCommand {
  std::vector<std::string> files;
};

struct ServerCommand {
  bool stdio = false;  // carried but not consulted: the socket wins when given
  std::optional<uint16_t> socket;
};

using Command = std::variant<CheckCommand, AnalyzeCommand, ServerCommand>;

/// Either a command to run, or the exit status after help, version or a usage
/// error has already been printed.
using ParseOutcome = std::variant<Command, int>;

ParseOutcome parse_command_line(int argc, const char* const* argv);

}  // namespace vorel::cli
