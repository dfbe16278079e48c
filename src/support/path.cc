/*
 * String-only path helpers: joining a directory and a name, and taking the last component, the
 * parent, or a file name's stem and extension.
 */
#include "support/path.h"

namespace vorel::support {

std::string join_path(std::string_view dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out.append(dir);
  // An empty dir adds no slash, so joining "" and "a" stays relative.
  if (!out.empty() && out.back() != '/') out += '/';
  out.append(name);
  return out;
}

std::string_view file_name(std::string_view path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> parent_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path.empty() || path == "/") return std::nullopt;
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return std::string();
  // "/a" has its only slash at 0, so its parent is the root "/".
  if (slash == 0) return std::string("/");
  return std::string(path.substr(0, slash));
}

std::optional<StemAndExtension> split_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  // A leading dot marks no extension, while "Foo." still yields an empty extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return StemAndExtension{name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace vorel::support
