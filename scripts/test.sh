#!/usr/bin/env bash
# Builds vorel and runs every test: the C++ suite, then the server's Node suite
# (tests/lsp). With --sanitize, builds a separate tree with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs both suites there.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
build=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  build=build-asan
  flags=(-DVOREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"
"$build"/vorel_tests --gtest_brief=1
# The server end to end, through Microsoft's LSP client libraries.
(cd tests/lsp && VOREL_BINARY="$PWD/../../$build/vorel" node --test)
