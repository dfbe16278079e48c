#include "cli/server_command.h"

namespace vorel::cli {

support::Result<> run_server(const ServerCommand&) {
  return support::fail("server is not available in this build");
}

}  // namespace vorel::cli
