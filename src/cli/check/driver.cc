#include "cli/check/driver.h"

namespace vorel::cli {

support::Result<> run_check(const CheckCommand&) {
  return support::fail("check is not available in this build");
}

}  // namespace vorel::cli
