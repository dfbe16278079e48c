// Replays every input the fix engine's fuzzer once failed on.
#include <filesystem>

#include <gtest/gtest.h>

#include "e2e/golden.h"
#include "support/build_paths.h"
#include "support/fix_properties.h"

namespace vorel::test {
namespace {

TEST(FuzzRegressionsTest, EveryKeptInputKeepsTheFixProperties) {
  const auto dir = std::filesystem::path(test::source_dir()) / "tests/fuzz-regressions";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string text = e2e::read_file(entry.path());
    // Each kept input is checked as a whole document and again in snippet context, so a regression
    // in either mode fails here.
    for (bool snippet_context : {false, true}) {
      SCOPED_TRACE(entry.path().filename().string());
      EXPECT_EQ(fix_property_violation(text, snippet_context), std::nullopt);
    }
    ++replayed;
  }
  // Without this, a wrong or empty directory would let the test pass without replaying anything.
  EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace vorel::test
