#include "support/name_key.h"

namespace vorel::support {

namespace {

bool is_java_blank(char c) {
  return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n';
}

// Whether the key differs from the text: most names hold neither white space
// nor a comment, and compare without a copy.
bool needs_key(std::string_view name) {
  for (char c : name)
    if (is_java_blank(c) || c == '/') return true;
  return false;
}

}  // namespace

std::string name_key(std::string_view name) {
  std::string key;
  key.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    char c = name[i];
    if (is_java_blank(c)) {
      ++i;
    } else if (name.substr(i, 2) == "//") {
      // The grammar ends a line comment at a line feed only.
      std::size_t lf = name.find('\n', i);
      i = lf == std::string_view::npos ? name.size() : lf;
    } else if (name.substr(i, 2) == "/*") {
      std::size_t close = name.find("*/", i + 2);
      i = close == std::string_view::npos ? name.size() : close + 2;
    } else {
      key += c;
      ++i;
    }
  }
  return key;
}

bool name_key_less(std::string_view a, std::string_view b) {
  // string_view compares through char_traits<char>, which orders bytes as
  // unsigned char.
  if (!needs_key(a) && !needs_key(b)) return a < b;
  return name_key(a) < name_key(b);
}

}  // namespace vorel::support
