// A parallel directory walker with ignore-file semantics (hidden entries,
// .ignore, .gitignore inside git repositories, .git/info/exclude, the global
// git excludes file, parent-directory ignore files), a file-type glob and
// override globs. One thread per logical processor sharing one queue of
// directories; the factory runs on the calling thread, and each walker thread
// owns one Visitor and destroys it on that thread when the walk ends.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/result.h"

namespace vorel::support {

enum class WalkState { Continue, Skip, Quit };

struct WalkEntry {
  std::string path;       // as produced from the root (root + "/" + names)
  bool is_dir = false;
  bool is_stdin = false;  // the root "-"
  std::size_t depth = 0;  // 0 for a root
};

/// Override globs in gitignore syntax, matched relative to `root`. A glob
/// starting with "!" excludes what it matches; when any plain glob is
/// present, files that match no plain glob are excluded too.
struct Overrides {
  std::string root = ".";
  std::vector<std::string> globs;
};

struct WalkOptions {
  std::vector<std::string> roots;
  /// File-name globs a file found inside a directory must match ("*.java").
  std::vector<std::string> types;
  Overrides overrides;
  std::size_t threads = 0;  // 0: one per logical processor
};

class Visitor {
 public:
  virtual ~Visitor() = default;
  /// A file or directory; Skip on a directory prevents descending into it.
  virtual WalkState visit(const WalkEntry& entry) = 0;
  /// An error for one entry (unreadable directory, missing root, ...).
  virtual WalkState error(const support::Error& error) = 0;
};

using VisitorFactory = std::function<std::unique_ptr<Visitor>()>;

/// Walks every root. Entries inside directories are filtered: hidden names
/// (leading ".") are skipped, then overrides decide, then ignore files, then
/// `types` (files only). Symbolic links, fifos, sockets and devices inside
/// directories are never reported. A root is reported whatever its name (a
/// symbolic link given as a root is followed); "-" is standard input. Files
/// are visited by the thread that read their directory; directories are
/// visited before they are read, so Skip keeps the walk out of them.
/// Fails only when the globs cannot be compiled.
support::Result<> walk_parallel(const WalkOptions& options, const VisitorFactory& factory);

}  // namespace vorel::support
