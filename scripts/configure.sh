#!/usr/bin/env bash
# Configures the build tree $1 with the CMake options that follow. A new tree
# gets Ninja, which schedules units across targets: CMake's Makefiles finish
# each target before starting the next, leaving a core idle behind the longest
# unit (a fresh sanitizer tree took half as long again). An existing tree
# keeps the generator it was made with.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
generator=()
if [ ! -f "$build/CMakeCache.txt" ] && command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
cmake -S . -B "$build" "${generator[@]}" "$@" >/dev/null
