#!/usr/bin/env bash
# Builds vorel and runs every test: the C++ suite (three binaries: support,
# server, command line end to end), then the server's Node suite (tests/lsp),
# then the install and Debian package tests, the CI integration tests
# (tests/ci) and the editor tests (Neovim, Emacs with Eglot and with lsp-mode,
# driving the server).
#
# CI runs three passes, each building only what it runs:
#   --skip-cxx  builds only `vorel`; the Node, package and editor tests
#               (the C++ tests run in the next pass);
#   --sanitize  a separate tree with AddressSanitizer and UndefinedBehavior-
#               Sanitizer: every C++ test and the Node suite;
#   --tsan      a ThreadSanitizer tree: `vorel` and the tests that start
#               threads (vorel_concurrency_tests), then the Node suite but
#               for its deep and huge documents, whose work is single-threaded
#               and covered by the other passes.
# --build-only after the pass builds what it would run and stops.
# Under a sanitizer, any report written by a server process fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
flags=()
cxx_tests=(vorel_support_tests vorel_server_tests vorel_cli_tests)
node_files=()
case "${1:-}" in
  "" | --build-only) ;;
  --skip-cxx) cxx_tests=() ;;
  --sanitize)
    build=build-asan
    flags=(-DVOREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize)
    ;;
  --tsan)
    build=build-tsan
    flags=(-DVOREL_TSAN=ON -DCMAKE_BUILD_TYPE=Sanitize)
    cxx_tests=(vorel_concurrency_tests)
    for f in tests/lsp/*.test.mjs; do
      [ "$f" = tests/lsp/hostile_documents.test.mjs ] || node_files+=("${f#tests/lsp/}")
    done
    ;;
  *)
    echo "usage: $0 [--skip-cxx | --sanitize | --tsan] [--build-only]" >&2
    exit 2
    ;;
esac
build_only=0
[[ " $* " == *" --build-only "* ]] && build_only=1

# Prints how long each step took, for CI's log.
timed() {
  local start=$SECONDS
  "$@"
  echo "test: $* took $((SECONDS - start)) s" >&2
}

# Layers point down only: cli -> lsp -> support.
./scripts/check-layers.sh

./scripts/deps.sh
./scripts/configure.sh "$build" "${flags[@]}"
timed cmake --build "$build" -j "$(nproc)" --target vorel "${cxx_tests[@]}"
[ "$build_only" -eq 0 ] || exit 0

# Each test binary runs as one shard per core, side by side: the end-to-end
# tests mostly wait for the processes they start. A failing shard's output is
# printed whole.
run_sharded() {
  local binary=$1 shards
  shards=$(nproc)
  local logs pids=() status=0
  logs=$(mktemp -d)
  for ((i = 0; i < shards; i++)); do
    GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i "$binary" --gtest_brief=1 >"$logs/$i" 2>&1 &
    pids+=($!)
  done
  for ((i = 0; i < shards; i++)); do
    if wait "${pids[$i]}"; then
      tail -n 1 "$logs/$i"
    else
      cat "$logs/$i"
      status=1
    fi
  done
  rm -rf "$logs"
  return "$status"
}
status=0
for t in "${cxx_tests[@]}"; do
  echo "== $t"
  timed run_sharded "$build/$t" || status=1
done
[ "$status" -eq 0 ] || exit "$status"

# The server end to end, through Microsoft's LSP client libraries. Servers
# that the tests kill never reach an exit status, so sanitizer reports go to
# files, checked once the suite has run.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
node_suite() (
  export ASAN_OPTIONS="${ASAN_OPTIONS:-} log_path=$reports/asan"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-} log_path=$reports/ubsan"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-} log_path=$reports/tsan"
  # Shorter sessions and smaller files under the sanitizers, which slow the
  # server down several times.
  if [ "$build" != build ]; then
    export SOAK_EDITS=${SOAK_EDITS:-300} LARGE_METHODS=${LARGE_METHODS:-5000}
  fi
  cd tests/lsp && VOREL_BINARY="$PWD/../../$build/vorel" node --test "${node_files[@]}"
)
timed node_suite
if compgen -G "$reports/*" >/dev/null; then
  cat "$reports"/* >&2
  echo "sanitizer reports from the server (above)" >&2
  exit 1
fi

if [ "$build" = build ]; then
  timed ./scripts/test-install.sh "$build"
  ./scripts/editor-deps.sh  # also pre-commit, for the hook test in tests/ci
  VOREL_BINARY="$PWD/$build/vorel" timed node --test tests/ci
  timed ./scripts/test-editors.sh "$build/vorel"
fi
