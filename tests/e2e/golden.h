// Helpers shared by the golden end-to-end tests: reading fixtures, comparing
// output with golden files (rewritten under VOREL_UPDATE_GOLDEN=1), and
// normalising the run time of summary lines. Used by one test at a time.
#pragma once

#include <filesystem>
#include <string>

namespace vorel::e2e {

/// The rule fixtures: one Java file per rule, named after it. A function,
/// not a global: test parameters are listed during static initialisation.
std::filesystem::path rule_fixture_dir();

std::string read_file(const std::filesystem::path& path);

/// Compares `actual` with the golden file; with VOREL_UPDATE_GOLDEN=1 writes
/// it instead and says so when the content changed.
void expect_golden(const std::filesystem::path& golden, const std::string& actual);

/// unsorted-import -> UnsortedImport: the top-level class of a rule fixture.
std::string class_name(const std::string& rule);

/// Replaces the milliseconds of summary lines ("/ 12 ms") by "/ N ms".
std::string without_ms(const std::string& s);

}  // namespace vorel::e2e
