#!/usr/bin/env bash
# Fails when an include points up a layer: cli -> lsp -> support, so nothing
# in src/support/ includes from cli/ or lsp/, and nothing in src/lsp/ from cli/.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
check() {  # check <directory> <forbidden include prefix regex>
  local hits
  if hits=$(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($2)/" "$1"); then
    echo "layering: $1 includes from a layer above it ($2):" >&2
    echo "$hits" >&2
    status=1
  fi
}
check src/support 'cli|lsp'
check src/lsp 'cli'
exit $status
