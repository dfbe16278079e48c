#!/usr/bin/env bash
# Builds the libFuzzer target of the fix engine (src/support/fix_fuzz.cc) with
# clang-14 and AddressSanitizer + UndefinedBehaviorSanitizer into build-fuzz/.
#
#   scripts/build-fuzz.sh                 # build only
#   scripts/build-fuzz.sh run [SECONDS]   # build, replay tests/fuzz-regressions/, then fuzz
#
# Fuzzing reads and grows the corpus in build-fuzz/corpus (seeded with one
# text per fix kind and the regression inputs); crashing inputs land in
# build-fuzz/crashes/. Copy each one that you fix to tests/fuzz-regressions/
# so that `run` replays it first.
set -euo pipefail
cd "$(dirname "$0")/.."

. scripts/fuzz-common.sh
# The fix engine needs only src/support, the embedded queries and the
# tree-sitter libraries.
prepare_fuzz_build
link_fuzz_target fix_fuzz src/support "libpcre2-8 icu-uc" \
  src/support/fix_fuzz.cc tests/support/fix_properties.cc

if [ "${1:-}" = "run" ]; then
  seconds=${2:-600}
  mkdir -p "$build/corpus" "$build/crashes" "$build/seeds"
  regressions=()
  if compgen -G "tests/fuzz-regressions/*" >/dev/null; then
    "$build/fix_fuzz" tests/fuzz-regressions/*
    regressions=(tests/fuzz-regressions)
  fi
  # Seeds: one text per fix kind, plus the regression inputs.
  printf 'import c.C;\nimport b.B; // t\n// x\n// y\nimport static a.A.f;\n' >"$build/seeds/imports"
  printf 'package a\n  .b;\nimport a. // x\n  b.C;\nimport d\n  .E;\n' >"$build/seeds/wrapped"
  printf 'class A { String s = "\\010\\u0009\t\xc2\xa0"; char c = \x27\f\x27; long x = 1_0l;\n  void f() { try {} catch (E e) {} } }\n' >"$build/seeds/literals"
  printf 'class A { String t = """\n  a\tb\r\n  """; }\n' >"$build/seeds/textblock"
  # Tokens the fixable rules look for.
  cat >"$build/java.dict" <<'DICT'
"import "
"import static "
"package "
".*;"
"// "
"/* */"
"\x0a"
"\x0d\x0a"
"\x09"
"\xc2\xa0"
"\xe3\x80\x80"
"\\010"
"\\u0008"
"\\134"
"10l"
"catch (Exception e) {}"
"try {} "
"class A {"
"\"\"\"\x0a"
DICT
  # -jobs=1 keeps to one core: the machine is shared. Damaged Java is slow
  # to parse under the sanitizers, so inputs stay short.
  "$build/fix_fuzz" "$build/corpus" "$build/seeds" "${regressions[@]}" \
    -dict="$build/java.dict" -max_total_time="$seconds" -max_len=1024 -timeout=20 \
    -rss_limit_mb=2048 -artifact_prefix="$build/crashes/" -print_final_stats=1
fi
