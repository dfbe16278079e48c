// Override globs compiled for the walker: they outrank every ignore file. A
// plain glob selects ("--include"), a glob starting with "!" excludes, and
// matching is relative to Overrides::root. Built once before a walk;
// immutable and shared by the walker threads.
#pragma once

#include <string>
#include <string_view>

#include "support/gitignore.h"
#include "support/walk.h"
#include "support/result.h"

namespace vorel::support {

class OverrideMatcher {
 public:
  OverrideMatcher() = default;

  /// Fails with the first glob that cannot be compiled.
  static support::Result<OverrideMatcher> compile(const Overrides& overrides);

  /// Whitelist when a plain glob decides, Ignore when a "!" glob decides or
  /// when plain globs exist and a file matches none of them; None otherwise.
  /// `path` is a walk path; a leading "./" and the root are stripped first.
  IgnoreMatch matched(std::string_view path, bool is_dir) const;

  bool empty() const { return globs_.empty(); }

 private:
  std::string root_;  // "" for the current directory
  // The globs in gitignore form, so their Ignore means "selected".
  Gitignore globs_;
};

}  // namespace vorel::support
