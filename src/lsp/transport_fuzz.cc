// libFuzzer target for the server's input side: any bytes go through the
// frame parser, message decoding and the main loop's handling (sync,
// cancellation, folders, dispatch with jobs run inline), and every request
// must get exactly one answer (tests/support/server_replay.h). Built by
// scripts/build-fuzz-server.sh; not part of the normal build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "support/server_replay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto violation = vorel::test::server_replay_violation(bytes)) {
    std::fprintf(stderr, "server property violated: %s\n", violation->c_str());
    std::abort();
  }
  return 0;
}
