// Inlay hints over the wire: a lazy client gets closing-brace and diamond
// hints without edits or locations and resolves one in full; a stale or
// vanished hint is refused.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withServer } from './harness.mjs';

const uri = 'file:///w/A.java';
const text = 'class A {\n  void foo(int a) {\n    Map<String, Integer> m = new HashMap<>();\n  }\n}\n';
const at = (line, character) => ({ line, character });
const whole = { start: at(0, 0), end: at(5, 0) };

test('textDocument/inlayHint and inlayHint/resolve', () =>
  withServer({}, async (server) => {
    await server.initialize({
      textDocument: { inlayHint: { resolveSupport: { properties: ['textEdits', 'label.location'] } } },
    });
    await server.open(uri, text, { version: 3 });
    const data = { uri, version: 3 };
    const hints = await server.request('textDocument/inlayHint', { textDocument: { uri }, range: whole });
    assert.deepEqual(hints, [
      { position: at(2, 41), label: [{ value: 'String,Integer' }], data },
      { position: at(3, 3), label: [{ value: '// foo()' }], paddingLeft: true, data },
      { position: at(4, 1), label: [{ value: '// class A' }], paddingLeft: true, data },
    ]);

    assert.deepEqual(await server.request('inlayHint/resolve', hints[1]), {
      position: at(3, 3),
      label: [{ value: '// foo()', location: { uri, range: { start: at(1, 7), end: at(1, 10) } } }],
      textEdits: [{ range: { start: at(3, 3), end: at(3, 3) }, newText: ' // foo()' }],
      paddingLeft: true,
      data,
    });

    // The method now ends on the line of the class's brace: no hint there.
    await server.change(uri, 4, [{ range: { start: at(3, 3), end: at(4, 0) }, text: '' }]);
    assert.deepEqual(await server.requestError('inlayHint/resolve', hints[1]),
      { code: -32801, message: 'stale resolve request' });
    assert.deepEqual(await server.requestError('inlayHint/resolve', { ...hints[1], data: { uri, version: 4 } }),
      { code: -32803, message: 'matching inlay hint' });
    assert.equal(await server.shutdownAndExit(), 0);
  }));
