#!/usr/bin/env bash
# Semantics check of `vorel check --fix`: fixes a copy of some JDK packages and
# compiles every changed file twice, before and after, with `javac -g:none`
# (no debug tables, so line numbers do not count). The class files must be
# byte-identical: a fix may change how code looks, never what it means.
#
# Usage: bench/fix_semantics.sh [path/to/vorel] [JDK home] [package dir...]
#   JDK home   defaults to the JDK 25 at /usr/lib/jvm/temurin-25-jdk-amd64; its
#              own lib/src.zip is the corpus, so its javac compiles the sources
#              as part of their module (--patch-module). With a JDK older than
#              22, files whose fix renames a catch parameter to `_` are left out.
#   packages   default: java.base/java/util java.base/java/io java.base/java/net
# Works under /tmp/vorel-fix-semantics; prints counts and exits 1 when a class
# file differs.
set -euo pipefail

vorel=$(realpath "${1:-build/vorel}")
jdk=${2:-/usr/lib/jvm/temurin-25-jdk-amd64}
shift $(($# > 2 ? 2 : $#))
packages=("$@")
((${#packages[@]})) || packages=(java.base/java/util java.base/java/io java.base/java/net)
javac="$jdk/bin/javac"
version=$("$javac" -version 2>&1 | sed -E 's/^javac ([0-9]+).*/\1/')

root=/tmp/vorel-fix-semantics
rm -rf "$root"
mkdir -p "$root/orig" "$root/work"
cd "$root"
for p in "${packages[@]}"; do unzip -q "$jdk/lib/src.zip" "$p/*" -d orig; done
cp -r orig/. work/

(cd work && "$vorel" check --output-format concise --fix . >../fix.out 2>../fix.err || true)
(cd orig && "$vorel" check --output-format concise . 2>/dev/null || true) >orig.findings
tail -n 1 fix.err

# Changed files, relative to their tree.
(cd orig && find . -name '*.java' -type f | sort) | while read -r f; do
  cmp -s "orig/$f" "work/$f" || echo "${f#./}"
done >changed.txt

# Before Java 22 `_` does not compile: leave out files with that fix.
if ((version < 22)); then
  grep '\[swallowed-exception\]' orig.findings | cut -d: -f1 | sed 's|^\./||' | sort -u >underscore.txt
  grep -vxF -f underscore.txt changed.txt >compared.txt || true
else
  cp changed.txt compared.txt
fi

# Compiles one file of a tree as part of its module; prints its class files'
# directory, or nothing when it does not compile there.
compile() {
  local tree=$1 file=$2 out=$3
  local module=${file%%/*}
  mkdir -p "$out"
  "$javac" -g:none -nowarn -implicit:none -XDignore.symbol.file \
    --patch-module "$module=$tree/$module" -d "$out" "$tree/$file" >/dev/null 2>&1
}

same=0 differ=0 skipped=0
: >differ.txt
while read -r f; do
  key=$(echo "$f" | tr '/' '_')
  if ! compile orig "$f" "classes/orig/$key"; then
    skipped=$((skipped + 1))
    continue
  fi
  if compile work "$f" "classes/work/$key" && diff -r -q "classes/orig/$key" "classes/work/$key" >/dev/null; then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    echo "$f" >>differ.txt
  fi
done <compared.txt

echo "javac $version; packages: ${packages[*]}"
echo "files changed by --fix: $(wc -l <changed.txt); compared: $(wc -l <compared.txt)"
echo "identical class files: $same; different: $differ; not compilable alone before the fix: $skipped"
if ((differ > 0)); then
  echo "class files differ for:"
  cat differ.txt
  exit 1
fi
