// The CI integrations of docs/ci.md: the GitHub Actions problem matcher
// (docs/vorel-problem-matcher.json) against real `concise` output, and the
// pre-commit hook (.pre-commit-hooks.yaml) against a scratch git repository.
//   VOREL_BINARY=build/vorel node --test tests/ci
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const binary = path.resolve(process.env.VOREL_BINARY ?? path.join(root, 'build/vorel'));

function run(argv, options = {}) {
  const r = spawnSync(argv[0], argv.slice(1), { encoding: 'utf8', ...options });
  if (r.error) throw r.error;
  return r;
}

const matchers = JSON.parse(
  fs.readFileSync(path.join(root, 'docs/vorel-problem-matcher.json'), 'utf8'),
).problemMatcher;
const annotationSeverity = { error: 'error', warn: 'warning', info: 'notice', hint: 'notice' };

/** What the runner makes of one line: the annotations of every matcher that matches it. */
function annotate(line) {
  const found = [];
  for (const m of matchers) {
    const [p] = m.pattern;
    const g = new RegExp(p.regexp).exec(line);
    if (g) {
      found.push({ severity: m.severity, file: g[p.file], line: Number(g[p.line]),
        column: Number(g[p.column]), code: g[p.code], message: g[p.message] });
    }
  }
  return found;
}

test('the problem matcher turns each concise finding into one annotation of its severity', () => {
  const r = run([binary, 'check', '--output-format', 'concise', 'rules'],
    { cwd: path.join(root, 'tests/e2e/fixtures') });
  assert.equal(r.status, 1, r.stderr);
  const lines = r.stdout.split('\n').filter((l) => l !== '');
  const findings = lines.filter((l) => /^rules\//.test(l));
  assert.ok(findings.length > 50, r.stdout);
  const words = new Set();
  // Severity words that no rule uses today, on real lines with the word swapped.
  const extra = [];
  for (const line of findings) {
    const parts = /^(rules\/[^:]+):(\d+):(\d+): ([a-z]+)\[([a-z0-9-]+)\]: (.+)$/.exec(line);
    assert.ok(parts, line);
    words.add(parts[4]);
    for (const w of Object.keys(annotationSeverity)) {
      if (w !== parts[4]) extra.push([line.replace(`: ${parts[4]}[`, `: ${w}[`), w, parts]);
    }
    assert.deepEqual(annotate(line), [{
      severity: annotationSeverity[parts[4]], file: parts[1], line: Number(parts[2]),
      column: Number(parts[3]), code: parts[5], message: parts[6],
    }], line);
  }
  assert.ok(words.has('error') && words.has('hint'), [...words].join());
  for (const [line, word] of extra.slice(0, 40)) {
    const got = annotate(line);
    assert.equal(got.length, 1, line);
    assert.equal(got[0].severity, annotationSeverity[word], line);
  }
  // The summary and other lines are not findings.
  for (const line of [...lines.filter((l) => !findings.includes(l)), ...r.stderr.split('\n')]) {
    assert.deepEqual(annotate(line), [], line);
  }
});

test('piped content is reported as <stdin>, which the matcher keeps as the file', () => {
  const r = run([binary, 'check', '--output-format', 'concise', '-'],
    { input: 'class a { long x = 5l; }\n' });
  assert.equal(r.status, 1);
  const [first] = r.stdout.split('\n');
  assert.match(first, /^<stdin>:1:\d+: /);
  assert.equal(annotate(first)[0].file, '<stdin>');
});

// Needs pre-commit on PATH (Debian's package; scripts/editor-deps.sh installs it).
test('the pre-commit hook checks the staged Java files and fails the commit on a finding', () => {
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vorel-hook-'));
    try {
      const repo = path.join(work, 'repo');
      fs.mkdirSync(path.join(repo, 'src'), { recursive: true });
      const env = { ...process.env, PATH: `${path.dirname(binary)}:${process.env.PATH}`,
        PRE_COMMIT_HOME: path.join(work, 'cache'), HOME: work, GIT_CONFIG_NOSYSTEM: '1',
        GIT_AUTHOR_NAME: 't', GIT_AUTHOR_EMAIL: 't@t', GIT_COMMITTER_NAME: 't',
        GIT_COMMITTER_EMAIL: 't@t' };
      const git = (...args) => run(['git', ...args], { cwd: repo, env });
      assert.equal(git('init', '-q').status, 0);
      const good = 'package p;\n\nclass Good {\n  long x = 5L;\n}\n';
      fs.writeFileSync(path.join(repo, 'src/Good.java'), good);
      fs.writeFileSync(path.join(repo, 'src/Bad.java'), good.replace('Good', 'Bad'));
      fs.writeFileSync(path.join(repo, 'notes.txt'), 'long x = 5l;\n');
      // A finding in a file that is not staged must not fail the hook.
      fs.writeFileSync(path.join(repo, 'src/Unstaged.java'), 'class Unstaged { long x = 5l; }\n');
      git('add', 'src/Good.java', 'src/Bad.java', 'notes.txt');
      const hook = () => run(['pre-commit', 'try-repo', root, 'vorel-check'], { cwd: repo, env });
      let r = hook();
      assert.equal(r.status, 0, r.stdout + r.stderr);

      fs.writeFileSync(path.join(repo, 'src/Bad.java'), good.replace('Good', 'Bad').replace('5L', '5l'));
      git('add', 'src/Bad.java');
      r = hook();
      assert.equal(r.status, 1, r.stdout + r.stderr);
      assert.match(r.stdout, /src\/Bad\.java:4:\d+: [a-z]+\[lowercase-long-literal\]/);
      assert.doesNotMatch(r.stdout, /Unstaged|notes\.txt/);
    } finally {
      fs.rmSync(work, { recursive: true, force: true });
    }
  });
