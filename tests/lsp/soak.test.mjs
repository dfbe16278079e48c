// Incremental-edit soak: a seeded random editing session on a real Java file,
// in each position encoding. The client keeps its own copy of the text and
// sends ranged didChanges (insertions, deletions, replacements, several
// changes in one notification, multi-line and 2-, 3- and 4-byte characters).
// Every CHECK_EVERY edits it checks that the server's copy has not drifted:
//   - pulled diagnostics name the rules and start positions that `vorel
//     check` finds on the client's text;
//   - every whole-document answer the server gives (diagnostics, semantic
//     tokens, symbols, folding ranges, ...) equals the answer for a freshly
//     opened copy of that text, which is parsed from scratch.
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

/** Moves an offset off the middle of a surrogate pair. */
function boundary(text, offset) {
  const c = text.charCodeAt(offset);
  return c >= 0xdc00 && c <= 0xdfff && offset > 0 ? offset - 1 : offset;
}

const SNIPPETS = [
  'x', ' ', '\n', ';', '{', '}', '(', ')', '"', "'", '/*', '*/', '// ', '\t', 'é', '€', '𝄞', '😀',
  'int ', 'long n = 5l;', 'Grüß', '\n  ', '  }\n', 'return;', 'import java.util.List;\n',
  'if (a) {\n    b();\n  }\n', 'String s = "ä😀";\n', 'class Ü𝄞 {}\n', '"""\n  text 😀\n  """',
  'void f(int P) { int Q = P; }\n', 'catch (Exception e) {}', '\\u00e9', '@Override\n',
];

/** One random change against `text`: {start, end, insert} in JS offsets. */
function randomChange(rng, text) {
  const at = boundary(text, rng.int(text.length + 1));
  const kind = rng.next();
  const shrink = text.length > 2 * original.length;
  if (kind < 0.4 && !shrink) {
    const insert = Array.from({ length: 1 + rng.int(3) }, () => rng.pick(SNIPPETS)).join('');
    return { start: at, end: at, insert };
  }
  const span = rng.next() < 0.8 ? 1 + rng.int(12) : 1 + rng.int(300);
  const end = boundary(text, Math.min(text.length, at + span));
  if (kind < 0.65 || shrink) return { start: at, end, insert: '' };
  if (kind < 0.9) return { start: at, end, insert: rng.pick(SNIPPETS) };
  // A piece of the original file keeps the text Java-like.
  const from = boundary(original, rng.int(original.length));
  const to = boundary(original, Math.min(original.length, from + 1 + rng.int(400)));
  return { start: at, end, insert: original.slice(from, to) };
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
  'textDocument/inlayHint': (uri) => ({
    textDocument: { uri },
    range: { start: { line: 0, character: 0 }, end: { line: 100000, character: 0 } },
  }),
};

function normalise(method, result, uri) {
  if (method === 'textDocument/semanticTokens/full') return result?.data;
  return JSON.parse(JSON.stringify(result ?? null, (key, value) => {
    if (key === 'data' || key === 'resultId' || key === 'version') return undefined;
    return value === uri ? '<uri>' : value;
  }));
}

async function served(server, uri) {
  const methods = [];
  for (const [method, params] of Object.entries(WHOLE_DOCUMENT)) {
    try {
      await server.request(method, params(uri));
      methods.push(method);
    } catch (error) {
      if (error.code !== -32601) throw error;
    }
  }
  return methods;
}

async function soak(t, encoding, seed) {
  await withServer({}, async (server) => {
    const init = await server.initialize({
      general: { positionEncodings: [encoding] },
      textDocument: { diagnostic: {} },
    });
    assert.equal(init.capabilities.positionEncoding, encoding);
    const uri = 'file:///soak/Inventory.java';
    let text = original;
    let version = 1;
    server.open(uri, text);
    const methods = await served(server, uri);
    t.diagnostic(`${encoding}: compared with a fresh copy: ${methods.join(', ') || 'nothing yet'}`);

    const rng = random(seed);
    for (let edit = 1; edit <= EDITS; edit++) {
      const changes = [];
      const count = rng.next() < 0.15 ? 2 + rng.int(2) : 1;
      for (let i = 0; i < count; i++) {
        const { start, end, insert } = randomChange(rng, text);
        changes.push({
          range: { start: positionAt(text, start, encoding), end: positionAt(text, end, encoding) },
          text: insert,
        });
        text = text.slice(0, start) + insert + text.slice(end);
      }
      server.change(uri, ++version, changes);

      if (edit % CHECK_EVERY !== 0 && edit !== EDITS) continue;
      const where = `${encoding}, seed ${seed}, edit ${edit}`;
      if (methods.includes('textDocument/diagnostic')) {
        const report = await server.request('textDocument/diagnostic', { textDocument: { uri } });
        assert.deepEqual(diagnosticKeys(report.items), checkFindings(text, encoding),
          `diagnostics vs vorel check (${where})`);
      }
      if (methods.length > 0) {
        const fresh = `file:///soak/fresh-${edit}/Inventory.java`;
        server.open(fresh, text);
        for (const method of methods) {
          const edited = await server.request(method, WHOLE_DOCUMENT[method](uri));
          const reopened = await server.request(method, WHOLE_DOCUMENT[method](fresh));
          assert.deepEqual(normalise(method, edited, uri), normalise(method, reopened, fresh),
            `${method}: edited copy vs fresh copy (${where})`);
        }
        server.close(fresh);
      }
      const failures = server.notifications.filter(
        (n) => n.method === 'window/logMessage' && n.params.type === 1);
      assert.deepEqual(failures.map((n) => n.params.message), [], `errors logged (${where})`);
    }
    assert.equal(await server.shutdownAndExit(), 0);
  });
}

// The encodings run side by side, one server each: reparsing text that random
// edits have broken is the main cost, and it spreads over the processors.
describe('incremental-edit soak', { concurrency: true }, () => {
  for (const seed of SEEDS) {
    for (const encoding of ENCODINGS) {
      it(`${EDITS} edits in ${encoding}, seed ${seed}`, { timeout: 50_000 },
        (t) => soak(t, encoding, seed));
    }
  }
});
