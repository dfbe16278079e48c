#!/usr/bin/env bash
# Check command throughput, in one run on one machine:
#   1. parse-only over the corpus with one parser per logical processor (in-process floor),
#   2. `vorel check --output-format concise` over the same corpus (output to /dev/null),
#   3. Checkstyle with its bundled Google configuration against `vorel check` on one module
#      it can parse (Checkstyle 8.36 rejects Java 17 syntax such as `sealed`),
#   4. peak resident memory of `vorel check` on the whole corpus.
# Needs: hyperfine, checkstyle (Debian packages) and an unpacked JDK src.zip:
#   mkdir -p /tmp/jdk17-src && unzip -q /usr/lib/jvm/openjdk-17/lib/src.zip -d /tmp/jdk17-src
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${VOREL_CORPUS:-/tmp/jdk17-src}
module=${CHECKSTYLE_MODULE:-$corpus/java.desktop}
build=build-bench
cmake -S . -B "$build" -DVOREL_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorel vorel_bench >/dev/null
vorel="$build/vorel"

echo "== parse only ($(nproc) threads)"
VOREL_CORPUS="$corpus" "$build/vorel_bench" --benchmark_filter='ParseCorpus'
echo "== vorel check over $corpus"
hyperfine -N -i --warmup 1 --runs 5 "$vorel check --output-format concise $corpus"
echo "== peak memory"
# vorel exits 1 when it finds problems; only the figures matter here.
{ /usr/bin/time -v "$vorel" check --output-format concise "$corpus" 2>&1 >/dev/null || true; } |
  grep -E 'Maximum resident|Elapsed'
echo "== Checkstyle vs vorel check over $module"
hyperfine -N -i --warmup 1 --runs 3 \
  "checkstyle -c /google_checks.xml $module" \
  "$vorel check --output-format concise $module"
