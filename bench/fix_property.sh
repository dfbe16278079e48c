#!/usr/bin/env bash
# Reliability check of `vorel check --fix` over the JDK sources: fixes a copy
# of every file and verifies that
#   (a) a second `--fix` run changes nothing,
#   (b) no file that parsed without a syntax error has one after fixing,
#   (c) every comment of a changed file is still there (line feeds inside
#       block comments read as spaces, since unwrapping a declaration joins
#       its lines).
# Usage: bench/fix_property.sh [path/to/vorel] [path/to/src.zip]
# Works under /tmp/vorel-fix-property; prints counts and exits 1 on a violation.
set -euo pipefail

vorel=$(realpath "${1:-build/vorel}")
zip=${2:-/usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip}
root=/tmp/vorel-fix-property
corpus=/tmp/jdk-src

if [ ! -d "$corpus" ]; then
  mkdir -p "$corpus"
  unzip -q "$zip" -d "$corpus"
fi
rm -rf "$root"
mkdir -p "$root"
cp -r "$corpus" "$root/orig"
cp -r "$corpus" "$root/work"
cd "$root"

# Files with syntax findings, one path each, relative to their tree.
syntax_files() {
  (cd "$1" && "$vorel" check --output-format concise . 2>/dev/null || true) |
    { grep -E '^[^:]+:[0-9]+:[0-9]+: error\[syntax-(error|missing)\]' || true; } | cut -d: -f1 | sort -u
}
hashes() { (cd "$1" && find . -name '*.java' -type f -print0 | sort -z | xargs -0 sha1sum); }
fix() { (cd "$1" && "$vorel" check --output-format concise --fix . >/dev/null 2>"../$2" || true); }
# Paths whose hash differs between two hash lists.
changed_files() { { diff "$1" "$2" || true; } | sed -n 's/^> [0-9a-f]*  //p'; }

syntax_files orig >orig-syntax.txt
hashes orig >orig.sha
start=$(date +%s%N)
fix work fix1.err
end=$(date +%s%N)
hashes work >work1.sha
fix work fix2.err
hashes work >work2.sha
syntax_files work >work-syntax.txt

changed_files orig.sha work1.sha >changed.txt
changed_files work1.sha work2.sha >refixed.txt
comm -13 orig-syntax.txt work-syntax.txt >new-syntax.txt

cat >lost_comments.py <<'PY'
import collections, os, re, sys
root = sys.argv[1]
# Strings, characters and text blocks are matched only so that comment-like
# text inside them is skipped.
token = re.compile(
    rb'"""(?:\\.|(?!""").)*?"""|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|//[^\n]*|/\*.*?\*/',
    re.S)
def comments(path):
    out = collections.Counter()
    for m in token.finditer(open(path, 'rb').read()):
        t = m.group(0)
        if t.startswith(b'/'):
            out[t.rstrip(b'\r').replace(b'\n', b' ')] += 1
    return out
for line in open(os.path.join(root, 'changed.txt')):
    rel = line.rstrip('\n')
    missing = comments(os.path.join(root, 'orig', rel)) - comments(os.path.join(root, 'work', rel))
    if missing:
        print(rel, [m[:60] for m in list(missing)[:3]])
PY
python3 lost_comments.py "$root" >lost-comments.txt

echo "files:                         $(wc -l <orig.sha)"
echo "files changed by --fix:        $(wc -l <changed.txt)"
echo "first run:                     $(tail -n 1 fix1.err)"
echo "first run wall time:           $(((end - start) / 1000000)) ms"
echo "second run:                    $(tail -n 1 fix2.err)"
echo "(a) changed again by 2nd run:  $(wc -l <refixed.txt)"
echo "(b) new syntax errors:         $(wc -l <new-syntax.txt)"
echo "(c) files with lost comments:  $(wc -l <lost-comments.txt)"
echo "details: $root/{refixed,new-syntax,lost-comments}.txt"
[ ! -s refixed.txt ] && [ ! -s new-syntax.txt ] && [ ! -s lost-comments.txt ]
