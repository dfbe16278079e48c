// Document synchronisation over the wire: push diagnostics around open,
// change and close, and every failure of the sync notifications.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { capabilitiesWith, withServer } from './harness.mjs';

const uri = 'file:///w/A.java';
const range = (l1, c1, l2, c2) => ({ start: { line: l1, character: c1 }, end: { line: l2, character: c2 } });

test('push mode publishes on open and change, and an empty list on close', () =>
  withServer({}, async (server) => {
    await server.initialize(capabilitiesWith('textDocument.publishDiagnostics.versionSupport'));
    await server.open(uri, 'class A {}', { version: 3 });
    assert.deepEqual(await server.nextNotification('textDocument/publishDiagnostics'), {
      uri, version: 3, diagnostics: [],
    });
    await server.change(uri, 4, [{ range: range(0, 6, 0, 7), text: 'B' }]);
    assert.equal((await server.nextNotification('textDocument/publishDiagnostics')).version, 4);
    await server.close(uri);
    assert.deepEqual(await server.nextNotification('textDocument/publishDiagnostics'), {
      uri, diagnostics: [],
    });
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('a pull client gets nothing pushed', () =>
  withServer({}, async (server) => {
    await server.initialize({ textDocument: { diagnostic: {} } });
    await server.open(uri, 'class A {}');
    await server.close(uri);
    await server.requestError('textDocument/completion', {});
    assert.deepEqual(server.notifications, []);
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('sync failures are logged and leave the store consistent', () =>
  withServer({}, async (server) => {
    await server.initialize({ textDocument: { diagnostic: {} } });
    const failures = [
      [() => server.close(uri), 'textDocument/didClose', 'was not previously open'],
      [() => server.change(uri, 2, []), 'textDocument/didChange', 'document not open'],
      [() => server.open(uri, 'class A {}'), null, null],
      [() => server.open(uri, 'class A {}'), 'textDocument/didOpen', 'was previously already open'],
      [() => server.change(uri, 2, [{ range: range(0, 4, 0, 2), text: '' }]),
        'textDocument/didChange', 'illegal slice'],
      [() => server.change(uri, 2, [{ range: range(3, 0, 3, 0), text: '' }]),
        'textDocument/didChange', 'illegal range'],
      [() => server.change(uri, 2, [{ range: range(0, 0, 0, 0), text: 'x' }]), null, null],
      [() => server.open('file:///w/B.java', 'x', { languageId: 'Java' }),
        'textDocument/didOpen', 'non-java language_id: Java'],
      [() => server.change('file:///w/B.java', 2, [{ text: 'y' }]), null, null],
      [() => server.close('file:///w/B.java'), null, null],
      [() => server.close(uri), null, null],
    ];
    for (const [send, method, error] of failures) {
      await send();
      // A round trip: any log message of that notification has arrived by now.
      await server.requestError('textDocument/completion', {});
      const logs = server.notifications.filter((n) => !n.taken).map((n) => n.params.message);
      server.notifications.forEach((n) => (n.taken = true));
      assert.deepEqual(logs, method ? [`vorel[${method}]: ${error}`] : [], String(send));
    }
    assert.equal(await server.shutdownAndExit(), 0);
  }));
