// Hover over the wire: a keyword's explanation for a Markdown client and a
// parameter's type and role for a plain-text client, in UTF-16 positions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withServer } from './harness.mjs';

const uri = 'file:///w/A.java';
// "é" in the comment makes UTF-16 characters differ from byte columns.
const text = 'class A {\n  /* é */ int twice(int count) {\n    return count * 2;\n  }\n}\n';

test('textDocument/hover answers keywords and locals', () =>
  withServer({}, async (server) => {
    await server.initialize({ textDocument: { hover: { contentFormat: ['markdown'] } } });
    await server.open(uri, text);
    const keyword = await server.request('textDocument/hover', {
      textDocument: { uri }, position: { line: 1, character: 11 },
    });
    assert.deepEqual(keyword, {
      contents: {
        kind: 'markdown',
        value: '```java\nint\n```\n---\n`integer type`\n\n'
          + '32-bit signed integer: -2,147,483,648 .. 2,147,483,647.\n\n'
          + '[JLS §4.2.1](https://docs.oracle.com/javase/specs/jls/se26/html/jls-4.html#jls-4.2.1)\n',
      },
      range: { start: { line: 1, character: 10 }, end: { line: 1, character: 13 } },
    });
    const local = await server.request('textDocument/hover', {
      textDocument: { uri }, position: { line: 2, character: 12 },
    });
    assert.deepEqual(local, {
      contents: { kind: 'markdown', value: '```java\nint count\n```\n---\n`parameter`\n' },
      range: { start: { line: 2, character: 11 }, end: { line: 2, character: 16 } },
    });
    const nothing = await server.request('textDocument/hover', {
      textDocument: { uri }, position: { line: 2, character: 4 + 'return count '.length },
    });
    assert.equal(nothing, null);
    assert.deepEqual(await server.requestError('textDocument/hover', {
      textDocument: { uri }, position: { line: 9, character: 0 },
    }), { code: -32803, message: 'should be valid offset' });
    assert.equal(await server.shutdownAndExit(), 0);
  }));
