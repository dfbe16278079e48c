// Test seams for the file system: a temporary directory removed with its
// contents, and a fixture that points HOME, XDG_CONFIG_HOME and git's system
// configuration away from the machine's own, so that no user's global git
// excludes or config reach a test. Each object belongs to one test.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace vorel::test {

/// A fresh directory under /tmp, removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() + "/" + rel_path.
  std::string operator/(std::string_view rel_path) const;
  /// Writes `content` to rel_path, creating parent directories.
  void write(std::string_view rel_path, std::string_view content) const;
  /// Creates the directory rel_path and its parents.
  void mkdir(std::string_view rel_path) const;

 private:
  std::string path_;
};

/// A test whose process environment sees an empty home: HOME and
/// XDG_CONFIG_HOME inside `home_`, GIT_CONFIG_NOSYSTEM set. The previous
/// values come back after the test, so isolation never leaks into the next.
class IsolatedHomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  TempDir home_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace vorel::test
