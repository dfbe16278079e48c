// libFuzzer target for the server's input side: any bytes go through the
// frame parser, message decoding and the main loop's handling (sync,
// cancellation, folders, dispatch with jobs run inline), and every request
// must get exactly one answer (tests/support/server_replay.h). Each body, and
// the whole input as one body, must also read as the JSON library reads it
// when every string value takes the fast path. Built by
// scripts/build-fuzz-server.sh; not part of the normal build.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lsp/json_read.h"
#include "lsp/transport.h"
#include "support/server_replay.h"

namespace {

// The library's value, or its error text.
std::string library_reading(std::string_view body, bool fast) {
  try {
    return (fast ? vorel::lsp::read_json(body, 0) : nlohmann::json::parse(body)).dump();
  } catch (const nlohmann::json::exception& e) {
    return std::string("error: ") + e.what();
  }
}

void check_fast_reading(std::string_view body) {
  // Deep values are refused before reading; comparing them would recurse.
  if (vorel::lsp::nests_deeper_than(body, vorel::lsp::kMaxJsonDepth)) return;
  if (library_reading(body, true) != library_reading(body, false)) {
    std::fprintf(stderr, "fast JSON reading differs from the library's\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_fast_reading(bytes);
  for (std::string_view rest = bytes;;) {
    auto frame = vorel::lsp::parse_frame(rest);
    if (frame.status != vorel::lsp::FrameParse::Status::Complete) break;
    check_fast_reading(frame.body);
    rest.remove_prefix(frame.consumed);
  }
  if (auto violation = vorel::test::server_replay_violation(bytes)) {
    std::fprintf(stderr, "server property violated: %s\n", violation->c_str());
    std::abort();
  }
  return 0;
}
