/*
 * Implements the golden-test helpers. Fixture and golden paths sit under the source tree. Files
 * are read whole in binary mode, so bytes and line endings are compared exactly. A golden file is
 * compared with the actual output, or rewritten when VOREL_UPDATE_GOLDEN is set. Rule names become
 * class names, and summary run times are normalised so that output can be compared exactly.
 */
#include "e2e/golden.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>

#include <gtest/gtest.h>

#include "support/build_paths.h"

namespace vorel::e2e {

namespace fs = std::filesystem;

fs::path rule_fixture_dir() { return fs::path(test::source_dir()) / "tests/e2e/fixtures/rules"; }

std::string read_file(const fs::path& path) {
  // A file that cannot be opened yields "", which the callers treat as a missing fixture.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {
bool updating_goldens() {
  const char* v = std::getenv("VOREL_UPDATE_GOLDEN");
  // Only the exact value "1" turns updating on; "true" or "0" leave the comparison mode.
  return v != nullptr && std::string(v) == "1";
}
}  // namespace

void expect_golden(const fs::path& golden, const std::string& actual) {
  bool exists = fs::exists(golden);
  std::string expected = exists ? read_file(golden) : std::string();
  if (updating_goldens()) {
    // An unchanged golden is neither rewritten nor reported.
    if (exists && expected == actual) return;
    fs::create_directories(golden.parent_path());
    std::ofstream(golden, std::ios::binary) << actual;
    std::cerr << "[ GOLDEN   ] " << (exists ? "updated " : "created ") << golden.string() << "\n";
    return;
  }
  // Returns early when the golden is missing, so no comparison against an empty string follows.
  ASSERT_TRUE(exists) << golden << " is missing; run with VOREL_UPDATE_GOLDEN=1 to create it";
  EXPECT_EQ(actual, expected) << "golden " << golden
                              << " differs; review, then VOREL_UPDATE_GOLDEN=1 to accept";
}

// Drops each '-' and upper-cases the character after it, so "lowercase-long-literal" becomes
// "LowercaseLongLiteral". The cast to unsigned char keeps toupper defined for bytes above 127.
std::string class_name(const std::string& rule) {
  std::string out;
  bool upper = true;
  for (char c : rule) {
    if (c == '-') {
      upper = true;
    } else {
      out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    }
  }
  return out;
}

std::string without_ms(const std::string& s) {
  // Only the "/ <digits> ms" part is replaced; all other digits in the text stay as they are.
  return std::regex_replace(s, std::regex("/ [0-9]+ ms"), "/ N ms");
}

}  // namespace vorel::e2e
