// Server benchmark: one run, one table (run through bench/server.sh).
// Client-measured times on each big file, each as a ratio to a from-scratch
// parse of that file measured by bench/server_floor right before and after
// that row (start to initialize: at the start); peak RSS
// with many files open against a floor program holding the same texts and
// trees; typing latency while semantic-token requests keep the workers busy.
//
// Environment: VOREL_BINARY, BENCH_FLOOR (the floor program), BENCH_FILE (the
// big files, separated by ':'), BENCH_FILES (a file listing the files to hold
// open).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';

import { startServer } from '../tests/lsp/harness.mjs';

const floorProgram = process.env.BENCH_FLOOR;
const bigPaths = process.env.BENCH_FILE.split(path.delimiter).filter(Boolean);
const manyPaths = readFileSync(process.env.BENCH_FILES, 'utf8').split('\n').filter(Boolean);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (us) => us / 1000;

const capabilities = {
  general: { positionEncodings: ['utf-16'] },
  textDocument: { publishDiagnostics: { versionSupport: true }, hover: { contentFormat: ['markdown'] } },
};

async function timed(body) {
  const start = performance.now();
  await body();
  return performance.now() - start;
}

/** Median of `runs` timings; null when the server does not serve the method. */
async function medianOf(runs, body) {
  const times = [];
  try {
    for (let i = 0; i < runs; i++) times.push(await body(i));
  } catch (error) {
    if (error.code === -32601) return null;
    throw error;
  }
  return median(times);
}

// Each row: what is measured, its goal as a ratio to the parse (null: none),
// and per big file the median milliseconds and a note.
const rows = [];
function row(what, goal) {
  let r = rows.find((x) => x.what === what);
  if (!r) rows.push((r = { what, goal, values: new Map(), notes: new Map(), floors: new Map() }));
  return r;
}

// The floor parse, measured right before and right after each row: this
// machine's speed drifts over seconds, so each row is set against the parse
// of its own moment (the mean of the two medians).
const floorSamples = new Map();
const floorNow = (bigPath) => {
  const floor = ms(Number(execFileSync(floorProgram, ['parse', bigPath, '11'], { encoding: 'utf8' })));
  floorSamples.get(bigPath).push(floor);
  return floor;
};
async function measured(what, goal, bigPath, body) {
  const before = floorNow(bigPath);
  const value = await body();
  const after = floorNow(bigPath);
  const r = row(what, goal);
  r.values.set(bigPath, value);
  r.floors.set(bigPath, (before + after) / 2);
  return value;
}

// 1. Process start to the initialize result (no file involved).
const startMs = await medianOf(10, async () => {
  let server;
  const t = await timed(async () => {
    server = await startServer();
    await server.initialize(capabilities);
  });
  await server.shutdownAndExit();
  return t;
});

const parseMs = new Map();
for (const bigPath of bigPaths) {
  const big = readFileSync(bigPath, 'utf8');
  const bigLines = big.split('\n');
  floorSamples.set(bigPath, []);
  parseMs.set(bigPath, ms(Number(execFileSync(floorProgram, ['parse', bigPath, '21'], { encoding: 'utf8' }))));
  row('start → initialize result', null).values.set(bigPath, startMs);

  /** A position on the first line holding `needle` after `fromLine`. */
  const positionOf = (needle, fromLine = 0) => {
    for (let line = fromLine; line < bigLines.length; line++) {
      const character = bigLines[line].indexOf(needle);
      if (character >= 0) return { line, character };
    }
    throw new Error(`${needle} not in ${bigPath}`);
  };

  const server = await startServer();
  await server.initialize(capabilities);
  const published = (uri, version) =>
    server.nextNotification('textDocument/publishDiagnostics',
      (p) => p.uri === uri && p.version === version, 60000);

  // 2. didOpen of the big file to its publishDiagnostics.
  await measured('didOpen → publishDiagnostics', 1.4, bigPath, () => medianOf(5, async (i) => {
    const uri = `file:///bench/open${i}/Big.java`;
    const t = await timed(async () => {
      server.open(uri, big);
      await published(uri, 1);
    });
    server.close(uri);
    return t;
  }));

  const uri = 'file:///bench/Big.java';
  server.open(uri, big);
  await published(uri, 1);
  let version = 1;
  // One character typed and removed again inside a method body, alternately.
  const typeAt = positionOf('return ', Math.floor(bigLines.length / 2));
  const typeOne = () => {
    const insert = version % 2 === 1;
    const range = insert
      ? { start: typeAt, end: typeAt }
      : { start: typeAt, end: { line: typeAt.line, character: typeAt.character + 1 } };
    server.change(uri, ++version, [{ range, text: insert ? ' ' : '' }]);
    return published(uri, version);
  };

  // 3. One-character didChange to its publishDiagnostics.
  const idleTyping = await measured('1-char didChange → publishDiagnostics', 0.75, bigPath,
    () => medianOf(21, () => timed(typeOne)));

  // 4. Requests on the big file.
  const doc = { textDocument: { uri } };
  const request = (method, params) => () => timed(() => server.request(method, params));
  const tokensMs = await measured('semanticTokens/full', 0.75, bigPath,
    () => medianOf(10, request('textDocument/semanticTokens/full', doc)));

  let deltaShare = null;
  const delta = await measured('semanticTokens/full/delta after 1 char', 1.0, bigPath, () => medianOf(10, async () => {
    const full = await server.request('textDocument/semanticTokens/full', doc);
    await typeOne();
    let answer;
    const t = await timed(async () => {
      answer = await server.request('textDocument/semanticTokens/full/delta',
        { ...doc, previousResultId: full.resultId });
    });
    deltaShare = JSON.stringify(answer).length / JSON.stringify(full).length;
    return t;
  }));
  const deltaRow = row('semanticTokens/full/delta after 1 char', 1.0);
  if (delta !== null && deltaShare !== null) deltaRow.notes.set(bigPath, `payload ${(100 * deltaShare).toFixed(2)}% of full`);
  await measured('documentSymbol', 0.3, bigPath, () => medianOf(10, request('textDocument/documentSymbol', doc)));
  await measured('foldingRange', 0.3, bigPath, () => medianOf(10, request('textDocument/foldingRange', doc)));
  const middle = Math.floor(bigLines.length / 2);
  await measured('hover on a keyword', 0.35, bigPath, () => medianOf(10,
    request('textDocument/hover', { ...doc, position: positionOf('int ', middle) })));
  await measured('inlayHint, 100 visible lines', 0.1, bigPath, () => medianOf(10, request('textDocument/inlayHint', {
    ...doc,
    range: { start: { line: middle, character: 0 }, end: { line: middle + 100, character: 0 } },
  })));

  // 5. Typing while 8 whole-file requests keep the workers busy:
  // semanticTokens/full, or documentSymbol while tokens are not served.
  const busyMethod = tokensMs !== null ? 'textDocument/semanticTokens/full' : 'textDocument/documentSymbol';
  const busyWhat = `1-char didChange → publish, 8 ${busyMethod.replace('textDocument/', '')} in flight`;
  const busyTyping = await measured(busyWhat, null, bigPath, () => medianOf(9, async () => {
    const inFlight = Array.from({ length: 8 }, () => server.request(busyMethod, doc));
    const t = await timed(typeOne);
    await Promise.all(inFlight);
    return t;
  }));
  const busyRow = row(busyWhat, null);
  if (idleTyping && busyTyping)
    busyRow.notes.set(bigPath, `${(busyTyping / idleTyping).toFixed(2)}× idle (goal ≤ 2)`);
  await server.shutdownAndExit();
}

// 6. Peak RSS with many files open, against the floor program.
const many = await startServer();
await many.initialize(capabilities);
for (const [i, manyPath] of manyPaths.entries()) {
  const fileUri = `file:///bench/many/${i}/${manyPath.split('/').pop()}`;
  many.open(fileUri, readFileSync(manyPath, 'utf8'));
  await many.nextNotification('textDocument/publishDiagnostics',
    (p) => p.uri === fileUri, 60000);
}
const status = readFileSync(`/proc/${many.child.pid}/status`, 'utf8');
const serverKiB = Number(/VmHWM:\s*(\d+)/.exec(status)[1]);
await many.shutdownAndExit();
const floorKiB = Number(execFileSync(floorProgram, ['hold', ...manyPaths], { encoding: 'utf8' }));

const names = bigPaths.map((p) => path.basename(p));
for (const bigPath of bigPaths) {
  const text = readFileSync(bigPath, 'utf8');
  const floors = floorSamples.get(bigPath);
  console.log(`big file: ${bigPath} (${text.split('\n').length} lines, ${text.length} characters), ` +
    `from-scratch parse (floor): ${parseMs.get(bigPath).toFixed(2)} ms at the start, ` +
    `${Math.min(...floors).toFixed(2)}–${Math.max(...floors).toFixed(2)} ms around the rows`);
}
console.log('');
console.log(`| measure | ${names.map((n) => `${n} ms | ${n} ratio`).join(' | ')} | goal | met |`);
console.log(`|---|${names.map(() => '---|---|').join('')}---|---|`);
for (const { what, goal, values, notes, floors } of rows) {
  const cells = [];
  let met = goal === null ? '' : 'yes';
  for (const bigPath of bigPaths) {
    const valueMs = values.get(bigPath);
    if (valueMs === null || valueMs === undefined) {
      cells.push('not served', '');
      met = '';
      continue;
    }
    const ratio = valueMs / (floors.get(bigPath) ?? parseMs.get(bigPath));
    if (goal !== null && ratio > goal) met = 'no';
    const note = notes.get(bigPath);
    cells.push(valueMs.toFixed(2), `${ratio.toFixed(3)}${note ? ` (${note})` : ''}`);
  }
  console.log(`| ${what} | ${cells.join(' | ')} | ${goal === null ? '' : `≤ ${goal}`} | ${met} |`);
}
const rssRatio = serverKiB / floorKiB;
console.log(`\npeak RSS, ${manyPaths.length} files open: server ${(serverKiB / 1024).toFixed(1)} MiB, ` +
  `floor ${(floorKiB / 1024).toFixed(1)} MiB, ratio ${rssRatio.toFixed(3)} (goal ≤ 1.25: ${rssRatio <= 1.25 ? 'met' : 'not met'})`);
