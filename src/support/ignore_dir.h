// Per-directory ignore state of a walk: a directory's own .ignore, .gitignore
// and .git/info/exclude plus a link to its parent's state, up through the
// directories above the walk root. Built by the walker thread that reads the
// directory; immutable afterwards and shared by the threads that walk below.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/gitignore.h"
#include "support/result.h"

namespace vorel::support {

/// Which ignore-related names a directory holds.
struct IgnoreFiles {
  bool ignore = false;     // ".ignore"
  bool gitignore = false;  // ".gitignore"
  bool git = false;        // ".git" (a repository root)

  /// Records `name` when it is one of the above (for a directory listing).
  void note(std::string_view name);
  /// Looks the names up in `dir` with stat calls.
  static IgnoreFiles probe(const std::string& dir);
};

class IgnoreDir {
 public:
  /// The state of the directories above a walk root (each one's .ignore and,
  /// inside a repository, .gitignore and info/exclude), with `global` as the
  /// user's excludes. Nothing when the root cannot be made absolute.
  static std::shared_ptr<const IgnoreDir> above_root(const std::string& root,
                                                     std::shared_ptr<const Gitignore> global,
                                                     std::vector<support::Error>& errors);

  /// The state inside directory `dir` (a path in walk form), a child of
  /// `parent` (which may be null); reads the ignore files `files` names.
  static std::shared_ptr<const IgnoreDir> enter(std::shared_ptr<const IgnoreDir> parent, std::string dir,
                                                const IgnoreFiles& files,
                                                std::shared_ptr<const Gitignore> global,
                                                std::vector<support::Error>& errors);

  /// Whether the ignore files decide about `path` (walk form), an entry of
  /// this directory. .ignore beats .gitignore beats info/exclude beats the
  /// global excludes; within one kind the deepest directory that matches wins.
  IgnoreMatch matched(std::string_view path, bool is_dir) const;

 private:
  IgnoreDir() = default;
  /// `path` made relative to this directory.
  std::string_view relative(std::string_view path, std::string& scratch) const;

  std::shared_ptr<const IgnoreDir> parent_;
  std::shared_ptr<const Gitignore> global_;
  // A walk path becomes relative to this directory by dropping its first
  // strip_ bytes and putting prepend_ in front (for directories above the
  // root, where prepend_ is the root's absolute path below this one).
  std::size_t strip_ = 0;
  std::string prepend_;
  Gitignore ignore_, gitignore_, exclude_;
  bool has_git_ = false;
  bool in_repository_ = false;  // this directory or one above holds ".git"
};

/// The user's global git excludes file: core.excludesFile from
/// $XDG_CONFIG_HOME/git/config (or ~/.config/git/config) and ~/.gitconfig
/// (the latter wins), else $XDG_CONFIG_HOME/git/ignore, else
/// ~/.config/git/ignore. Empty `xdg_config_home` means unset.
std::string global_excludes_path(const std::string& home, const std::string& xdg_config_home);

/// The value of core.excludesFile in one git config text, if set.
std::optional<std::string> config_excludes_file(std::string_view config_text);

/// The global excludes of this process's user (from HOME and
/// XDG_CONFIG_HOME); empty when there is none.
std::shared_ptr<const Gitignore> load_global_excludes();

}  // namespace vorel::support
