#!/usr/bin/env bash
# Builds the vorel executable (only it: no tests, no benchmarks) and runs it on
# the bundled sample tree.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
./scripts/configure.sh build
cmake --build build -j "$(nproc)" --target vorel
./build/vorel check examples "$@"
