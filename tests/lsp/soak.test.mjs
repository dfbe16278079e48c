// Incremental-edit soak: a seeded random editing session on a real Java file,
// in each position encoding. The client keeps its own copy of the text and
// sends ranged didChanges: insertions, deletions, replacements, several
// changes in one notification, multi-line text and 2-, 3- and 4-byte
// characters. The session runs in cycles: a few edits that keep the file
// valid Java (comments, blank lines, renamed identifiers, new statements with
// findings) and stay, then a burst of arbitrary edits that break the file,
// then the inverse edits, sent as ordinary ranged changes, which restore it.
// So the server reparses incrementally from broken to valid text and back,
// and the checks below see a file full of findings, not one syntax error.
//
// Every CHECK_EVERY notifications, with the text broken and again once it is
// restored, it checks that the server's copy has not drifted:
//   - pulled diagnostics name the rules and start positions that `vorel
//     check` finds on the client's text;
//   - every whole-document answer the server gives (diagnostics, semantic
//     tokens, symbols, folding ranges, inlay hints) equals the answer for a
//     freshly opened copy of the text, which is parsed from scratch;
//   - "Fix all" resolves, for the edited and the fresh copy, to the same text
//     (the file keeps a wrapped import that is out of order, so the fixes
//     overlap and the answer is the whole fixed document: any difference
//     between the server's copy and the client's shows).
// Any difference is a sync or incremental-reparse fault; a seed that found
// one stays in SEEDS as a regression case.
//
// SOAK_SEED=n and SOAK_EDITS=n replay one seed or change the session length.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { binary, withServer } from './harness.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const original = readFileSync(path.join(here, 'fixtures/Inventory.java'), 'utf8');
const SEEDS = process.env.SOAK_SEED ? [Number(process.env.SOAK_SEED)] : [20261213];
const EDITS = Number(process.env.SOAK_EDITS ?? 1500);
const CHECK_EVERY = 100;
const ENCODINGS = ['utf-8', 'utf-16', 'utf-32'];

// mulberry32: small, seedable, good enough to pick edits.
function random(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

/** Length of `s` in the encoding's code units. */
function measure(s, encoding) {
  if (encoding === 'utf-16') return s.length;
  if (encoding === 'utf-8') return Buffer.byteLength(s, 'utf8');
  let n = 0;
  for (const _ of s) n++;
  return n;
}

/** LSP position of JS string offset `offset` (lines end at line feeds). */
function positionAt(text, offset, encoding) {
  const lineStart = text.lastIndexOf('\n', offset - 1) + 1;
  let line = 0;
  for (let i = text.indexOf('\n'); i !== -1 && i < offset; i = text.indexOf('\n', i + 1)) line++;
  return { line, character: measure(text.slice(lineStart, offset), encoding) };
}

/** JS string offset of an LSP position. */
function offsetAt(text, { line, character }, encoding) {
  let at = 0;
  for (let l = 0; l < line; l++) at = text.indexOf('\n', at) + 1;
  let units = 0;
  for (const c of text.slice(at)) {
    if (c === '\n' || units >= character) break;
    units += measure(c, encoding);
    at += c.length;
  }
  return at;
}

/** Moves an offset off the middle of a surrogate pair. */
function boundary(text, offset) {
  const c = text.charCodeAt(offset);
  return c >= 0xdc00 && c <= 0xdfff && offset > 0 ? offset - 1 : offset;
}

const GARBAGE = [
  'x', ' ', '\n', ';', '{', '}', '(', ')', '"', "'", '/*', '*/', '// ', '\t', 'é', '€', '𝄞', '😀',
  'int ', 'long n = 5l;', 'Grüß', '\n  ', '  }\n', 'return;', 'import java.util.List;\n',
  'if (a) {\n    b();\n  }\n', 'String s = "ä😀";\n', 'class Ü {}\n', '"""\n  text 😀\n  """',
  'void f(int P) { int Q = P; }\n', 'catch (Exception e) {}', '\\u00e9', '@Override\n',
];

/** One arbitrary change against `text`: {start, end, insert} in JS offsets. */
function garbageChange(rng, text) {
  const at = boundary(text, rng.int(text.length + 1));
  const kind = rng.next();
  if (kind < 0.4) {
    const insert = Array.from({ length: 1 + rng.int(3) }, () => rng.pick(GARBAGE)).join('');
    return { start: at, end: at, insert };
  }
  const span = rng.next() < 0.8 ? 1 + rng.int(12) : 1 + rng.int(300);
  const end = boundary(text, Math.min(text.length, at + span));
  if (kind < 0.65) return { start: at, end, insert: '' };
  if (kind < 0.9) return { start: at, end, insert: rng.pick(GARBAGE) };
  // A piece of the original file.
  const from = boundary(original, rng.int(original.length));
  const to = boundary(original, Math.min(original.length, from + 1 + rng.int(400)));
  return { start: at, end, insert: original.slice(from, to) };
}

const KEYWORDS = new Set(('abstract assert boolean break byte case catch char class const continue ' +
  'default do double else enum extends final finally float for goto if implements import ' +
  'instanceof int interface long native new package private protected public return short ' +
  'static strictfp super switch synchronized this throw throws transient try void volatile ' +
  'while var record yield sealed permits non true false null').split(' '));

/**
 * One change that keeps the file valid Java, below its imports (the import
 * block stays wrapped and unsorted for the "Fix all" comparison); null when
 * the chosen place does not fit.
 */
function validChange(rng, text) {
  const body = text.indexOf('\n/**') + 1;
  const lineStarts = [];
  for (let i = body; i !== 0 && i < text.length; i = text.indexOf('\n', i) + 1) lineStarts.push(i);
  const start = rng.pick(lineStarts);
  const end = text.indexOf('\n', start) === -1 ? text.length : text.indexOf('\n', start);
  const line = text.slice(start, end);
  const kind = rng.next();
  if (kind < 0.25) {
    if (line.includes('//') || line.endsWith('\\')) return null;
    return { start: end, end, insert: rng.pick([' // é', ' // 😀 ok', ' // 名前 𝄞', ' /* ü */']) };
  }
  if (kind < 0.4) return { start, end: start, insert: '\n' };
  if (kind < 0.7) {
    // Rename one identifier; new names bring naming findings and
    // multi-byte letters.
    const words = [...line.matchAll(/[A-Za-z_][A-Za-z0-9_]*/g)].filter((m) => !KEYWORDS.has(m[0]));
    if (words.length === 0) return null;
    const word = rng.pick(words);
    const renamed = rng.pick([`${word[0]}é`, `Ω${word[0]}`, word[0].toUpperCase(), `${word[0]}名`, 'x']);
    return { start: start + word.index, end: start + word.index + word[0].length, insert: renamed };
  }
  if (kind < 0.9) {
    // A statement (or field) after an indented statement line.
    const indent = /^( {4,})[^ /*].*;$/.exec(line);
    if (!indent || /->|^\s*(case|default)\b/.test(line)) return null;
    const statement = rng.pick([
      'long nü = 5l;', 'String s名 = "😀é";', 'int Bad_Name = 0;', 'char c = \'\\t\';',
      'long Ω = 0x10l; /* 𝄞 */ int q = 1;',
    ]);
    return { start: end, end, insert: `\n${indent[1]}${statement}` };
  }
  // Remove a line this session added.
  if (!/^\s+(long nü|String s名|int Bad_Name|char c =|long Ω)/.test(line)) return null;
  return { start: start - 1, end, insert: '' };
}

/** `vorel check` on `text`: sorted "rule@line:character" keys in the encoding. */
function checkFindings(text, encoding) {
  const run = spawnSync(
    binary,
    ['check', '--output-format', 'concise', '--stdin-filename', 'Inventory.java', '-'],
    { input: text, encoding: 'utf8' },
  );
  assert.ok(run.status === 0 || run.status === 1, `vorel check failed: ${run.stderr}`);
  const lines = text.split('\n');
  const keys = [];
  for (const m of run.stdout.matchAll(/^.*?:(\d+):(\d+): \w+\[([\w-]+)\]/gm)) {
    const line = Number(m[1]) - 1;
    const prefix = Buffer.from(lines[line], 'utf8').subarray(0, Number(m[2]) - 1).toString('utf8');
    keys.push(`${m[3]}@${line}:${measure(prefix, encoding)}`);
  }
  return keys.sort();
}

function diagnosticKeys(items) {
  return items.map((d) => `${d.code}@${d.range.start.line}:${d.range.start.character}`).sort();
}

// Whole-document requests compared between the edited and a fresh copy.
// Answers that name the document or its version are normalised first.
const WHOLE_DOCUMENT = {
  'textDocument/diagnostic': (uri) => ({ textDocument: { uri } }),
  'textDocument/semanticTokens/full': (uri) => ({ textDocument: { uri } }),
  'textDocument/documentSymbol': (uri) => ({ textDocument: { uri } }),
  'textDocument/foldingRange': (uri) => ({ textDocument: { uri } }),
  'textDocument/inlayHint': (uri, text, encoding) => ({
    textDocument: { uri },
    range: { start: { line: 0, character: 0 }, end: positionAt(text, text.length, encoding) },
  }),
};

function normalise(method, result, uri) {
  if (method === 'textDocument/semanticTokens/full') return result?.data;
  return JSON.parse(JSON.stringify(result ?? null, (key, value) => {
    if (key === 'data' || key === 'resultId' || key === 'version') return undefined;
    return value === uri ? '<uri>' : value;
  }));
}

async function served(server, uri, text, encoding) {
  const methods = [];
  for (const [method, params] of Object.entries(WHOLE_DOCUMENT)) {
    try {
      await server.request(method, params(uri, text, encoding));
      methods.push(method);
    } catch (error) {
      if (error.code !== -32601) throw error;
    }
  }
  return methods;
}

/** The text "Fix all" turns `text` into, by the server's copy at `uri`. */
async function fixAll(server, uri, text, encoding) {
  const range = { start: { line: 0, character: 0 }, end: { line: 0, character: 0 } };
  const [action] = await server.request('textDocument/codeAction',
    { textDocument: { uri }, range, context: { diagnostics: [], only: ['source.fixAll'] } });
  const resolved = await server.request('codeAction/resolve', action);
  const edits = resolved.edit?.changes?.[uri] ?? [];
  // Every range refers to the unchanged text; apply from the end.
  const spans = edits.map((e) => ({
    start: offsetAt(text, e.range.start, encoding),
    end: offsetAt(text, e.range.end, encoding),
    newText: e.newText,
  })).sort((a, b) => b.start - a.start);
  let out = text;
  for (const e of spans) out = out.slice(0, e.start) + e.newText + out.slice(e.end);
  return out;
}

async function checkpoint(server, { uri, text, encoding, methods, where, fresh }) {
  if (methods.includes('textDocument/diagnostic')) {
    const report = await server.request('textDocument/diagnostic', { textDocument: { uri } });
    assert.deepEqual(diagnosticKeys(report.items), checkFindings(text, encoding),
      `diagnostics vs vorel check (${where})`);
  }
  server.open(fresh, text);
  for (const method of methods) {
    const edited = await server.request(method, WHOLE_DOCUMENT[method](uri, text, encoding));
    const reopened = await server.request(method, WHOLE_DOCUMENT[method](fresh, text, encoding));
    assert.deepEqual(normalise(method, edited, uri), normalise(method, reopened, fresh),
      `${method}: edited copy vs fresh copy (${where})`);
  }
  if (methods.includes('textDocument/diagnostic')) {
    assert.equal(await fixAll(server, uri, text, encoding), await fixAll(server, fresh, text, encoding),
      `"Fix all" of the edited copy vs a fresh copy (${where})`);
  }
  server.close(fresh);
  const failures = server.notifications.filter(
    (n) => n.method === 'window/logMessage' && n.params.type === 1);
  assert.deepEqual(failures.map((n) => n.params.message), [], `errors logged (${where})`);
}

async function soak(t, encoding, seed) {
  await withServer({}, async (server) => {
    const init = await server.initialize({
      general: { positionEncodings: [encoding] },
      textDocument: {
        diagnostic: {},
        codeAction: { dataSupport: true, resolveSupport: { properties: ['edit'] } },
      },
    });
    assert.equal(init.capabilities.positionEncoding, encoding);
    const uri = 'file:///soak/Inventory.java';
    let text = original;
    let version = 1;
    server.open(uri, text);
    const methods = await served(server, uri, text, encoding);
    t.diagnostic(`${encoding}: compared with a fresh copy: ${methods.join(', ') || 'nothing yet'}`);

    const rng = random(seed);
    let sent = 0;
    let checks = 0;
    let findings = 0;
    // Applies `changes` ({start, end, insert}, each against the text left by
    // the previous one) to the client's copy and sends them in one
    // notification; returns the inverse changes, last first.
    const send = (changes) => {
      const wire = [];
      const inverse = [];
      for (const { start, end, insert } of changes) {
        wire.push({
          range: { start: positionAt(text, start, encoding), end: positionAt(text, end, encoding) },
          text: insert,
        });
        inverse.unshift({ start, end: start + insert.length, insert: text.slice(start, end) });
        text = text.slice(0, start) + insert + text.slice(end);
      }
      server.change(uri, ++version, wire);
      sent++;
      return inverse;
    };
    const check = async (state) => {
      const where = `${encoding}, seed ${seed}, ${sent} notifications, ${state}`;
      await checkpoint(server, { uri, text, encoding, methods, where,
        fresh: `file:///soak/fresh-${checks++}/Inventory.java` });
    };

    let nextCheck = CHECK_EVERY;
    while (sent < EDITS) {
      for (let i = 1 + rng.int(4); i > 0; i--) {
        const change = validChange(rng, text);
        if (change) send([change]);
      }
      const undo = [];
      for (let i = rng.int(8); i > 0; i--) {
        // Later changes of one notification refer to the text the earlier
        // ones leave.
        const changes = [];
        let scratch = text;
        for (let c = rng.next() < 0.2 ? 2 + rng.int(2) : 1; c > 0; c--) {
          const change = garbageChange(rng, scratch);
          changes.push(change);
          scratch = scratch.slice(0, change.start) + change.insert + scratch.slice(change.end);
        }
        undo.unshift(send(changes));
      }
      const due = sent >= nextCheck || sent >= EDITS;
      if (due && undo.length > 0) await check('broken');
      // The inverse changes of each burst notification, newest first; half of
      // the time all of them in one notification.
      if (undo.length > 0 && rng.next() < 0.5) send(undo.flat());
      else for (const inverse of undo) send(inverse);
      if (due) {
        nextCheck += CHECK_EVERY;
        await check('restored');
        findings = Math.max(findings, checkFindings(text, encoding).length);
      }
    }
    // A session whose text never carried findings would prove little.
    assert.ok(findings >= 10, `only ${findings} findings at the restored checkpoints`);
    assert.equal(await server.shutdownAndExit(), 0);
  });
}

// The encodings run side by side, one server each: reparsing text that random
// edits have broken is the main cost, and it spreads over the processors.
describe('incremental-edit soak', { concurrency: true }, () => {
  for (const seed of SEEDS) {
    for (const encoding of ENCODINGS) {
      it(`${EDITS} notifications in ${encoding}, seed ${seed}`, { timeout: 120_000 },
        (t) => soak(t, encoding, seed));
    }
  }
});
