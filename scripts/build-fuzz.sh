#!/usr/bin/env bash
# Builds the libFuzzer target of the fix engine (src/support/fix_fuzz.cc) with
# clang-14 and AddressSanitizer + UndefinedBehaviorSanitizer into build-fuzz/.
#
#   scripts/build-fuzz.sh                 # build only
#   scripts/build-fuzz.sh run [SECONDS]   # build, replay tests/fuzz-regressions/, then fuzz
#
# Fuzzing reads and grows the corpus in build-fuzz/corpus (seeded from
# examples/ and tests/); crashing inputs land in build-fuzz/crashes/. Copy
# each one that you fix to tests/fuzz-regressions/ so that `run` replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-fuzz
sanitizers=address,undefined
cc=${CC_FUZZ:-clang-14}
cxx=${CXX_FUZZ:-clang++-14}

# The library is compiled with coverage instrumentation but without the
# fuzzer's main; only the final link adds libFuzzer itself.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,$sanitizers -fno-omit-frame-pointer" \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,$sanitizers -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  >/dev/null
cmake --build "$build" -j2 --target vorel_core

"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer -fno-sanitize-recover=undefined \
  -fsanitize=fuzzer,$sanitizers \
  -Isrc -I"$build/generated" -Inode_modules/tree-sitter/vendor/tree-sitter/lib/include \
  src/support/fix_fuzz.cc \
  "$build/libvorel_core.a" "$build/libtree_sitter_java.a" "$build/libtree_sitter_runtime.a" \
  $(pkg-config --libs libpcre2-8 libzip icu-uc) -lpthread \
  -o "$build/fix_fuzz"
echo "built $build/fix_fuzz"

if [ "${1:-}" = "run" ]; then
  seconds=${2:-600}
  mkdir -p "$build/corpus" "$build/crashes"
  if compgen -G "tests/fuzz-regressions/*" >/dev/null; then
    "$build/fix_fuzz" tests/fuzz-regressions/*
  fi
  seeds=()
  for d in examples tests/e2e/fixtures; do [ -d "$d" ] && seeds+=("$d"); done
  # -jobs=1 keeps to one core: the machine is shared.
  ASAN_OPTIONS=detect_leaks=1 "$build/fix_fuzz" "$build/corpus" "${seeds[@]}" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/crashes/" -print_final_stats=1
fi
