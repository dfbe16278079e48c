// The `check` subcommand: walks the given paths, checks every Java file on a
// pool of walker threads, prints findings through one output thread and ends
// with the summary line. Called from the entry on the main thread.
#pragma once

#include "cli/commands.h"
#include "support/result.h"

namespace vorel::cli {

support::Result<> run_check(const CheckCommand& command);

}  // namespace vorel::cli
