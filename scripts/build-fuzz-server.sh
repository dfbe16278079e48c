#!/usr/bin/env bash
# Builds the libFuzzer target of the server's input side
# (src/lsp/transport_fuzz.cc: framing, decoding, the main loop's handling of
# each message) with clang and AddressSanitizer + UndefinedBehaviorSanitizer
# into build-fuzz/.
#
#   scripts/build-fuzz-server.sh                 # build only
#   scripts/build-fuzz-server.sh run [SECONDS]   # build, replay the kept inputs, then fuzz
#
# Fuzzing reads and grows build-fuzz/server-corpus, seeded with
# tests/fuzz-regressions-server/ (whose inputs the normal test suite replays);
# crashing inputs land in build-fuzz/server-crashes/. Copy each one that you
# fix to tests/fuzz-regressions-server/.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/fuzz-common.sh
prepare_fuzz_build
# The server and everything below it (the workspace index uses the walker).
link_fuzz_target server_fuzz "src/support src/lsp src/cli/check" "libpcre2-8 icu-uc libzip" \
  src/lsp/transport_fuzz.cc tests/support/server_replay.cc

if [ "${1:-}" = "run" ]; then
  seconds=${2:-600}
  mkdir -p "$build/server-corpus" "$build/server-crashes"
  "$build/server_fuzz" tests/fuzz-regressions-server/*
  cat >"$build/server.dict" <<'DICT'
"Content-Length: "
"Content-Type: x\x0d\x0a"
"\x0d\x0a\x0d\x0a"
"{\"jsonrpc\":\"2.0\","
"\"id\":"
"\"method\":"
"\"params\":"
"\"textDocument/didOpen\""
"\"textDocument/didChange\""
"\"textDocument/didClose\""
"\"$/cancelRequest\""
"\"workspace/didChangeWorkspaceFolders\""
"\"contentChanges\""
"\"range\":"
"\"start\":{\"line\":"
"\"character\":"
"\"languageId\":\"java\""
"\"version\":"
"\"uri\":\"file:///w/A.java\""
"\"data\":"
"\xf0\x9f\x98\x80"
"\xc3\xa9"
"[[[[[[[[[[[[[[[["
"]]]]]]]]]]]]]]]]"
"{\"a\":{\"a\":{\"a\":{\"a\":"
"1e400"
"-1e400"
"1e-400"
"18446744073709551616"
"-9223372036854775809"
"4294967296"
"2147483648"
"-0"
"0.5"
"null"
"true"
"[]"
"{}"
"\"textDocument/codeAction\""
"\"codeAction/resolve\""
"\"textDocument/semanticTokens/full\""
"\"textDocument/hover\""
"\"position\":{\"line\":"
"\"context\":{\"diagnostics\":["
"\"textDocument\":{\"uri\":"
"\"error\":{\"code\":"
"\"result\":"
"\\u0000"
"\\ud800"
DICT
  # -jobs=1 keeps to one core: the machine is shared.
  "$build/server_fuzz" "$build/server-corpus" tests/fuzz-regressions-server \
    -dict="$build/server.dict" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -rss_limit_mb=2048 -artifact_prefix="$build/server-crashes/" -print_final_stats=1
fi
