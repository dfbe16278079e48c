// Replays every input the server fuzzer once failed on, plus the seeds.
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e/golden.h"
#include "support/build_paths.h"
#include "support/server_replay.h"

namespace vorel::test {
namespace {

TEST(ServerFuzzRegressions, EveryKeptInputAnswersEachRequestOnce) {
  const auto dir = std::filesystem::path(test::source_dir()) / "tests/fuzz-regressions-server";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(server_replay_violation(e2e::read_file(entry.path())), std::nullopt);
    ++replayed;
  }
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace vorel::test
