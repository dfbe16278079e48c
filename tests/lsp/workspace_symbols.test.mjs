// The workspace index over the wire: a folder is indexed on the first open
// inside it (with work-done progress when the client supports it), and
// `workspace/symbol` answers from the indexes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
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

// Rejects once `ms` pass without `promise` settling: a server that hangs
// fails the test instead of stalling the suite.
function within(ms, promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => (timer = setTimeout(() => reject(new Error(`${what}: no answer in ${ms} ms`)), ms)));
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Workspace folders no editor should name. Each costs only its own root, at
// once: the open is handled and the next request answered.
const kHostileFolders = [
  // Fault: the decoded path was cut at the NUL, and the scan kept entering
  // the same folder: the first open never finished and memory grew.
  { name: 'a NUL at the end of the folder URI',
    setup: (root, rootUri) => {
      fs.mkdirSync(path.join(root, 'sub/inner'), { recursive: true });
      return { folder: `${rootUri}%00`, doc: `${rootUri}%00/A.java` };
    },
    log: 'vorel[textDocument/didOpen]: valid workspace root', symbols: [] },
  // Fault: a fifo named as the folder blocked the main loop for good.
  { name: 'a fifo',
    setup: (root, rootUri) => {
      execFileSync('mkfifo', [path.join(root, 'Fifo.java')]);
      return { folder: `${rootUri}/Fifo.java`, doc: `${rootUri}/Fifo.java` };
    },
    stderr: 'Fifo.java not a regular file', symbols: [] },
  // Fault: a symbolic link to /dev/zero named as the folder was read without end.
  { name: 'a link to /dev/zero',
    setup: (root, rootUri) => {
      fs.symlinkSync('/dev/zero', path.join(root, 'Zero.java'));
      return { folder: `${rootUri}/Zero.java`, doc: `${rootUri}/Zero.java` };
    },
    stderr: 'Zero.java not a regular file', symbols: [] },
  // Fault: a 3 GB sparse file in the folder was read whole: 3 GB of memory
  // and over a minute of a main loop that answered nothing.
  { name: 'a 3 GB sparse file in the folder',
    setup: (root, rootUri) => {
      fs.writeFileSync(path.join(root, 'Big.java'), 'package big;\n');
      fs.truncateSync(path.join(root, 'Big.java'), 3 * 2 ** 30);
      return { folder: rootUri, doc: `${rootUri}/A.java` };
    },
    symbols: ['big.Big'] },
];

for (const c of kHostileFolders) {
  test(`a workspace folder that is ${c.name} costs only its own root`, () =>
    withWorkspace({}, (root, rootUri) =>
      withServer({}, async (server) => {
        const { folder, doc } = c.setup(root, rootUri);
        await server.initialize({ textDocument: { diagnostic: {} } },
          { workspaceFolders: [{ uri: folder, name: 'w' }] });
        await server.open(doc, 'class A {}');
        if (c.log) assert.equal(await server.nextLog(20_000), c.log);
        const symbols = await within(20_000, server.request('workspace/symbol', { query: '' }), 'workspace/symbol');
        assert.deepEqual(symbolNames(symbols), c.symbols);
        if (c.stderr) await server.until(() => server.stderr.includes(c.stderr), c.stderr);
        assert.equal(await server.shutdownAndExit(), 0);
      })));
}
