// Go-to-definition and semantic tokens (full, delta, range) over the wire.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { capabilitiesWith, withServer } from './harness.mjs';

const uri = 'file:///w/A.java';
const textDocument = { uri };
const pos = (line, character) => ({ line, character });
const range = (l1, c1, l2, c2) => ({ start: pos(l1, c1), end: pos(l2, c2) });
const pullOnly = { textDocument: { diagnostic: {} } };

test('textDocument/definition links a parameter use to its declaration', () =>
  withServer({}, async (server) => {
    await server.initialize({ ...pullOnly, ...capabilitiesWith('textDocument.definition.linkSupport') });
    await server.open(uri, 'class A {\n  int f(int x) { return x; }\n}');
    const links = await server.request('textDocument/definition', { textDocument, position: pos(1, 24) });
    assert.deepEqual(links, [{
      originSelectionRange: range(1, 24, 1, 25),
      targetUri: uri,
      targetRange: range(1, 12, 1, 13),
      targetSelectionRange: range(1, 12, 1, 13),
    }]);
    // A member access answers nothing.
    await server.open('file:///w/B.java', 'class B { int x; void f(B b) { b.x = 1; } }');
    assert.equal(await server.request('textDocument/definition',
      { textDocument: { uri: 'file:///w/B.java' }, position: pos(0, 33) }), null);
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('textDocument/semanticTokens/full and full/delta answer from the cache', () =>
  withServer({}, async (server) => {
    await server.initialize(pullOnly);
    await server.open(uri, 'class A { static void f(int x) { g(x); } }');
    const full = await server.request('textDocument/semanticTokens/full', { textDocument });
    assert.match(full.resultId, /^[0-9a-f]{64}$/);
    // class A static void f int x g x: `static` is one modifier token (type 4).
    assert.deepEqual(full.data.slice(10, 15), [0, 4, 6, 4, 0]);
    assert.equal(full.data.length, 45);

    const same = await server.request('textDocument/semanticTokens/full/delta',
      { textDocument, previousResultId: full.resultId });
    assert.deepEqual(same, { resultId: full.resultId, edits: [] });

    // `g(x)` becomes `g(y)`: only the argument's token changes (parameter to property).
    await server.change(uri, 2, [{ range: range(0, 35, 0, 36), text: 'y' }]);
    const delta = await server.request('textDocument/semanticTokens/full/delta',
      { textDocument, previousResultId: full.resultId });
    assert.deepEqual(delta.edits, [{ start: 40, deleteCount: 5, data: [0, 2, 1, 8, 0] }]);

    const unknown = await server.request('textDocument/semanticTokens/full/delta',
      { textDocument, previousResultId: 'gone' });
    assert.equal(unknown.resultId, delta.resultId);
    assert.equal(unknown.data.length, 45);
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('textDocument/semanticTokens/range answers tokens touching the range only', () =>
  withServer({}, async (server) => {
    await server.initialize({ ...pullOnly, general: { positionEncodings: ['utf-16'] } });
    await server.open(uri, 'class A {\n  int x;\n  int y;\n}');
    const got = await server.request('textDocument/semanticTokens/range',
      { textDocument, range: range(2, 0, 2, 8) });
    assert.deepEqual(got, { data: [2, 2, 3, 9, 1, 0, 4, 1, 8, 2] });
    const bad = await server.requestError('textDocument/semanticTokens/range',
      { textDocument, range: range(9, 0, 9, 1) });
    assert.deepEqual(bad, { code: -32803, message: 'valid range' });
    assert.equal(await server.shutdownAndExit(), 0);
  }));
