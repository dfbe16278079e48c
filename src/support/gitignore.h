// The patterns of one ignore file (.gitignore, .ignore, info/exclude, the
// global excludes file, override globs) with git's matching rules. Built once
// by the walker when it reads the file; immutable afterwards and safe to share
// between threads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace vorel::support {

/// What the last matching pattern of an ignore file says about a path.
enum class IgnoreMatch { None, Ignore, Whitelist };

class Gitignore {
 public:
  /// The outcome plus the 1-based line of the deciding pattern (0 for None).
  struct Hit {
    IgnoreMatch match = IgnoreMatch::None;
    std::size_t line = 0;
  };

  Gitignore() = default;
  /// All lines of an ignore file's text (a UTF-8 byte-order mark is skipped).
  explicit Gitignore(std::string_view text);

  /// Adds one line (comments, blanks and trailing spaces handled as in git).
  void add_line(std::string_view line, std::size_t line_number);

  /// `path` is relative to the ignore file's directory, without a leading
  /// "/" or "./"; the last matching pattern decides.
  Hit matched(std::string_view path, bool is_dir) const;

  bool empty() const { return patterns_.empty(); }
  std::size_t size() const { return patterns_.size(); }
  /// How many patterns start with "!".
  std::size_t whitelist_count() const { return whitelists_; }

 private:
  enum class Kind { Literal, Suffix, Wild };
  struct Pattern {
    std::string glob;         // without "!", the leading "/" and the trailing "/"
    std::size_t literal_len;  // bytes before the first wildcard character
    Kind kind;
    bool negated;
    bool dir_only;
    bool basename;  // no slash: matched against the last path component
    std::size_t line;
  };
  bool pattern_matches(const Pattern& p, std::string_view path, std::string_view name) const;

  std::vector<Pattern> patterns_;
  std::size_t whitelists_ = 0;
};

/// git's wildmatch: `*` and `?` stop at "/" when `pathname` is set; a `**`
/// between slashes (or at either end) crosses them.
bool wildmatch(std::string_view pattern, std::string_view text, bool pathname);

/// Rejects globs that git silently never matches but a user typing an
/// override wants to hear about: an unclosed character class, a malformed
/// `[:class:]` or a dangling escape.
support::Result<> validate_glob(std::string_view glob);

}  // namespace vorel::support
