/*
 * Creates per-test scratch directories under /tmp and swaps HOME-related environment variables for
 * one test. TempDir builds paths by plain string joining onto the directory mkdtemp made, and
 * IsolatedHomeTest records each prior value in SetUp so TearDown can restore or unset it.
 */
#include "support/temp_dir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vorel::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string templ = "/tmp/vorel-test-XXXXXX";
  // mkdtemp rewrites the trailing XXXXXX in place, so the writable buffer is copied into path_
  // only after it succeeds.
  if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave unreadable directories behind; make them removable first.
  for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // Symlinks are skipped so permissions never change on a target outside the directory.
    if (it->is_directory(ec) && !it->is_symlink(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  // Errors land in ec instead of being thrown, since a destructor must not throw.
  fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view rel_path) const {
  return path_ + "/" + std::string(rel_path);
}

void TempDir::write(std::string_view rel_path, std::string_view content) const {
  fs::path file = *this / rel_path;
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}

void TempDir::mkdir(std::string_view rel_path) const { fs::create_directories(*this / rel_path); }

void IsolatedHomeTest::SetUp() {
  const std::pair<const char*, std::string> isolated[] = {
      {"HOME", home_.path()},
      {"XDG_CONFIG_HOME", home_ / ".config"},
      {"GIT_CONFIG_NOSYSTEM", "1"},
  };
  for (const auto& [name, value] : isolated) {
    const char* old = ::getenv(name);
    // An unset variable is saved as nullopt so TearDown unsets it instead of setting it to an
    // empty string.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name, value.c_str(), 1);
  }
}

void IsolatedHomeTest::TearDown() {
  for (const auto& [name, value] : saved_) {
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  saved_.clear();
}

}  // namespace vorel::test
