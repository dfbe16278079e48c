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
#               threads (vorel_concurrency_tests), then the Node suite.
# Under a sanitizer, any report written by a server process fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

# Layers point down only: cli -> lsp -> support.
./scripts/check-layers.sh

./scripts/deps.sh
build=build
flags=()
cxx_tests=(vorel_support_tests vorel_server_tests vorel_cli_tests)
case "${1:-}" in
  "") ;;
  --skip-cxx) cxx_tests=() ;;
  --sanitize)
    build=build-asan
    flags=(-DVOREL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Sanitize)
    ;;
  --tsan)
    build=build-tsan
    flags=(-DVOREL_TSAN=ON -DCMAKE_BUILD_TYPE=Sanitize)
    cxx_tests=(vorel_concurrency_tests)
    ;;
  *)
    echo "usage: $0 [--skip-cxx | --sanitize | --tsan]" >&2
    exit 2
    ;;
esac
cmake -S . -B "$build" "${flags[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorel "${cxx_tests[@]}"
status=0
for t in "${cxx_tests[@]}"; do
  echo "== $t"
  "$build/$t" --gtest_brief=1 || status=1
done
[ "$status" -eq 0 ] || exit "$status"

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
  ./scripts/test-install.sh "$build"
  ./scripts/editor-deps.sh  # also pre-commit, for the hook test in tests/ci
  VOREL_BINARY="$PWD/$build/vorel" node --test tests/ci
  ./scripts/test-editors.sh "$build/vorel"
fi
