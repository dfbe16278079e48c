#!/usr/bin/env bash
# Runs the editor end-to-end tests: a headless Neovim and a batch Emacs, once
# with Eglot and once with lsp-mode, each driving `vorel server` (the binary
# given, build/vorel by default) on a copy of tests/editors/fixtures/Sample.java.
# Each editor run is bounded by `timeout`; any failing case fails the script.
set -euo pipefail
cd "$(dirname "$0")/.."
binary=$(realpath "${1:-build/vorel}")
./scripts/editor-deps.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

run_editor() {
  local name=$1
  shift
  rm -rf "${work:?}/$name"
  mkdir -p "$work/$name/home"
  cp tests/editors/fixtures/Sample.java "$work/$name/"
  # A private HOME keeps the user's editor configuration and state out.
  if ! HOME="$work/$name/home" XDG_CONFIG_HOME="$work/$name/home" XDG_DATA_HOME="$work/$name/home" \
    XDG_STATE_HOME="$work/$name/home" VOREL_BINARY="$binary" \
    VOREL_TEST_FILE="$work/$name/Sample.java" timeout --kill-after=5 120 "$@" </dev/null; then
    echo "editor test failed: $name" >&2
    status=1
  fi
}

run_editor neovim nvim --headless -u NONE -i NONE -n -c "luafile tests/editors/nvim_test.lua"
run_editor emacs emacs --batch -q -l tests/editors/eglot_test.el
run_editor lsp-mode emacs --batch -q -l tests/editors/lsp_mode_test.el
exit "$status"
