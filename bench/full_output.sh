#!/usr/bin/env bash
# Cost of the `full` output format on very long lines, as a ratio to
# `concise` over the same file (goal: at most 3). Two files:
#   many.java  one line of about 50 KB holding thousands of findings
#   long.java  one 50 MB line (an embedded base64 string) with one finding
# Usage: bench/full_output.sh [path/to/vorel] [long line size in bytes]
# Prints wall time and peak memory of each run and the full/concise ratios.
set -euo pipefail

vorel=$(realpath "${1:-build/vorel}")
size=${2:-50000000}
dir=$(mktemp -d /tmp/vorel-full-output.XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# Each `long aN = 1l;` is a lowercase-long-literal finding.
{
  printf 'class Many {'
  for i in $(seq 1 2600); do printf ' long a%d = 1l;' "$i"; done
  printf ' }\n'
} >many.java
{
  printf 'class Long { String s = "'
  head -c "$size" /dev/zero | tr '\0' 'A'
  printf '"; long x = 1l; }\n'
} >long.java

# Seconds and peak resident KiB of one run, from GNU time.
measure() {
  /usr/bin/time -f '%e %M' "$vorel" check --output-format "$1" "$2" >/dev/null 2>time.txt || true
  tail -n 1 time.txt
}

for file in many.java long.java; do
  read -r full_s full_kb < <(measure full "$file")
  read -r concise_s concise_kb < <(measure concise "$file")
  ratio=$(awk -v a="$full_s" -v b="$concise_s" 'BEGIN { printf "%.1f", a / (b > 0.01 ? b : 0.01) }')
  echo "$file ($(stat -c %s "$file") bytes): full ${full_s}s ${full_kb} KiB," \
    "concise ${concise_s}s ${concise_kb} KiB, time ratio ${ratio}"
done
