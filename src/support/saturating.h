// Counting that stops at the largest value instead of wrapping, for counters
// of findings and fixes that a huge run must never turn into small numbers.
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <limits>

namespace vorel::support {

/// a + b, or the largest uint64_t when the sum would not fit.
constexpr uint64_t saturating_add(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

}  // namespace vorel::support
