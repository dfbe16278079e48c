#include "cli/analyze.h"

namespace vorel::cli {

support::Result<> run_analyze(const AnalyzeCommand&) {
  return support::fail("analyze is not available in this build");
}

}  // namespace vorel::cli
