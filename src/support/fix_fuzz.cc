// libFuzzer target for the fix engine: any bytes go through parse, the
// diagnostic engine and the fix loop, then the "Fix all" path, and must keep
// the fix properties (tests/support/fix_properties.h). Built by
// scripts/build-fuzz.sh; not part of the normal build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/fix_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // Parsing damaged text is the slow part, so each input takes one of the two
  // snippet settings; the corpus covers both.
  if (auto violation = vorel::test::fix_property_violation(text, size % 2 == 1)) {
    std::fprintf(stderr, "fix property violated: %s\n", violation->c_str());
    std::abort();
  }
  return 0;
}
