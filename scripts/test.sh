#!/usr/bin/env bash
# Builds vorel and runs every test: the C++ suite, then the server's Node suite
# (tests/lsp), then the editor tests (Neovim and Emacs with Eglot driving the
# server). With --sanitize, builds a separate tree with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs the C++ and Node suites there; with
# --tsan, builds only the server with ThreadSanitizer and runs the Node suite.
# Under a sanitizer, any report written by a server process fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# Layers point down only: cli -> lsp -> support.
./scripts/check-layers.sh

./scripts/deps.sh
build=build
flags=()
case "${1:-}" in
  --sanitize)
    build=build-asan
    flags=(-DVOREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize)
    ;;
  --tsan)
    build=build-tsan
    flags=(-DVOREL_TSAN=ON -DCMAKE_BUILD_TYPE=Sanitize)
    ;;
esac
cmake -S . -B "$build" "${flags[@]}" >/dev/null
if [ "$build" = build-tsan ]; then
  cmake --build "$build" -j "$(nproc)" --target vorel
else
  cmake --build "$build" -j "$(nproc)"
  "$build"/vorel_tests --gtest_brief=1
fi

# The server end to end, through Microsoft's LSP client libraries. Servers
# that the tests kill never reach an exit status, so sanitizer reports go to
# files, checked once the suite has run.
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
(
  export ASAN_OPTIONS="${ASAN_OPTIONS:-} log_path=$reports/asan"
  export UBSAN_OPTIONS="${UBSAN_OPTIONS:-} log_path=$reports/ubsan"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-} log_path=$reports/tsan"
  # A shorter editing soak under the sanitizers, which slow the server down.
  [ "$build" = build ] || export SOAK_EDITS=${SOAK_EDITS:-300}
  cd tests/lsp && VOREL_BINARY="$PWD/../../$build/vorel" node --test
)
if compgen -G "$reports/*" >/dev/null; then
  cat "$reports"/* >&2
  echo "sanitizer reports from the server (above)" >&2
  exit 1
fi

if [ "$build" = build ]; then
  ./scripts/test-editors.sh "$build/vorel"
fi
