// Diagnostics over the wire: pushed to clients without pull support, pulled
// by the others, with the fields each client's capabilities allow.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { capabilitiesWith, withServer } from './harness.mjs';

const uri = 'file:///w/A.java';
const docs = 'https://github.com/vorel-dev/vorel/blob/main/docs/rules.md#';
const range = (l1, c1, l2, c2) => ({ start: { line: l1, character: c1 }, end: { line: l2, character: c2 } });
const longHelp = 'Replace with uppercase L suffix to improve legibility';
const text = 'class A {\n  long x = 10l;\n  void f() { int a, b; }\n}\n';

const richFlags = (set) => [
  `textDocument.${set}.relatedInformation`,
  `textDocument.${set}.codeDescriptionSupport`,
  `textDocument.${set}.dataSupport`,
];

test('push: findings appear and disappear as the document changes', () =>
  withServer({}, async (server) => {
    await server.initialize(capabilitiesWith(...richFlags('publishDiagnostics')));
    await server.open(uri, text);
    const opened = await server.nextNotification('textDocument/publishDiagnostics');
    assert.equal(opened.uri, uri);
    assert.equal('version' in opened, false);
    const [long, multiple] = opened.diagnostics;
    assert.deepEqual(long, {
      range: range(1, 11, 1, 14),
      severity: 4,
      code: 'lowercase-long-literal',
      codeDescription: { href: `${docs}lowercase-long-literal` },
      source: 'vorel',
      message: 'Lowercase long integer literal: `10l`',
      relatedInformation: [{ location: { uri, range: range(1, 11, 1, 14) }, message: longHelp }],
      data: { fix: longHelp },
    });
    assert.equal(multiple.code, 'multiple-declaration');
    assert.equal(multiple.severity, 3);
    assert.equal('data' in multiple, false);
    assert.deepEqual(multiple.relatedInformation, [
      { location: { uri, range: range(2, 17, 2, 18) }, message: 'First variable' },
      { location: { uri, range: range(2, 20, 2, 21) }, message: 'Additional variable' },
      { location: { uri, range: range(2, 20, 2, 21) }, message: 'Move `b` to separate declaration' },
    ]);

    // Typing the upper-case suffix makes the literal's finding go away.
    await server.change(uri, 2, [{ range: range(1, 13, 1, 14), text: 'L' }]);
    const changed = await server.nextNotification('textDocument/publishDiagnostics');
    assert.deepEqual(changed.diagnostics.map((d) => d.code), ['multiple-declaration']);
    await server.close(uri);
    assert.deepEqual(await server.nextNotification('textDocument/publishDiagnostics'), {
      uri, diagnostics: [],
    });
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('pull: a full report without result id; nothing is pushed', () =>
  withServer({}, async (server) => {
    await server.initialize({ textDocument: { diagnostic: { markupMessageSupport: true } } });
    await server.open(uri, text);
    const report = await server.request('textDocument/diagnostic', { textDocument: { uri } });
    assert.equal(report.kind, 'full');
    assert.equal('resultId' in report, false);
    assert.deepEqual(report.items[0], {
      range: range(1, 11, 1, 14),
      severity: 4,
      code: 'lowercase-long-literal',
      source: 'vorel',
      message: { kind: 'markdown', value: 'Lowercase long integer literal: `10l`' },
    });
    // A report after a change reflects the new text.
    await server.change(uri, 2, [{ range: range(1, 13, 1, 14), text: 'L' }]);
    const after = await server.request('textDocument/diagnostic', { textDocument: { uri } });
    assert.deepEqual(after.items.map((d) => d.code), ['multiple-declaration']);
    assert.deepEqual(server.notifications.filter((n) => n.method === 'textDocument/publishDiagnostics'), []);
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('pull: only "Visual Studio Code" reads the publishDiagnostics flags', async () => {
  for (const [name, rich] of [['Visual Studio Code', true], ['Visual Studio Code - Insiders', false], [undefined, false]]) {
    await withServer({}, async (server) => {
      const capabilities = capabilitiesWith(...richFlags('publishDiagnostics'));
      capabilities.textDocument.diagnostic = {};
      await server.initialize(capabilities, name ? { clientInfo: { name } } : {});
      await server.open(uri, text);
      const { items } = await server.request('textDocument/diagnostic', { textDocument: { uri } });
      for (const field of ['data', 'relatedInformation', 'codeDescription'])
        assert.equal(field in items[0], rich, `${name}: ${field}`);
      assert.equal(await server.shutdownAndExit(), 0);
    });
  }
});

test('pull: the file name rule reads the path of the document URI', () =>
  withServer({}, async (server) => {
    await server.initialize({ textDocument: { diagnostic: {} } });
    const codes = async (u) => {
      await server.open(u, 'class Bar {}');
      const { items } = await server.request('textDocument/diagnostic', { textDocument: { uri: u } });
      return items.map((d) => d.code);
    };
    assert.deepEqual(await codes('file:///w/My%20Foo.java'), ['wrong-filename']);
    assert.deepEqual(await codes('file:///w/Bar.java'), []);
    assert.deepEqual(await codes('untitled:Untitled-1'), []);
    assert.equal(await server.shutdownAndExit(), 0);
  }));
