// Documents no editor should send but any may: nested deeper than a parser's
// usual test file, nested too deeply to check, or huge. Every document
// feature must answer each of them, or fail it with a clear error, and the
// server must live on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { capabilitiesWith, withServer } from './harness.mjs';

const uri = 'file:///w/Hostile.java';
const textDocument = { uri };
const pos = (line, character) => ({ line, character });
const kNestedTooDeeply = 'file is nested too deeply to check';

// `n` blocks, each directly inside the one before; the innermost is empty and
// starts line 2.
const nestedBlocks = (n) => `class Hostile {\n  void m() ${'{'.repeat(n)}\n${'}'.repeat(n)}\n}\n`;

// `n` nested blocks, each declaring a local: per-definition work at depth.
const nestedLocals = (n) => `class Hostile {\n  void m() ${'{ int a = 1;'.repeat(n)}\n${'}'.repeat(n)}\n}\n`;

// `n` anonymous classes, each in a field of the one before: `n` nested symbols.
const nestedAnonymousClasses = (n) =>
  `class Hostile {\n${'Object o = new Object() {\n'.repeat(n)}int x;\n${'};\n'.repeat(n)}}\n`;

// Huge in every direction the features meet: many methods, a comment of
// 100,000 lines and a line of 1 MiB (7 MB in all).
function huge(methods) {
  const lines = ['package p;', 'import java.util.List;', 'class Hostile {'];
  for (let i = 0; i < methods; i++)
    lines.push(`  int m${i}(int a) { int x = a + ${i}; List<String> l = new java.util.ArrayList<>(); return x; }`);
  lines.push('  /*');
  for (let i = 0; i < 100_000; i++) lines.push(`   * line ${i} of a long comment, to be folded and tokenized`);
  lines.push('   */', `  String s = "${'x'.repeat(2 ** 20)}";`, '}', '');
  return lines.join('\n');
}

// Every document request the server serves, with parameters aimed at `at`
// (a position inside the document); resolve requests take an item the
// feature itself gave.
const kRequests = [
  ['textDocument/hover', (at) => ({ textDocument, position: at })],
  ['textDocument/definition', (at) => ({ textDocument, position: at })],
  ['textDocument/documentHighlight', (at) => ({ textDocument, position: at })],
  ['textDocument/documentSymbol', () => ({ textDocument })],
  ['textDocument/foldingRange', () => ({ textDocument })],
  ['textDocument/selectionRange', (at) => ({ textDocument, positions: [at, pos(0, 0)] })],
  ['textDocument/semanticTokens/full', () => ({ textDocument })],
  ['textDocument/semanticTokens/full/delta', () => ({ textDocument, previousResultId: 'none' })],
  ['textDocument/semanticTokens/range', (at) => ({ textDocument, range: { start: pos(0, 0), end: at } })],
  ['textDocument/inlayHint', (at) => ({ textDocument, range: { start: pos(0, 0), end: pos(at.line + 1, 0) } })],
  ['textDocument/codeAction', (at) => ({ textDocument, range: { start: at, end: at }, context: { diagnostics: [] } })],
  ['textDocument/diagnostic', () => ({ textDocument })],
];

const kResolves = [
  ['textDocument/inlayHint', 'inlayHint/resolve'],
  ['textDocument/codeAction', 'codeAction/resolve'],
];

// Hierarchical symbols, resolvable hints and actions, pull diagnostics: the
// longest road through each feature.
const capabilities = {
  textDocument: {
    documentSymbol: { hierarchicalDocumentSymbolSupport: true },
    diagnostic: {},
    codeAction: { dataSupport: true, resolveSupport: { properties: ['edit'] } },
    inlayHint: { resolveSupport: { properties: ['tooltip', 'label.tooltip'] } },
  },
};

// The answer of each request, or its error as {code, message}.
async function answer(server, method, params) {
  try {
    return { result: await server.request(method, params) };
  } catch (error) {
    if (error.code === undefined) throw error;
    return { error: { code: error.code, message: error.message } };
  }
}

// Every request and resolve on `text` at `at`; `check(method, outcome)`
// judges each outcome. The server must still end cleanly.
async function everyRequest(text, at, check) {
  await withServer({}, async (server) => {
    await server.initialize(capabilities);
    await server.open(uri, text);
    const results = {};
    for (const [method, params] of kRequests) {
      const outcome = await answer(server, method, params(at));
      check(method, outcome);
      results[method] = outcome.result;
    }
    for (const [from, method] of kResolves) {
      const items = results[from] ?? [];
      if (items.length === 0) continue;
      check(method, await answer(server, method, items[0]));
    }
    assert.equal(await server.shutdownAndExit(), 0);
  });
}

const answered = (method, outcome) =>
  assert.ok(outcome.result !== undefined, `${method}: ${JSON.stringify(outcome.error)}`);

// Documents nested deeply but not too deeply to check, and a huge one, are
// answered in full; the reproducers of crashes in selection ranges (50,000
// nested blocks) and document symbols (thousands of nested symbols) among them.
const kAnswered = [
  { name: '50,000 nested blocks', text: nestedBlocks(50_000), at: pos(2, 0) },
  { name: '10,000 nested blocks with a local each', text: nestedLocals(10_000), at: pos(1, 20) },
  { name: '8,000 nested anonymous classes', text: nestedAnonymousClasses(8_000), at: pos(8_001, 4) },
  { name: 'a huge document (7 MB)', text: huge(1_000), at: pos(500, 26) },
];

for (const c of kAnswered) {
  test(`every document request answers ${c.name}`, () => everyRequest(c.text, c.at, answered));
}

// Fault: the chain of parents of 50,000 nested blocks overflowed the stack
// while it was built and written (SIGSEGV).
test('selection range climbs 50,000 nested blocks to the root', () =>
  withServer({}, async (server) => {
    const n = 50_000;
    await server.initialize({});
    await server.open(uri, nestedBlocks(n));
    const [innermost] = await server.request('textDocument/selectionRange', { textDocument, positions: [pos(2, 0)] });
    let levels = 0;
    let level = innermost;
    for (; level.parent; level = level.parent) levels++;
    assert.ok(levels > n, `${levels} levels`);
    assert.deepEqual(level.range.start, pos(0, 0));
    assert.equal(await server.shutdownAndExit(), 0);
  }));

// Fault: document symbols were converted recursively on the workers' small
// stacks; thousands of nested anonymous classes crashed the server.
test('document symbols nest 8,000 anonymous classes, hierarchical and flat', async () => {
  const n = 8_000;
  for (const hierarchical of [true, false]) {
    await withServer({}, async (server) => {
      await server.initialize(hierarchical
        ? capabilitiesWith('textDocument.documentSymbol.hierarchicalDocumentSymbolSupport') : {});
      await server.open(uri, nestedAnonymousClasses(n));
      const symbols = await server.request('textDocument/documentSymbol', { textDocument });
      if (hierarchical) {
        let depth = 0;
        for (let s = symbols[0]; s.children; s = s.children.at(-1)) depth++;
        assert.ok(depth >= 2 * n, `${depth} levels`);
      } else {
        assert.ok(symbols.length >= 2 * n, `${symbols.length} symbols`);
        assert.equal(symbols.at(-1).containerName, 'Object');
      }
      assert.equal(await server.shutdownAndExit(), 0);
    });
  }
});

// Too deep to check: the same clear error from every feature, and in push
// mode from the open itself, instead of a crash or a partial answer. A change
// that makes the document shallow again brings the features back.
test('a document nested too deeply to check fails every request with one clear error', async () => {
  const tooDeep = nestedBlocks(100_000);
  await everyRequest(tooDeep, pos(2, 0), (method, outcome) =>
    assert.deepEqual(outcome.error, { code: -32803, message: kNestedTooDeeply }, method));

  await withServer({}, async (server) => {
    await server.initialize({});
    await server.open(uri, tooDeep);
    assert.equal(await server.nextLog(), `vorel[textDocument/didOpen]: ${kNestedTooDeeply}`);
    assert.deepEqual(await server.requestError('textDocument/foldingRange', { textDocument }),
      { code: -32803, message: kNestedTooDeeply });
    // The document is kept in step: removing the innermost 99,000 levels
    // leaves 1,000, which every feature takes again.
    await server.change(uri, 2, [{ range: { start: pos(1, 11 + 1_000), end: pos(2, 99_000) }, text: '' }]);
    const published = await server.nextNotification('textDocument/publishDiagnostics');
    assert.deepEqual(published.diagnostics, []);
    const folds = await server.request('textDocument/foldingRange', { textDocument });
    assert.ok(Array.isArray(folds));
    assert.equal(await server.shutdownAndExit(), 0);
  });
});
