// One text edit of a fix: the value the fix engine, organize imports and the
// server's code actions pass around. A plain value; safe to copy between
// threads.
#pragma once

#include <cstddef>
#include <string>

namespace vorel::support {

/// Replace bytes [start, end) of the text the edit was computed from.
struct FixEdit {
  std::string text;
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const FixEdit&) const = default;
};

}  // namespace vorel::support
