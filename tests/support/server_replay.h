// Runs raw client bytes through the server as the fuzzer sees it: framing,
// message decoding, then the main loop's handling of each message on one
// thread, with queued jobs run inline. Shared by the server fuzz target and
// the replay of its kept inputs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel::test {

/// The broken property, if any: every request must get exactly one answer
/// and every outgoing message must frame.
std::optional<std::string> server_replay_violation(std::string_view bytes);

}  // namespace vorel::test
