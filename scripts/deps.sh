#!/usr/bin/env bash
# Installs everything the build needs on a fresh Debian machine: the system
# libraries through apt (only when one is missing) and the pinned tree-sitter
# runtime and Java grammar sources and the LSP test client from the npm registry.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make ninja-build pkg-config ccache lld git zip dpkg-dev file
  libcli11-dev nlohmann-json3-dev libpcre2-dev libicu-dev libzip-dev libexpected-dev
  libgtest-dev libgmock-dev libbenchmark-dev librust-blake3-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js may come from another source than Debian; only install it when absent.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

# The pinned tree-sitter sources (top level) and the LSP client libraries of
# the end-to-end server tests (tests/lsp), each installed once per lock file.
for dir in . tests/lsp; do
  if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
    ! cmp -s "$dir/package-lock.json" "$dir/node_modules/.vorel-lock"; then
    (cd "$dir" && npm ci --ignore-scripts --no-audit --no-fund)
    cp "$dir/package-lock.json" "$dir/node_modules/.vorel-lock"
  fi
done
