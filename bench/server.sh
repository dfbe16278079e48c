#!/usr/bin/env bash
# Server benchmark (not run by the tests): builds the release server and the
# floor program, picks the files from an unpacked JDK src.zip, and prints one
# table (bench/server.mjs). The corpus is java.base of an unpacked JDK src.zip
# (VOREL_CORPUS, default /tmp/jdk17-src, unpacked from the JDK's src.zip when
# absent).
# BENCH_FILE overrides the big files, separated by ':' (default: two dense
# files, java.desktop's javax/swing/JTable.java, many small methods, and
# java.base's sun/nio/cs/GB18030.java, the largest file; when the corpus lacks
# them, the java.base file whose line count is closest to 10,000 among the
# public API sources, java.base/java).
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${VOREL_CORPUS:-/tmp/jdk17-src}
build=${BENCH_BUILD:-build-bench}  # any Release build tree serves
if [ ! -d "$corpus/java.base" ]; then
  # The first JDK whose src.zip is really there (some are dangling links).
  for zip in /usr/lib/jvm/*/lib/src.zip; do [ -f "$zip" ] && break; done
  mkdir -p "$corpus" && unzip -q -o "$zip" 'java.base/*' 'java.desktop/*' -d "$corpus"
fi
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorel tree_sitter_java >/dev/null
cc -O2 -o "$build/server_floor" bench/server_floor.c -Igrammar \
  -Inode_modules/tree-sitter/vendor/tree-sitter/lib/include \
  "$build/libtree_sitter_java.a" "$build/libtree_sitter_runtime.a"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
find "$corpus/java.base" -name '*.java' -printf '%s %p\n' | sort -rn | awk 'NR <= 100' | cut -d' ' -f2- \
  >"$work/largest"
dense="$corpus/java.desktop/javax/swing/JTable.java:$corpus/java.base/sun/nio/cs/GB18030.java"
if [ -z "${BENCH_FILE:-}" ] && [ -f "${dense%%:*}" ] && [ -f "${dense##*:}" ]; then
  BENCH_FILE=$dense
fi
big=${BENCH_FILE:-$(find "$corpus/java.base/java" -name '*.java' -exec wc -l {} + | grep -v ' total$' |
  awk '{ d = $1 - 10000; if (d < 0) d = -d; print d, $2 }' | sort -n | awk 'NR == 1' | cut -d' ' -f2)}

VOREL_BINARY="$PWD/$build/vorel" BENCH_FLOOR="$PWD/$build/server_floor" BENCH_FILE="$big" \
  BENCH_FILES="$work/largest" node bench/server.mjs
