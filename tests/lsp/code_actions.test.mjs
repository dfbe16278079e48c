// Code actions over the wire: listing with every `context.only`, resolving
// quick fixes, "Organize Imports" and "Fix all" in both edit forms, and the
// resolve failures. Resolved edits are applied here and the result is checked
// again by `vorel check`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { binary, capabilitiesWith, withServer } from './harness.mjs';

const uri = 'file:///w/A.java';
const range = (l1, c1, l2, c2) => ({ start: { line: l1, character: c1 }, end: { line: l2, character: c2 } });

const actionCapabilities = (...more) => {
  const caps = capabilitiesWith('textDocument.codeAction.dataSupport', 'textDocument.publishDiagnostics.dataSupport', ...more);
  caps.textDocument.codeAction.resolveSupport = { properties: ['edit'] };
  caps.general = { positionEncodings: ['utf-8'] };
  return caps;
};

// Opens `text` in a push client and returns its pushed diagnostics.
async function openWithDiagnostics(server, text, version = 1) {
  await server.open(uri, text, { version });
  return (await server.nextNotification('textDocument/publishDiagnostics')).diagnostics;
}

async function listActions(server, diagnostics, only) {
  const context = only === undefined ? { diagnostics } : { diagnostics, only };
  return server.request('textDocument/codeAction', { textDocument: { uri }, range: range(0, 0, 0, 0), context });
}

// Offsets of (line, byte column) in a UTF-8 text.
function offset(text, { line, character }) {
  let at = 0;
  for (let l = 0; l < line; l++) at = text.indexOf('\n', at) + 1;
  return Buffer.byteLength(text.slice(0, at)) + character;
}

function editsOf(action) {
  const { edit } = action;
  return edit.documentChanges ? edit.documentChanges[0].edits : edit.changes[uri];
}

// Applies the edits of a resolved action as a client does: every range
// refers to the unchanged text (positions in UTF-8 here).
function apply(text, action) {
  const bytes = Buffer.from(text);
  const edits = editsOf(action)
    .map((e) => ({ start: offset(text, e.range.start), end: offset(text, e.range.end), newText: e.newText }))
    .sort((a, b) => b.start - a.start);
  let out = bytes;
  for (const e of edits)
    out = Buffer.concat([out.subarray(0, e.start), Buffer.from(e.newText), out.subarray(e.end)]);
  return out.toString();
}

// Rule names `vorel check` reports on `text`.
function checkRules(text) {
  const run = spawnSync(binary, ['check', '--output-format', 'concise', '--stdin-filename', 'A.java', '-'], { input: text });
  return [...run.stdout.toString().matchAll(/\[([a-z-]+)\]/g)].map((m) => m[1]);
}

test('listing: no actions without dataSupport or edit resolve support', async () => {
  for (const caps of [{}, capabilitiesWith('textDocument.codeAction.dataSupport')]) {
    await withServer({}, async (server) => {
      await server.initialize(caps);
      await server.open(uri, 'class A { long a = 1l; }');
      assert.deepEqual(await listActions(server, []), []);
      assert.equal(await server.shutdownAndExit(), 0);
    });
  }
});

test('listing: every context.only case, in the fixed order', () =>
  withServer({}, async (server) => {
    await server.initialize(actionCapabilities());
    const diagnostics = await openWithDiagnostics(server, 'class A { long a = 1l; }', 5);
    const fix = 'lowercase-long-literal: Replace with uppercase L suffix to improve legibility';
    const cases = [
      [undefined, [fix, 'Organize Imports', 'Fix all']],
      [[], []],
      [['quickfix'], [fix]],
      [['source'], ['Organize Imports', 'Fix all']],
      [['source.organizeImports'], ['Organize Imports']],
      [['source.fixAll'], ['Fix all']],
    ];
    for (const [only, titles] of cases) {
      const actions = await listActions(server, diagnostics, only);
      assert.deepEqual(actions.map((a) => a.title), titles, JSON.stringify(only));
      for (const a of actions) assert.deepEqual(a.data, { uri, version: 5 });
    }
    const [quick] = await listActions(server, diagnostics, ['quickfix']);
    assert.deepEqual(quick.diagnostics, [diagnostics[0]]);
    assert.equal(quick.kind, 'quickfix');
    assert.equal(quick.isPreferred, true);
    assert.equal('edit' in quick, false);
    // A code-less diagnostic's fix text is the title alone.
    const [bare] = await listActions(server, [{ range: range(0, 0, 0, 1), message: 'm', data: { fix: 'x' } }], ['quickfix']);
    assert.equal(bare.title, 'x');
    // A payload without `fix` fails the request.
    const error = await server.requestError('textDocument/codeAction', {
      textDocument: { uri }, range: range(0, 0, 0, 0), context: { diagnostics: [{ range: range(0, 0, 0, 1), message: 'm', data: {} }] },
    });
    assert.deepEqual(error, { code: -32803, message: 'missing field `fix`' });
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('resolve: quick fix, Organize Imports and Fix all in changes and documentChanges form', async () => {
  for (const documentChanges of [false, true]) {
    await withServer({}, async (server) => {
      const caps = actionCapabilities();
      if (documentChanges) caps.workspace = { workspaceEdit: { documentChanges: true } };
      await server.initialize(caps);
      let open = false;
      const resolveText = async (text, only) => {
        if (open) {
          await server.close(uri);
          assert.deepEqual(await server.nextNotification('textDocument/publishDiagnostics'), { uri, diagnostics: [] });
        }
        open = true;
        const diagnostics = await openWithDiagnostics(server, text, 7);
        const [action] = await listActions(server, diagnostics, only);
        const resolved = await server.request('codeAction/resolve', action);
        if (resolved.edit && documentChanges) {
          assert.equal(resolved.edit.changes, undefined);
          assert.deepEqual(resolved.edit.documentChanges[0].textDocument, { uri, version: 7 });
        }
        if (resolved.edit && !documentChanges) assert.deepEqual(Object.keys(resolved.edit.changes), [uri]);
        return resolved;
      };

      // Quick fix: an empty catch block's parameter becomes `_`.
      const swallowed = 'class A {\n  void f() {\n    try {} catch (Exception e) {}\n  }\n}\n';
      const quick = await resolveText(swallowed, ['quickfix']);
      assert.deepEqual(editsOf(quick), [{ range: range(2, 28, 2, 29), newText: '_' }]);
      assert.deepEqual(checkRules(apply(swallowed, quick)), []);

      // Organize Imports: one import gives no edit; an unsorted block one edit,
      // and the comment above the moved import stays with it.
      const single = await resolveText('import a.A;\nclass A {}\n', ['source.organizeImports']);
      assert.equal('edit' in single, false);
      const unsorted = 'import c.C;\n// about a\nimport a.A;\nimport b.B;\n\nclass A {}\n';
      const organized = await resolveText(unsorted, ['source.organizeImports']);
      assert.equal(editsOf(organized).length, 1);
      assert.equal(apply(unsorted, organized), '// about a\nimport a.A;\nimport b.B;\nimport c.C;\n\nclass A {}\n');

      // Fix all without overlaps: one edit per fix, against the unchanged text.
      const literals = 'class A {\n  long a = 1l;\n  long b = 2l;\n}\n';
      const separate = await resolveText(literals, ['source.fixAll']);
      assert.deepEqual(editsOf(separate), [
        { range: range(2, 11, 2, 13), newText: '2L' },
        { range: range(1, 11, 1, 13), newText: '1L' },
      ]);
      assert.deepEqual(checkRules(apply(literals, separate)), []);

      // Fix all with a wrapped import that is also out of order: the edits
      // overlap, so one edit replaces the whole document. The comment above
      // the first import stays above the block.
      const wrapped = 'package p;\n\n// keep me\nimport c.\n    C;\nimport a.A;\n\nclass A { long x = 1l; }\n';
      const whole = await resolveText(wrapped, ['source.fixAll']);
      assert.equal(editsOf(whole).length, 1);
      assert.deepEqual(editsOf(whole)[0].range, range(0, 0, 8, 0));
      const fixed = apply(wrapped, whole);
      assert.match(fixed, /\n\/\/ keep me\nimport a\.A;\nimport c\. +C;\n/);
      assert.deepEqual(checkRules(fixed), []);
      assert.equal(await server.shutdownAndExit(), 0);
    });
  }
});

test('resolve: failures', () =>
  withServer({}, async (server) => {
    await server.initialize(actionCapabilities());
    const diagnostics = await openWithDiagnostics(server, 'class A {\n  long a = 1l;\n}\n', 1);
    const [quick, organize] = await listActions(server, diagnostics);
    const good = diagnostics[0];
    const cases = [
      [{ ...organize, data: undefined }, -32803, 'data should be preserved'],
      [{ ...organize, data: { uri: 'file:///w/B.java', version: 1 } }, -32803, 'document not open: file:///w/B.java'],
      [{ ...organize, kind: undefined }, -32803, 'invalid or missing kind'],
      [{ ...organize, kind: 'refactor.extract' }, -32803, 'invalid or missing kind'],
      [{ ...quick, diagnostics: [] }, -32803, 'missing diagnostics'],
      [{ ...quick, diagnostics: [{ ...good, range: range(9, 0, 9, 1) }] }, -32803, 'valid range'],
      [{ ...quick, diagnostics: [{ ...good, code: undefined }] }, -32803, 'invalid or missing code'],
      [{ ...quick, diagnostics: [{ ...good, code: 30 }] }, -32803, 'invalid or missing code'],
      [{ ...quick, diagnostics: [{ ...good, code: 'no-such-rule' }] }, -32803, 'invalid code'],
    ];
    for (const [action, code, message] of cases)
      assert.deepEqual(await server.requestError('codeAction/resolve', action), { code, message }, message);

    // Any change makes listed actions stale.
    await server.change(uri, 2, [{ range: range(0, 0, 0, 0), text: ' ' }]);
    assert.deepEqual(await server.requestError('codeAction/resolve', quick), { code: -32801, message: 'stale resolve request' });
    await server.close(uri);
    assert.deepEqual(await server.requestError('codeAction/resolve', quick), { code: -32803, message: `document not open: ${uri}` });
    assert.equal(await server.shutdownAndExit(), 0);
  }));
