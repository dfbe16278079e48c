#!/usr/bin/env bash
# Reliability check of `vorel check --fix` over the JDK sources: fixes a copy
# of every file and verifies that
#   (a) a second `--fix` run changes nothing,
#   (b) no file that parsed without a syntax error has one after fixing,
#   (c) every comment of a changed file is still there (line feeds inside
#       block comments read as spaces, since unwrapping a declaration joins
#       its lines),
#   (d) every comment that stood before the first import of a changed file
#       (a licence header, notes on the file) still stands before the first
#       import: organizing the imports keeps it above the block.
# Usage: bench/fix_property.sh [path/to/vorel] [source directory or src.zip]
#   The corpus defaults to the JDK 17 sources at /tmp/jdk17-src, unpacked there
#   from the JDK's src.zip when the directory holds no Java file.
# Works under /tmp/vorel-fix-property; prints counts and exits 1 on a violation.
set -euo pipefail

vorel=$(realpath "${1:-build/vorel}")
source=${2:-/tmp/jdk17-src}
root=/tmp/vorel-fix-property

if [ -f "$source" ]; then
  corpus=$root.zip-src
  rm -rf "$corpus"
  mkdir -p "$corpus"
  unzip -q "$source" -d "$corpus"
else
  corpus=$source
  if [ -z "$(find "$corpus" -name '*.java' -print -quit 2>/dev/null)" ]; then
    mkdir -p "$corpus"
    unzip -q /usr/lib/jvm/java-17-openjdk-amd64/lib/src.zip -d "$corpus"
  fi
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
# Comments that stand before the first import declaration: a line that
# starts with `import` outside comments, strings and text blocks.
header_token = re.compile(token.pattern + rb'|^[ \t]*import\b', re.S | re.M)
def header_comments(path):
    out = collections.Counter()
    for m in header_token.finditer(open(path, 'rb').read()):
        t = m.group(0)
        if t.lstrip().startswith(b'import'):
            return out
        if t.startswith(b'/'):
            out[t.rstrip(b'\r').replace(b'\n', b' ')] += 1
    return collections.Counter()  # no import: nothing can move below one
lost = open(os.path.join(root, 'lost-comments.txt'), 'w')
moved = open(os.path.join(root, 'moved-header-comments.txt'), 'w')
for line in open(os.path.join(root, 'changed.txt')):
    rel = line.rstrip('\n')
    orig, work = os.path.join(root, 'orig', rel), os.path.join(root, 'work', rel)
    missing = comments(orig) - comments(work)
    if missing:
        print(rel, [m[:60] for m in list(missing)[:3]], file=lost)
    below = header_comments(orig) - header_comments(work)
    if below:
        print(rel, [m[:60] for m in list(below)[:3]], file=moved)
PY
python3 lost_comments.py "$root"

echo "files:                         $(wc -l <orig.sha)"
echo "files changed by --fix:        $(wc -l <changed.txt)"
echo "first run:                     $(tail -n 1 fix1.err)"
echo "first run wall time:           $(((end - start) / 1000000)) ms"
echo "second run:                    $(tail -n 1 fix2.err)"
echo "(a) changed again by 2nd run:  $(wc -l <refixed.txt)"
echo "(b) new syntax errors:         $(wc -l <new-syntax.txt)"
echo "(c) files with lost comments:  $(wc -l <lost-comments.txt)"
echo "(d) header comments moved:     $(wc -l <moved-header-comments.txt)"
echo "details: $root/{refixed,new-syntax,lost-comments,moved-header-comments}.txt"
[ ! -s refixed.txt ] && [ ! -s new-syntax.txt ] && [ ! -s lost-comments.txt ] &&
  [ ! -s moved-header-comments.txt ]
