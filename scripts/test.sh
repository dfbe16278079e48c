#!/usr/bin/env bash
# Builds vorel and runs every test. With --sanitize, builds a separate tree
# with AddressSanitizer and UndefinedBehaviorSanitizer and runs the tests there.
set -euo pipefail
cd "$(dirname "$0")/.."

# Layers point down only: cli -> lsp -> support.
./scripts/check-layers.sh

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
