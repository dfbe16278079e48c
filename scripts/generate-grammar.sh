#!/usr/bin/env bash
# Regenerates grammar/src/parser.c, grammar/src/node-types.json and the
# header parser.c includes (grammar/src/tree_sitter/parser.h) from
# grammar/grammar.js. Maintainers run it after editing the grammar; the build
# and CI only compile the committed parser.c.
#
# It needs no network but Debian's archive and the npm registry. tree-sitter's
# parser generator is built from Debian packages alone:
#   - Rust: rustc-web and cargo-web (bookworm-security);
#   - the generator: the `generate` module of Debian's source package
#     tree-sitter 0.20.7 (bookworm), fetched with `apt-get source` through a
#     private apt configuration that adds the matching deb-src line (the
#     machine's own apt sources stay untouched);
#   - its crates: bookworm's librust-*-dev packages, used as a local cargo
#     source with the network off.
# This generator writes ABI 14 parsers, as the published tree-sitter-java
# parser is. Its Unicode tables (Unicode 14) do not matter: grammar.js spells
# the identifier characters out (grammar/unicode/identifier-ranges.js).
#
# Usage: scripts/generate-grammar.sh [--check]
#   --check  regenerate into a scratch folder and fail unless the result equals
#            the committed files byte for byte.
# Environment:
#   VOREL_GRAMMAR_WORK  scratch folder for the generator's source and build
#                       [${XDG_CACHE_HOME:-$HOME/.cache}/vorel-grammar]
#   DEBIAN_MIRROR       archive for the source package [the one apt uses for bookworm]
#   SKIP_APT=1          do not install packages (they are already there)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

check=0
case "${1:-}" in
  --check) check=1 ;;
  "") ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

TS_SOURCE_VERSION=0.20.7-1
work=${VOREL_GRAMMAR_WORK:-${XDG_CACHE_HOME:-$HOME/.cache}/vorel-grammar}
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
mkdir -p "$work"
# Debian's cargo and rustc, never a rustup toolchain that may be on PATH.
export PATH="/usr/bin:$PATH"
step() { printf '== %s\n' "$*" >&2; }
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

crates=(librust-anyhow-dev librust-lazy-static-dev librust-regex-dev librust-regex+default-dev
  librust-regex-syntax-dev librust-regex-syntax+unicode-dev librust-semver-dev librust-serde-dev
  librust-serde-derive-dev librust-serde-json-dev librust-serde-json+preserve-order-dev
  librust-indexmap-dev librust-rustc-hash-dev librust-smallbitvec-dev librust-log-dev)

install_packages() {
  [ "${SKIP_APT:-0}" = 1 ] && return
  local missing=() p
  for p in rustc-web cargo-web nodejs xz-utils "${crates[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  step "installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  # --no-upgrade: leave the packages the machine already has at their versions.
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-upgrade "${missing[@]}"
}

# The generator's source, from Debian's source package.
fetch_source() {
  local dir="$work/source"
  if compgen -G "$dir/tree-sitter-*/cli/src/generate" >/dev/null; then return; fi
  local mirror=${DEBIAN_MIRROR:-}
  if [ -z "$mirror" ]; then
    mirror=$(apt-get indextargets --format '$(REPO_URI) $(CODENAME)' 'Identifier: Packages' |
      awk '$2 == "bookworm" { sub("/$", "", $1); print $1; exit }')
  fi
  [ -n "$mirror" ] || { echo "no bookworm archive in apt's sources: set DEBIAN_MIRROR" >&2; exit 1; }
  step "fetching Debian source package tree-sitter $TS_SOURCE_VERSION from $mirror"
  local apt="$work/apt"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$dir"
  : >"$apt/status"
  echo "deb-src [signed-by=$keyring] $mirror bookworm main" >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
    -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "Dir::State::status=$apt/status")
  apt-get "${opts[@]}" update -qq
  (cd "$dir" && apt-get "${opts[@]}" source --download-only "tree-sitter=$TS_SOURCE_VERSION" 2>&1 |
    grep -v 'Download is performed unsandboxed' || true)
  # The upstream tarball holds the generator; the Debian patches only touch packaging.
  tar -xf "$(ls "$dir"/tree-sitter_*.orig.tar.* | head -1)" -C "$dir"
}

# A small binary crate around the CLI's `generate` module.
build_generator() {
  local src crate="$work/generator"
  src=$(ls -d "$work"/source/tree-sitter-*/ | head -1)
  src=${src%/}
  if [ -x "$crate/target/release/vorel-ts-generate" ]; then return; fi
  step "building the generator (tree-sitter $TS_SOURCE_VERSION, offline)"
  rm -rf "$crate"
  mkdir -p "$crate/src" "$crate/.cargo"
  cp -r "$src/cli/src/generate" "$crate/src/generate"
  cat >"$crate/Cargo.toml" <<EOF
[package]
name = "vorel-ts-generate"
version = "${TS_SOURCE_VERSION%-*}"
edition = "2018"
license = "MIT"

[dependencies]
anyhow = "1.0"
indexmap = "1"
lazy_static = "1.2.0"
log = { version = "0.4.6", features = ["std"] }
regex = "1"
regex-syntax = "0.6.4"
rustc-hash = "1"
semver = "1.0"
serde = { version = "1.0.130", features = ["derive"] }
serde_json = { version = "1.0", features = ["preserve_order"] }
smallbitvec = "2.5.1"
tree-sitter = { path = "$src/lib" }

[workspace]
EOF
  # The generate module reads the binding version the CLI's build sets.
  cat >"$crate/build.rs" <<'EOF'
fn main() {
    println!("cargo:rustc-env=RUST_BINDING_VERSION={}", env!("CARGO_PKG_VERSION"));
}
EOF
  cat >"$crate/src/main.rs" <<'EOF'
// vorel-ts-generate GRAMMAR_JS OUT_DIR: writes OUT_DIR/src/{grammar.json,
// parser.c,node-types.json,tree_sitter/parser.h} for the ABI this runtime
// version was released with (14).
mod generate;

fn main() {
    let args: Vec<String> = std::env::args().collect();
    if args.len() != 3 {
        eprintln!("usage: {} GRAMMAR_JS OUT_DIR", args[0]);
        std::process::exit(2);
    }
    let out = std::path::PathBuf::from(&args[2]);
    if let Err(e) = generate::generate_parser_in_directory(
        &out, Some(&args[1]), tree_sitter::LANGUAGE_VERSION, false, None) {
        eprintln!("error: {:#}", e);
        std::process::exit(1);
    }
}
EOF
  cat >"$crate/.cargo/config.toml" <<'EOF'
[source.crates-io]
replace-with = "debian"

[source.debian]
directory = "/usr/share/cargo/registry"

[net]
offline = true
EOF
  local t0=$SECONDS
  (cd "$crate" && cargo build --release --offline --quiet)
  step "generator built in $((SECONDS - t0)) s"
}

# grammar.js extends the published grammar from node_modules.
[ -f node_modules/tree-sitter-java/grammar.js ] || ./scripts/deps.sh
install_packages
fetch_source
build_generator

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
step "generating from grammar/grammar.js"
t0=$(date +%s%N)
"$work/generator/target/release/vorel-ts-generate" "$repo/grammar/grammar.js" "$out"
step "generated in $((($(date +%s%N) - t0) / 1000000)) ms"

if [ "$check" = 1 ]; then
  status=0
  for f in parser.c node-types.json tree_sitter/parser.h; do
    if cmp -s "$out/src/$f" "grammar/src/$f"; then
      echo "grammar/src/$f: identical"
    else
      echo "grammar/src/$f: DIFFERS from the generator's output" >&2
      status=1
    fi
  done
  exit $status
fi
mkdir -p grammar/src/tree_sitter
cp "$out/src/parser.c" "$out/src/node-types.json" grammar/src/
# The header parser.c was generated for: its ABI 14 layout differs from the
# headers of newer tree-sitter releases.
cp "$out/src/tree_sitter/parser.h" grammar/src/tree_sitter/
echo "wrote grammar/src/parser.c, node-types.json and tree_sitter/parser.h"
