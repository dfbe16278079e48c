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

build=build-fuzz
sanitizers=address,undefined
cc=${CC_FUZZ:-clang-14}
cxx=${CXX_FUZZ:-clang++-14}

# Same split as scripts/build-fuzz.sh: the tree-sitter libraries from CMake
# with coverage instrumentation, our sources and libFuzzer in one command.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,$sanitizers -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,$sanitizers -fno-omit-frame-pointer" \
  >/dev/null
cmake --build "$build" -j2 --target tree_sitter_java tree_sitter_runtime
queries=$(printf '%s;' "$PWD"/queries/*.scm)
cmake -DOUT_DIR="$PWD/$build/generated" "-DSOURCES=${queries%;}" -P cmake/EmbedQueries.cmake

# The server and everything below it (the workspace index uses the walker).
mapfile -t sources < <(ls src/support/*.cc src/lsp/*.cc src/cli/check/*.cc | grep -Ev '_(test|fuzz)\.cc$')
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=undefined \
  -fsanitize=fuzzer,$sanitizers -DVOREL_VERSION='"fuzz"' \
  -Isrc -I"$build/generated" -Inode_modules/tree-sitter/vendor/tree-sitter/lib/include \
  -Igrammar -Itests \
  src/lsp/transport_fuzz.cc tests/support/server_replay.cc "${sources[@]}" \
  "$build/generated/embedded_queries.cc" \
  "$build/libtree_sitter_java.a" "$build/libtree_sitter_runtime.a" \
  $(pkg-config --libs libpcre2-8 icu-uc libzip) -lpthread \
  -o "$build/server_fuzz"
echo "built $build/server_fuzz"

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
DICT
  # -jobs=1 keeps to one core: the machine is shared.
  "$build/server_fuzz" "$build/server-corpus" tests/fuzz-regressions-server \
    -dict="$build/server.dict" -max_total_time="$seconds" -max_len=4096 -timeout=20 \
    -rss_limit_mb=2048 -artifact_prefix="$build/server-crashes/" -print_final_stats=1
fi
