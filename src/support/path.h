// Path strings as the walker and the checks write them: joining, the last
// component, the parent as written, and a file name's stem and extension.
// Pure string functions (no file system access); safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel::support {

/// `dir` + "/" + `name` without doubling a slash; an empty `dir` (the current
/// directory) gives `name` alone.
std::string join_path(std::string_view dir, std::string_view name);

/// The last component: everything after the last "/".
std::string_view file_name(std::string_view path);

/// The parent as written: "a/b" -> "a", "a" -> "", "/a" -> "/"; "" and "/"
/// have none. Trailing slashes are ignored.
std::optional<std::string> parent_path(std::string_view path);

/// A file name split at its last dot. A name without a dot, or whose only
/// dot leads it (".java"), has no extension.
struct StemAndExtension {
  std::string_view stem;
  std::string_view extension;
};
std::optional<StemAndExtension> split_extension(std::string_view name);

}  // namespace vorel::support
