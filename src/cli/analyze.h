// The `analyze` subcommand: scans the given roots and prints the name table
// as pretty JSON. Runs on the main thread; the scan has its own threads.
#pragma once

#include "cli/commands.h"
#include "support/result.h"

namespace vorel::cli {

support::Result<> run_analyze(const AnalyzeCommand& command);

}  // namespace vorel::cli
