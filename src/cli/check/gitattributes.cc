#include "cli/check/gitattributes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <unicode/uchar.h>

#include "support/file_io.h"
#include "support/path.h"
#include "support/text.h"

namespace vorel::cli {

namespace {

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::vector<std::string> parse_generated_patterns(std::string_view text) {
  std::vector<std::string> globs;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string_view line = text.substr(pos, nl == std::string_view::npos ? nl : nl - pos);
    pos = nl == std::string_view::npos ? text.size() : nl + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    // Split at the first Unicode white-space character.
    size_t split = std::string_view::npos, rest_start = 0;
    for (size_t i = 0; i < line.size();) {
      size_t start = i;
      auto cp = support::decode_utf8(line, i);
      if (cp && u_hasBinaryProperty(static_cast<UChar32>(*cp), UCHAR_WHITE_SPACE)) {
        split = start;
        rest_start = i;
        break;
      }
    }
    if (split == std::string_view::npos) continue;
    std::string_view rest = line.substr(rest_start);
    if (rest.find("linguist-generated") != std::string_view::npos &&
        rest.find("linguist-generated=false") == std::string_view::npos)
      globs.push_back("!" + std::string(line.substr(0, split)));
  }
  return globs;
}

support::Result<support::Overrides> generated_file_exclusions(std::string_view first_path) {
  std::optional<std::string> dir = std::string(first_path);
  for (; dir; dir = support::parent_path(*dir)) {
    std::string candidate = support::join_path(*dir, ".gitattributes");
    if (!is_regular_file(candidate)) continue;
    auto read = support::read_file(candidate);
    if (!read) return support::fail(std::move(read.error()).context("cannot read " + candidate));
    std::string text = std::move(*read);
    if (!support::is_valid_utf8(text))
      return support::fail(
          support::Error("stream did not contain valid UTF-8").context("cannot read " + candidate));
    support::Overrides overrides;
    std::string root = *dir;
    if (root.starts_with("./")) root.erase(0, 2);
    overrides.root = root.empty() ? "." : root;
    overrides.globs = parse_generated_patterns(text);
    return overrides;
  }
  return support::Overrides{};
}

}  // namespace vorel::cli
