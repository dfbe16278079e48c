// The `server` subcommand: opens the LSP streams (standard I/O or one loopback
// TCP connection) and runs the language server on them.
#pragma once

#include "cli/commands.h"
#include "support/result.h"

namespace vorel::cli {

support::Result<> run_server(const ServerCommand& command);

}  // namespace vorel::cli
