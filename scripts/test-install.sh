#!/usr/bin/env bash
# Tests installing the built tree (BUILD, build/ by default): `cmake --install`
# into a scratch prefix, and the Debian package from `cpack -G DEB` unpacked
# into a scratch root with `dpkg -x`. Each installed executable must print the
# build's version and check the bundled sample exactly as the build's own does;
# the package must be named vorel_<version>_<arch>.deb and depend on the
# package of every shared library the executable links.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
  echo "install test failed: $*" >&2
  status=1
}

# Files are checked in parallel, so their findings come in any order, and the
# summary line's run time differs between runs.
without_time() { sed -E 's#/ [0-9]+ ms#/ - ms#' | sort; }

version=$("$build/vorel" --version)
set +e
expected=$(cd examples && "$build/vorel" check --output-format concise . 2>&1 | without_time)
expected_status=$?
set -e

# same_as_build NAME EXECUTABLE: the installed copy behaves as the built one.
same_as_build() {
  local got got_status
  [ "$("$2" --version)" = "$version" ] || fail "$1: --version differs"
  set +e
  got=$(cd examples && "$2" check --output-format concise . 2>&1 | without_time)
  got_status=$?
  set -e
  [ "$got_status" -eq "$expected_status" ] && [ "$got_status" -eq 1 ] ||
    fail "$1: check exited $got_status"
  [ "$got" = "$expected" ] || fail "$1: check output differs"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
same_as_build "cmake --install" "$work/prefix/bin/vorel"
for doc in README.md docs/editors.md docs/rules.md docs/ci.md; do
  [ -f "$work/prefix/share/doc/vorel/$doc" ] || fail "cmake --install: no share/doc/vorel/$doc"
done

(cd "$build" && cpack -G DEB -B "$work/deb" >/dev/null)
arch=$(dpkg --print-architecture)
deb="$work/deb/vorel_${version#vorel }_$arch.deb"
if [ ! -f "$deb" ]; then
  fail "no $(basename "$deb"): $(ls "$work/deb")"
else
  dpkg -x "$deb" "$work/root"
  same_as_build "dpkg -x" "$work/root/usr/bin/vorel"
  [ -f "$work/root/usr/share/doc/vorel/README.md" ] || fail "package: no README"
  # Every linked library's package is a dependency (dpkg-shlibdeps, not a list).
  depends=$(dpkg-deb -f "$deb" Depends)
  depends_names=$(tr ',|' '\n\n' <<<"$depends" | awk '{print $1}')
  exe="$work/root/usr/bin/vorel"
  while read -r lib; do
    path=$(ldd "$exe" | awk -v l="$lib" '$1 == l {print $3}')
    # Merged /usr: the package may list the library under either path.
    owner=$({ dpkg -S "$path" "/usr${path#/usr}" "${path#/usr}" 2>/dev/null || true; } | head -1 | cut -d: -f1)
    if [ -z "$owner" ]; then
      fail "package: no Debian package owns $lib ($path)"
    elif ! grep -qxF "$owner" <<<"$depends_names"; then
      fail "package: Depends lacks $owner (for $lib): $depends"
    fi
  done < <(readelf -d "$exe" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
fi
exit "$status"
