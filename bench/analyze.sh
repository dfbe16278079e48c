#!/usr/bin/env bash
# Throughput of `vorel analyze` over the JDK sources against `cat` of the same
# .java files to /dev/null, in one run on a warm page cache. Reports files/s
# for both and the ratio (goal: analyze within 2x of cat).
#   bench/analyze.sh [path/to/vorel]
# The corpus is $VOREL_CORPUS (default /tmp/jdk-src), unpacked from the JDK's
# src.zip when missing; it is never part of the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
vorel=${1:-build/vorel}
corpus=${VOREL_CORPUS:-/tmp/jdk-src}
src_zip=/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip
runs=${RUNS:-5}

if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  unzip -q "$src_zip" -d "$corpus"
fi

list=$(mktemp)
trap 'rm -f "$list"' EXIT
find "$corpus" -name '*.java' -type f -print0 >"$list"
files=$(tr -cd '\0' <"$list" | wc -c)

now_ns() { date +%s%N; }
# Best of $runs wall-clock times, in nanoseconds, of the given command.
best() {
  local best_ns=
  for _ in $(seq "$runs"); do
    local t0 t1
    t0=$(now_ns)
    "$@" >/dev/null 2>&1
    t1=$(now_ns)
    local d=$((t1 - t0))
    if [ -z "$best_ns" ] || [ "$d" -lt "$best_ns" ]; then best_ns=$d; fi
  done
  echo "$best_ns"
}

cat_all() { xargs -0 cat <"$list" >/dev/null; }
analyze() { "$vorel" analyze "$corpus"; }

cat_all  # warm the page cache
cat_ns=$(best cat_all)
analyze_ns=$(best analyze)

names=$("$vorel" analyze "$corpus" 2>/dev/null | grep -c '": "' || true)
awk -v f="$files" -v n="$names" -v c="$cat_ns" -v a="$analyze_ns" 'BEGIN {
  printf "corpus: %d .java files, %d names indexed\n", f, n
  printf "cat:     %8.1f ms  %10.0f files/s\n", c / 1e6, f / (c / 1e9)
  printf "analyze: %8.1f ms  %10.0f files/s\n", a / 1e6, f / (a / 1e9)
  printf "ratio analyze/cat: %.2f (goal <= 2)\n", a / c
}'
