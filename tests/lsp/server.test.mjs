// Handshake, capabilities, exit statuses, unsupported methods and
// cancellation of `vorel server`, driven through Microsoft's LSP client.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { CancellationTokenSource } from 'vscode-languageserver-protocol/node.js';
import { binary, capabilitiesWith, withServer } from './harness.mjs';

const java = [{ language: 'java' }];

test('a request before initialize gets -32002 and initialize still works', () =>
  withServer({}, async (server) => {
    await server.notify('$/setTrace', { value: 'off' });
    const error = await server.requestError('textDocument/hover', {
      textDocument: { uri: 'file:///A.java' },
      position: { line: 0, character: 0 },
    });
    assert.equal(error.code, -32002);
    assert.match(error.message, /^expected initialize request, got .*textDocument\/hover/);
    const result = await server.initialize();
    // One version for the server and the command line (a generated header).
    const printed = execFileSync(binary, ['--version'], { encoding: 'utf8' });
    assert.match(printed, /^vorel \d+\.\d+\.\d+\n$/);
    assert.deepEqual(result.serverInfo, { name: 'vorel', version: printed.slice(6, -1) });
    assert.equal(result.capabilities.positionEncoding, 'utf-16');
    assert.equal(await server.shutdownAndExit(), 0);
    assert.equal(server.notifications.length, 0);  // $/setTrace was dropped silently
  }));

test('the first position encoding the client lists is chosen', () =>
  withServer({}, async (server) => {
    const result = await server.initialize({ general: { positionEncodings: ['utf-8', 'utf-16'] } });
    assert.equal(result.capabilities.positionEncoding, 'utf-8');
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('static capabilities, and no registration request, without dynamic flags', () =>
  withServer({}, async (server) => {
    const { capabilities } = await server.initialize({ textDocument: {} });
    assert.deepEqual(capabilities.foldingRangeProvider, {
      id: 'textDocument/foldingRange',
      documentSelector: java,
    });
    assert.deepEqual(capabilities.textDocumentSync, { openClose: true, change: 2 });
    assert.deepEqual(capabilities.semanticTokensProvider.legend.tokenModifiers, [
      'defaultLibrary', 'definition', 'modification', 'readonly', 'static',
    ]);
    assert.deepEqual(capabilities.workspace, {
      workspaceFolders: { supported: true, changeNotifications: true },
    });
    // A round trip after `initialized`: a registration would have come first.
    await server.requestError('textDocument/completion', {});
    assert.deepEqual(server.registrations, []);
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('dynamic registration replaces the static announcement', () =>
  withServer({}, async (server) => {
    const { capabilities } = await server.initialize(
      capabilitiesWith('textDocument.hover.dynamicRegistration',
        'textDocument.synchronization.dynamicRegistration'),
    );
    assert.equal(capabilities.hoverProvider, undefined);
    assert.equal(capabilities.textDocumentSync, undefined);
    assert.deepEqual(capabilities.definitionProvider, {});
    await server.until(() => server.registrations.length, 'registerCapability');
    const { registrations } = server.registrations[0];
    assert.deepEqual(registrations.map((r) => r.id), [
      'textDocument/didOpen', 'textDocument/didChange', 'textDocument/didClose', 'textDocument/hover',
    ]);
    assert.deepEqual(registrations[1].registerOptions, { documentSelector: java, syncKind: 2 });
    assert.deepEqual(registrations[3], {
      id: 'textDocument/hover',
      method: 'textDocument/hover',
      registerOptions: { documentSelector: java },
    });
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('unsupported requests and unexpected notifications', () =>
  withServer({}, async (server) => {
    await server.initialize();
    for (const method of ['textDocument/completion', 'textDocument/rename', 'initialize']) {
      assert.deepEqual(await server.requestError(method, {}), {
        code: -32601,
        message: 'unhandled request',
      });
    }
    await server.notify('workspace/didChangeConfiguration', { settings: {} });
    assert.equal(await server.nextLog(),
      'vorel[workspace/didChangeConfiguration]: unexpected notification');
    await server.notify('$/setTrace', { value: 'off' });
    await server.notify('initialized', {});
    assert.equal(await server.nextLog(), 'vorel[initialized]: unexpected notification');
    await server.requestError('textDocument/completion', {});
    assert.equal(server.notifications.filter((n) => n.method === 'window/logMessage').length, 2);
    const log = server.notifications.find((n) => n.method === 'window/logMessage');
    assert.equal(log.params.type, 1);
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('a cancelled request gets exactly one answer', () =>
  withServer({}, async (server) => {
    await server.initialize();
    const source = new CancellationTokenSource();
    const answer = server.connection.sendRequest('textDocument/completion', {}, source.token);
    source.cancel();
    await assert.rejects(answer, (e) => e.code === -32601 || e.code === -32800);
    // Cancelling an id that never existed does nothing.
    await server.notify('$/cancelRequest', { id: 'never-sent' });
    await server.requestError('textDocument/completion', {});
    assert.equal(server.notifications.length, 0);
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('workspace folder changes report their failures', () =>
  withServer({}, async (server) => {
    await server.initialize({}, { workspaceFolders: [{ uri: 'file:///w', name: 'w' }] });
    const change = (added, removed) =>
      server.notify('workspace/didChangeWorkspaceFolders', { event: { added, removed } });
    await change([], [{ uri: 'file:///x', name: 'x' }]);
    assert.equal(await server.nextLog(),
      'vorel[workspace/didChangeWorkspaceFolders]: removed nonexistent workspace folder');
    await change([{ uri: 'file:///w2', name: 'w' }], []);
    assert.equal(await server.nextLog(),
      'vorel[workspace/didChangeWorkspaceFolders]: added existing workspace folder');
    await change([{ uri: 'file:///v', name: 'v' }], [{ uri: 'file:///w', name: 'w' }]);
    await server.requestError('textDocument/completion', {});
    assert.equal(server.notifications.length, 2);  // the valid change logged nothing
    assert.equal(await server.shutdownAndExit(), 0);
  }));

test('exit statuses', async (t) => {
  await t.test('end of input while running ends with 0', () =>
    withServer({}, async (server) => {
      await server.initialize();
      assert.equal(await server.endInput(), 0);
    }));
  await t.test('shutdown followed by a request ends with 1', () =>
    withServer({}, async (server) => {
      await server.initialize();
      await server.request('shutdown');
      server.request('textDocument/hover', {}).catch(() => {});
      assert.equal(await server.exitStatus(), 1);
      assert.match(server.stderr, /^Error: unexpected message during shutdown: .*textDocument\/hover/);
    }));
  // A server that ignored `exit` without `shutdown` outlived the clients that
  // restart it by sending `exit` and waiting for the process to end.
  await t.test('exit without shutdown ends with 1', () =>
    withServer({}, async (server) => {
      await server.initialize();
      await server.notify('exit');
      assert.equal(await server.exitStatus(), 1);
      assert.equal(server.stderr, 'Error: exit notification without shutdown\n');
    }));
  await t.test('exit before initialize ends with 1', () =>
    withServer({}, async (server) => {
      await server.notify('exit');
      assert.equal(await server.exitStatus(), 1);
      assert.match(server.stderr, /^Error: expected initialize request, got /);
    }));
  await t.test('anything but initialized after initialize ends with 1', () =>
    withServer({}, async (server) => {
      await server.request('initialize', { capabilities: {} });
      await server.notify('textDocument/didOpen', {});
      assert.equal(await server.exitStatus(), 1);
      assert.match(server.stderr, /^Error: expected initialized notification, got: /);
    }));
  await t.test('end of input before initialize ends with 1', () =>
    withServer({}, async (server) => {
      assert.equal(await server.endInput(), 1);
      assert.equal(server.stderr, 'Error: disconnected channel\n');
    }));
});

test('over a loopback socket', () =>
  withServer({ socket: true }, async (server) => {
    const result = await server.initialize();
    assert.equal(result.serverInfo.name, 'vorel');
    await server.requestError('textDocument/completion', {});
    assert.equal(await server.shutdownAndExit(), 0);
  }));

// Raw bytes: what no client library would send.
function runRaw(input) {
  return new Promise((resolve) => {
    const child = spawn(binary, ['server'], { stdio: ['pipe', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => (stdout += d));
    child.stderr.on('data', (d) => (stderr += d));
    child.on('exit', (code) => resolve({ code, stdout, stderr }));
    child.stdin.end(input);
  });
}

const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;

test('bad frames', async (t) => {
  await t.test('a body that is not JSON is answered -32700 and reading goes on', async () => {
    const { code, stdout } = await runRaw(
      frame('{"jsonrpc": oops') + frame('{"jsonrpc":"2.0","id":"x","method":"foo"}') +
        frame('{"jsonrpc":"2.0","id":7}'),
    );
    assert.equal(code, 1);  // never initialized
    assert.match(stdout, /"code":-32700/);
    assert.match(stdout, /"id":null/);
    assert.match(stdout, /"code":-32002.*"id":"x"/);
    assert.match(stdout, /"code":-32600/);
  });
  await t.test('a frame over the size limit ends the connection with 1', async () => {
    const { code, stderr } = await runRaw('Content-Length: 67108865\r\n\r\n{}');
    assert.equal(code, 1);
    assert.match(stderr, /^Error: message of 67108865 bytes exceeds the limit of 67108864 bytes/);
  });
  await t.test('a header without Content-Length ends the connection with 1', async () => {
    const { code, stderr } = await runRaw('Content-Type: application/json\r\n\r\n{}');
    assert.equal(code, 1);
    assert.equal(stderr, 'Error: missing Content-Length header\n');
  });
});
