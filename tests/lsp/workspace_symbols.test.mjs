// The workspace index over the wire: a folder is indexed on the first open
// inside it (with work-done progress when the client supports it), and
// `workspace/symbol` answers from the indexes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { WorkDoneProgress } from 'vscode-languageserver-protocol/node.js';
import { withServer } from './harness.mjs';

// A temporary workspace with `files` (relative path -> text); removed after `body`.
async function withWorkspace(files, body) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vorel-ws-'));
  try {
    for (const [rel, text] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(root, rel)), { recursive: true });
      fs.writeFileSync(path.join(root, rel), text);
    }
    return await body(root, pathToFileURL(root).href);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
}

const workspace = {
  'src/com/example/Widget.java': '/*\n * License.\n */\npackage com.example;\n\nclass Widget {}\n',
  'src/com/example/widget/Gadget.java': 'package com.example.widget;\nclass Gadget {}\n',
  'src/com/example/package-info.java': 'package com.example;\n',
  'src/module-info.java': 'package com.example;\nmodule m {}\n',
  'src/NoPackage.java': 'class NoPackage {}\n',
  '.hidden/com/Hidden.java': 'package com;\nclass Hidden {}\n',
  'out/com/Built.java': 'package com;\nclass Built {}\n',
  '.ignore': 'out/\n',
};

const symbolNames = (symbols) => symbols.map((s) => `${s.containerName}.${s.name}`).sort();

test('first open indexes the folder with progress; symbols follow the query', () =>
  withWorkspace(workspace, (root, rootUri) =>
    withServer({}, async (server) => {
      const created = [];
      const progress = [];
      server.connection.onRequest('window/workDoneProgress/create', (params) => {
        created.push(params);
        // The library delivers `$/progress` by token, not as a plain notification.
        server.connection.onProgress(WorkDoneProgress.type, params.token, (value) => progress.push({ token: params.token, value }));
        return null;
      });
      await server.initialize({ window: { workDoneProgress: true }, textDocument: { diagnostic: {} } },
        { workspaceFolders: [{ uri: rootUri, name: 'ws' }] });
      // Nothing is indexed before a document of the folder is opened.
      assert.deepEqual(await server.request('workspace/symbol', { query: '' }), []);
      await server.open(`${rootUri}/src/com/example/Widget.java`, workspace['src/com/example/Widget.java']);
      await server.open(`${rootUri}/src/NoPackage.java`, workspace['src/NoPackage.java']);
      const all = await server.request('workspace/symbol', { query: '' });
      assert.deepEqual(symbolNames(all), ['com.example.Widget', 'com.example.widget.Gadget']);
      const [widget] = await server.request('workspace/symbol', { query: 'wdg' });
      assert.deepEqual(widget, {
        name: 'Widget', kind: 1, containerName: 'com.example',
        location: { uri: pathToFileURL(path.join(root, 'src/com/example/Widget.java')).href },
      });
      assert.deepEqual(symbolNames(await server.request('workspace/symbol', { query: 'WIDGET' })), ['com.example.Widget']);
      assert.deepEqual(await server.request('workspace/symbol', { query: 'xw' }), []);

      // Two opens, one indexing: one token, one begin and one end.
      assert.deepEqual(created, [{ token: 1 }]);
      assert.deepEqual(progress, [
        { token: 1, value: { kind: 'begin', title: 'Indexing' } },
        { token: 1, value: { kind: 'end', message: '2 files' } },
      ]);
      assert.equal(await server.shutdownAndExit(), 0);
    })));

test('without progress support the folder is indexed silently', () =>
  withWorkspace(workspace, (root, rootUri) =>
    withServer({}, async (server) => {
      const created = [];
      server.connection.onRequest('window/workDoneProgress/create', (params) => created.push(params) && null);
      await server.initialize({ textDocument: { diagnostic: {} } }, { rootUri });
      await server.open(`${rootUri}/src/com/example/Widget.java`, workspace['src/com/example/Widget.java']);
      assert.deepEqual(symbolNames(await server.request('workspace/symbol', { query: 'gadget' })),
        ['com.example.widget.Gadget']);
      assert.deepEqual(created, []);
      assert.deepEqual(server.notifications, []);
      assert.equal(await server.shutdownAndExit(), 0);
    })));

test('at most 128 symbols', () => {
  const files = {};
  for (let i = 0; i < 300; i++) files[`p/Type${i}.java`] = `package p;\nclass Type${i} {}\n`;
  return withWorkspace(files, (root, rootUri) =>
    withServer({}, async (server) => {
      await server.initialize({ textDocument: { diagnostic: {} } }, { rootUri });
      await server.open(`${rootUri}/p/Type0.java`, files['p/Type0.java']);
      assert.equal((await server.request('workspace/symbol', { query: 'type' })).length, 128);
      assert.equal((await server.request('workspace/symbol', { query: 'type299' })).length, 1);
      assert.equal(await server.shutdownAndExit(), 0);
    }));
});

test('a folder that is no file URI fails the open', () =>
  withServer({}, async (server) => {
    await server.initialize({ textDocument: { diagnostic: {} } },
      { workspaceFolders: [{ uri: 'https://example.com/repo', name: 'remote' }] });
    await server.open('https://example.com/repo/A.java', 'class A {}');
    assert.equal(await server.nextLog(), 'vorel[textDocument/didOpen]: valid workspace root');
    assert.deepEqual(await server.requestError('textDocument/diagnostic', { textDocument: { uri: 'https://example.com/repo/A.java' } }),
      { code: -32803, message: 'document not open: https://example.com/repo/A.java' });
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('folders added later are indexed on their first open; removed ones drop their symbols', () =>
  withWorkspace(workspace, (root, rootUri) =>
    withServer({}, async (server) => {
      await server.initialize({ textDocument: { diagnostic: {} } }, { workspaceFolders: [] });
      await server.notify('workspace/didChangeWorkspaceFolders', {
        event: { added: [{ uri: `${rootUri}/src`, name: 'src' }], removed: [] },
      });
      await server.open(`${rootUri}/src/com/example/Widget.java`, workspace['src/com/example/Widget.java']);
      assert.deepEqual(symbolNames(await server.request('workspace/symbol', { query: 'dget' })),
        ['com.example.Widget', 'com.example.widget.Gadget']);
      await server.notify('workspace/didChangeWorkspaceFolders', {
        event: { added: [], removed: [{ uri: `${rootUri}/src`, name: 'src' }] },
      });
      assert.deepEqual(await server.request('workspace/symbol', { query: 'dget' }), []);
      assert.deepEqual(server.notifications, []);
      assert.equal(await server.shutdownAndExit(), 0);
    })));
