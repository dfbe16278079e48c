#!/usr/bin/env bash
# Builds vorel and runs it on the bundled sample tree.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)"
./build/vorel check examples "$@"
