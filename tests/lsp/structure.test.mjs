// The features read off the tree's structure, over the wire: document symbols
// (hierarchical and flat), folding ranges, selection ranges and document
// highlights.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { capabilitiesWith, withServer } from './harness.mjs';

const uri = 'file:///w/A.java';
const pos = (line, character) => ({ line, character });
const range = (l1, c1, l2, c2) => ({ start: pos(l1, c1), end: pos(l2, c2) });
const textDocument = { uri };

const code = [
  '/*',                                    // 0
  ' * License',                            // 1
  ' */',                                   // 2
  'import a.B;',                           // 3
  'import a.C;',                           // 4
  'class A {',                             // 5
  '  static final int MAX = 1;',           // 6
  '  void f(int x, String... s) {',        // 7
  '    try { } catch (E e) { }',           // 8
  '  }',                                   // 9
  '}',                                     // 10
  '',
].join('\n');

test('document symbols, hierarchical and flat', async () => {
  await withServer({}, async (server) => {
    await server.initialize(
      capabilitiesWith('textDocument.documentSymbol.hierarchicalDocumentSymbolSupport'));
    await server.open(uri, code);
    assert.deepEqual(await server.request('textDocument/documentSymbol', { textDocument }), [{
      name: 'A',
      kind: 5,
      range: range(5, 0, 10, 1),
      selectionRange: range(5, 6, 5, 7),
      children: [
        { name: 'MAX', kind: 14, detail: 'int', range: range(6, 2, 6, 27),
          selectionRange: range(6, 19, 6, 22) },
        { name: 'f(int,String...)', kind: 6, detail: 'void', range: range(7, 2, 9, 3),
          selectionRange: range(7, 7, 7, 8) },
      ],
    }]);
    assert.equal(await server.shutdownAndExit(), 0);
  });
  await withServer({}, async (server) => {
    await server.initialize({});
    await server.open(uri, code);
    const flat = await server.request('textDocument/documentSymbol', { textDocument });
    assert.deepEqual(flat.map((s) => [s.name, s.kind, s.containerName]), [
      ['A', 5, undefined], ['MAX', 14, 'A'], ['f(int,String...)', 6, 'A'],
    ]);
    assert.deepEqual(flat[2].location, { uri, range: range(7, 2, 9, 3) });
    assert.equal(await server.shutdownAndExit(), 0);
  });
});

test('folding ranges', () =>
  withServer({}, async (server) => {
    await server.initialize({});
    await server.open(uri, code);
    assert.deepEqual(await server.request('textDocument/foldingRange', { textDocument }), [
      { startLine: 1, startCharacter: 0, endLine: 2, endCharacter: 3, kind: 'comment' },
      { startLine: 3, startCharacter: 0, endLine: 4, endCharacter: 11, kind: 'imports' },
      { startLine: 7, startCharacter: 29, endLine: 9, endCharacter: 3, kind: 'region' },
    ]);
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('selection ranges for two positions, in UTF-8', () =>
  withServer({}, async (server) => {
    await server.initialize({ general: { positionEncodings: ['utf-8'] } });
    await server.open(uri, code);
    const levels = (s) => (s ? [s.range, ...levels(s.parent)] : []);
    const [max, x] = await server.request('textDocument/selectionRange', {
      textDocument, positions: [pos(6, 21), pos(7, 13)],
    });
    assert.deepEqual(levels(max), [
      range(6, 19, 6, 22),  // MAX
      range(6, 19, 6, 26),  // MAX = 1
      range(6, 2, 6, 27),   // the field
      range(5, 8, 10, 1),   // class body
      range(5, 0, 10, 1),   // class
      range(0, 0, 11, 0),   // the file
    ]);
    assert.deepEqual(levels(x).slice(0, 3), [
      range(7, 13, 7, 14), range(7, 9, 7, 14), range(7, 8, 7, 28),
    ]);
    const error = await server.requestError('textDocument/selectionRange', {
      textDocument, positions: [pos(6, 21), pos(12, 0)],
    });
    assert.deepEqual(error, { code: -32803, message: 'valid offset' });
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('document highlight of a catch keyword', () =>
  withServer({}, async (server) => {
    await server.initialize({});
    await server.open(uri, code);
    assert.deepEqual(
      await server.request('textDocument/documentHighlight', { textDocument, position: pos(8, 13) }),
      [
        { range: range(8, 4, 8, 7), kind: 2 },
        { range: range(8, 12, 8, 17), kind: 2 },
      ]);
    assert.deepEqual(
      await server.request('textDocument/documentHighlight', { textDocument, position: pos(8, 3) }),
      []);
    assert.equal(await server.shutdownAndExit(), 0);
  }));
