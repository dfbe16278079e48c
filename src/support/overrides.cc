/*
 * Compiles override globs into a gitignore-form matcher and classifies walk paths against it.
 * compile normalizes the root and checks each glob; matched strips that root from a path, then
 * inverts the gitignore verdict, where a matching plain glob reads as Ignore.
 */
#include "support/overrides.h"

namespace vorel::support {

namespace {

std::string_view strip_dot_slash(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  return path;
}

}  // namespace

support::Result<OverrideMatcher> OverrideMatcher::compile(const Overrides& overrides) {
  OverrideMatcher matcher;
  std::string_view root = strip_dot_slash(overrides.root);
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (root != ".") matcher.root_ = std::string(root);
  std::size_t line = 0;
  for (const std::string& glob : overrides.globs) {
    std::string_view body = glob;
    if (body.starts_with("!")) body.remove_prefix(1);
    if (auto valid = validate_glob(body); !valid) return support::fail(std::move(valid.error()));
    // The glob keeps its "!" so the gitignore form treats it as negated; lines are numbered from
    // 1.
    matcher.globs_.add_line(glob, ++line);
  }
  return matcher;
}

IgnoreMatch OverrideMatcher::matched(std::string_view path, bool is_dir) const {
  if (globs_.empty()) return IgnoreMatch::None;
  path = strip_dot_slash(path);
  // A bare file name is never stripped, even when it starts like the root.
  if (!root_.empty() && path.find('/') != std::string_view::npos && path.starts_with(root_)) {
    std::string_view rest = path.substr(root_.size());
    // Root "src" strips "src/x/A.java" to "x/A.java" but leaves "srcx/A.java" whole, because its
    // rest does not start at a separator.
    if (rest.starts_with('/') || root_.back() == '/') {
      while (rest.starts_with('/')) rest.remove_prefix(1);
      path = rest;
    }
  }
  switch (globs_.matched(path, is_dir).match) {
    case IgnoreMatch::Ignore:
      return IgnoreMatch::Whitelist;
    case IgnoreMatch::Whitelist:
      return IgnoreMatch::Ignore;
    case IgnoreMatch::None:
      break;
  }
  bool has_selections = globs_.size() > globs_.whitelist_count();
  // Files that no plain glob matched are excluded; directories stay undecided so the walk still
  // enters them.
  return has_selections && !is_dir ? IgnoreMatch::Ignore : IgnoreMatch::None;
}

}  // namespace vorel::support
