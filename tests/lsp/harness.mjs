// Shared helpers of the end-to-end server tests: start the built `vorel
// server` (over pipes, or over `--socket`), talk to it through Microsoft's
// LSP client library, collect what it sends, and collect its exit status.
//
//   const server = await startServer();            // or startServer({ socket: true })
//   await server.initialize({ general: { positionEncodings: ['utf-8'] } });
//   server.open('file:///w/A.java', 'class A {}');
//   const diags = await server.nextNotification('textDocument/publishDiagnostics');
//   const error = await server.requestError('textDocument/hover', params);  // {code, message}
//   assert.equal(await server.shutdownAndExit(), 0);
//
// The binary is $VOREL_BINARY, else build/vorel of this checkout.
import { spawn } from 'node:child_process';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  createProtocolConnection,
  StreamMessageReader,
  StreamMessageWriter,
} from 'vscode-languageserver-protocol/node.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const binary = process.env.VOREL_BINARY ?? path.resolve(here, '../../build/vorel');

/** A client capability object with every given dotted flag set to true. */
export function capabilitiesWith(...flags) {
  const out = {};
  for (const flag of flags) {
    let at = out;
    const steps = flag.split('.');
    for (const step of steps.slice(0, -1)) at = at[step] ??= {};
    at[steps.at(-1)] = true;
  }
  return out;
}

async function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function connectWithRetry(port, deadline) {
  for (;;) {
    try {
      return await new Promise((resolve, reject) => {
        const socket = net.connect(port, '127.0.0.1');
        socket.once('connect', () => resolve(socket));
        socket.once('error', reject);
      });
    } catch (error) {
      if (Date.now() > deadline) throw error;
      await new Promise((r) => setTimeout(r, 20));
    }
  }
}

export class Server {
  constructor(child, input, output) {
    this.child = child;
    this.input = input;  // what the server reads
    this.stderr = '';
    child.stderr.on('data', (d) => (this.stderr += d));
    this.exit = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
    this.notifications = [];
    this.registrations = [];
    this.waiters = [];
    this.connection = createProtocolConnection(
      new StreamMessageReader(output),
      new StreamMessageWriter(input),
    );
    this.connection.onNotification((method, params) => {
      this.notifications.push({ method, params });
      this.wake();
    });
    this.connection.onRequest('client/registerCapability', (params) => {
      this.registrations.push(params);
      this.wake();
      return null;
    });
    // Errors after the server is gone are expected in exit tests.
    this.connection.onError(() => {});
    this.connection.onClose(() => {});
    this.connection.listen();
  }

  wake() {
    for (const w of this.waiters.splice(0)) w();
  }

  /** Resolves once `predicate()` is truthy (checked on every message). */
  async until(predicate, what, timeoutMs = 5000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = predicate();
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => {
        this.waiters.push(resolve);
        setTimeout(resolve, 50);
      });
    }
  }

  /** The first not yet taken notification of `method` (optionally matching). */
  async nextNotification(method, match = () => true, timeoutMs) {
    const found = await this.until(
      () => this.notifications.find((n) => n.method === method && !n.taken && match(n.params)),
      method,
      timeoutMs,
    );
    found.taken = true;
    return found.params;
  }

  async initialize(capabilities = {}, extra = {}) {
    const result = await this.connection.sendRequest('initialize', {
      processId: process.pid,
      rootUri: null,
      capabilities,
      ...extra,
    });
    await this.connection.sendNotification('initialized', {});
    return result;
  }

  request(method, params) {
    return this.connection.sendRequest(method, params);
  }

  /** The error a request is answered with, as {code, message}; fails on a result. */
  async requestError(method, params) {
    try {
      const result = await this.connection.sendRequest(method, params);
      throw new Error(`${method} answered with a result: ${JSON.stringify(result)}`);
    } catch (error) {
      if (error.code === undefined) throw error;
      return { code: error.code, message: error.message };
    }
  }

  notify(method, params) {
    return this.connection.sendNotification(method, params);
  }

  open(uri, text, { languageId = 'java', version = 1 } = {}) {
    return this.notify('textDocument/didOpen', { textDocument: { uri, languageId, version, text } });
  }

  change(uri, version, contentChanges) {
    return this.notify('textDocument/didChange', { textDocument: { uri, version }, contentChanges });
  }

  close(uri) {
    return this.notify('textDocument/didClose', { textDocument: { uri } });
  }

  /** The next `window/logMessage` text. */
  async nextLog(timeoutMs) {
    return (await this.nextNotification('window/logMessage', () => true, timeoutMs)).message;
  }

  /** Closes the server's input and returns its exit status. */
  async endInput() {
    this.input.end();
    return this.exitStatus();
  }

  async shutdownAndExit() {
    await this.connection.sendRequest('shutdown');
    await this.connection.sendNotification('exit');
    return this.exitStatus();
  }

  /** The exit status; kills the server and fails if it has not ended in time. */
  async exitStatus(timeoutMs = 5000) {
    let timer;
    const timeout = new Promise((resolve) => (timer = setTimeout(() => resolve(null), timeoutMs)));
    const ended = await Promise.race([this.exit, timeout]);
    clearTimeout(timer);
    if (ended === null) {
      this.child.kill('SIGKILL');
      throw new Error('server did not exit');
    }
    this.connection.dispose();
    return ended.code;
  }

  /** Ends the server whatever its state (for test clean-up). */
  kill() {
    this.connection.dispose();
    this.child.kill('SIGKILL');
  }
}

/** Starts `vorel server`, over pipes or, with `socket: true`, over TCP. */
export async function startServer({ socket = false } = {}) {
  if (!socket) {
    const child = spawn(binary, ['server'], { stdio: ['pipe', 'pipe', 'pipe'] });
    return new Server(child, child.stdin, child.stdout);
  }
  const port = await freePort();
  const child = spawn(binary, ['server', '--stdio', '--socket', String(port)], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const stream = await connectWithRetry(port, Date.now() + 5000);
  const server = new Server(child, stream, stream);
  server.port = port;
  return server;
}

/** Runs `body(server)` with a started server that is killed afterwards if still running. */
export async function withServer(options, body) {
  const server = await startServer(options);
  try {
    return await body(server);
  } finally {
    if (server.child.exitCode === null && server.child.signalCode === null) server.kill();
  }
}
