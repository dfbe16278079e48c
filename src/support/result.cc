#include "support/result.h"

#include <cstdio>
#include <cstdlib>

namespace vorel::support {

std::string Error::joined() const {
  std::string out = message_;
  for (const auto& cause : causes_) {
    out += ": ";
    out += cause;
  }
  return out;
}

std::string Error::to_report() const {
  std::string out = message_;
  if (!causes_.empty()) {
    out += "\n\nCaused by:";
    for (const auto& cause : causes_) {
      out += "\n    ";
      out += cause;
    }
  }
  return out;
}

void panic(std::string_view what) {
  std::fprintf(stderr, "fatal: %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace vorel::support
