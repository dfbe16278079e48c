// A hostile or careless client: bodies the JSON reader refuses, nesting deep
// enough to exhaust a stack, a client that stops reading its answers, and
// `shutdown` / `exit` while long requests run. Whatever the client sends,
// the server answers every request exactly once and ends only when told.
// Bytes that no client library would send go through a raw frame writer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { binary, withServer } from './harness.mjs';

const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
const message = (fields) => frame(JSON.stringify({ jsonrpc: '2.0', ...fields }));
const deep = (levels) => '['.repeat(levels) + ']'.repeat(levels);
const uri = 'file:///w/A.java';
const initialize = message({ id: 'init', method: 'initialize', params: { capabilities: {} } }) +
  message({ method: 'initialized', params: {} });
const open = (text) =>
  message({ method: 'textDocument/didOpen', params: { textDocument: { uri, languageId: 'java', version: 1, text } } });

// The server over pipes, fed raw bytes; its answers parsed as they come.
class RawServer {
  constructor() {
    this.child = spawn(binary, ['server'], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.messages = [];
    this.pending = Buffer.alloc(0);
    this.stderr = '';
    this.waiters = [];
    this.child.stderr.on('data', (d) => (this.stderr += d));
    this.child.stdin.on('error', () => {});
    this.child.stdout.on('data', (d) => this.take(d));
    this.exit = new Promise((resolve) => this.child.on('exit', (code) => resolve(code)));
  }

  take(data) {
    this.pending = Buffer.concat([this.pending, data]);
    for (;;) {
      const end = this.pending.indexOf('\r\n\r\n');
      if (end < 0) break;
      const length = Number(/Content-Length: (\d+)/i.exec(this.pending.subarray(0, end).toString())[1]);
      if (this.pending.length < end + 4 + length) break;
      this.messages.push(JSON.parse(this.pending.subarray(end + 4, end + 4 + length).toString()));
      this.pending = this.pending.subarray(end + 4 + length);
    }
    for (const w of this.waiters.splice(0)) w();
  }

  write(bytes) {
    this.child.stdin.write(bytes);
  }

  /** The first message matching `predicate`, waiting up to `timeoutMs`. */
  async next(predicate, what, timeoutMs = 20000) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const found = this.messages.find(predicate);
      if (found) return found;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => {
        this.waiters.push(resolve);
        setTimeout(resolve, 100);
      });
    }
  }

  answer(id) {
    return this.next((m) => m.id === id && !m.method, `the answer to ${id}`);
  }

  async exitStatus(timeoutMs = 20000) {
    let timer;
    const timeout = new Promise((resolve) => (timer = setTimeout(() => resolve('running'), timeoutMs)));
    const code = await Promise.race([this.exit, timeout]);
    clearTimeout(timer);
    if (code === 'running') this.child.kill('SIGKILL');
    return code;
  }
}

async function withRaw(body) {
  const server = new RawServer();
  try {
    return await body(server);
  } finally {
    if (server.child.exitCode === null && server.child.signalCode === null) server.child.kill('SIGKILL');
  }
}

const parseErrors = (server) => server.messages.filter((m) => m.error?.code === -32700 && m.id === null);

// Each body once ended the process (SIGABRT for numbers out of range,
// SIGSEGV for deep nesting); each is now answered -32700 and reading goes on.
const refused = [
  ['a number out of range', '{"jsonrpc":"2.0","id":5,"method":"textDocument/hover","params":1e400}'],
  ['a negative number out of range', '{"jsonrpc":"2.0","method":"$/x","params":{"a":[-1e400]}}'],
  ['100,000 nested arrays', `{"jsonrpc":"2.0","id":6,"method":"x","params":${deep(100000)}}`],
  ['nesting one level past the limit', `{"jsonrpc":"2.0","id":6,"method":"x","params":${deep(512)}}`],
  [
    'a deep diagnostic in textDocument/codeAction',
    `{"jsonrpc":"2.0","id":8,"method":"textDocument/codeAction","params":{"textDocument":{"uri":"${uri}"},` +
      `"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},` +
      `"context":{"diagnostics":[{"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}},` +
      `"message":"m","data":${deep(100000)}}]}}}`,
  ],
  [
    'deep extra fields of a codeAction/resolve item',
    `{"jsonrpc":"2.0","id":9,"method":"codeAction/resolve","params":{"title":"t",` +
      `"data":{"uri":"${uri}","version":1,"extra":${deep(40000)}}}}`,
  ],
];

test('bodies the reader refuses are answered -32700 and reading goes on', async (t) => {
  const stages = [
    ['before initialize', ''],
    ['while running', initialize + open('class A {}\n')],
  ];
  for (const [stage, prefix] of stages) {
    await t.test(stage, () =>
      withRaw(async (server) => {
        server.write(prefix + refused.map(([, body]) => frame(body)).join(''));
        const probe = stage === 'before initialize' ? 'initialize' : 'textDocument/completion';
        server.write(message({ id: 'probe', method: probe, params: { capabilities: {} } }));
        await server.answer('probe');
        assert.equal(parseErrors(server).length, refused.length);
        // No refused request was delivered: none of their ids was answered.
        for (const id of [5, 6, 8, 9]) assert.equal(server.messages.filter((m) => m.id === id).length, 0);
        server.write(
          (stage === 'before initialize' ? message({ method: 'initialized', params: {} }) : '') +
            message({ id: 'end', method: 'shutdown' }),
        );
        await server.answer('end');
        server.write(message({ method: 'exit' }));
        assert.equal(await server.exitStatus(), 0);
      }));
  }
  await t.test('after shutdown, still waiting for exit', () =>
    withRaw(async (server) => {
      server.write(initialize + message({ id: 'down', method: 'shutdown' }));
      await server.answer('down');
      server.write(frame(refused[2][1]) + frame(refused[0][1]) + message({ method: 'exit' }));
      assert.equal(await server.exitStatus(), 0);
      assert.equal(parseErrors(server).length, 2);
    }));
  await t.test('nesting at the limit is read', () =>
    withRaw(async (server) => {
      server.write(initialize + frame(`{"jsonrpc":"2.0","id":7,"method":"x","params":${deep(511)}}`));
      assert.equal((await server.answer(7)).error.code, -32601);
      assert.equal(parseErrors(server).length, 0);
    }));
});

// A Java file whose semantic tokens take a while: many methods, each with
// locals, parameters, calls and fields.
function largeJava(methods) {
  const body = [];
  for (let i = 0; i < methods; i++)
    body.push(`  static int m${i}(int a, String s) { int x = a + ${i}; s.length(); return x * FIELD; }`);
  return `class Large {\n  static final int FIELD = 3;\n${body.join('\n')}\n}\n`;
}
// Large enough that its requests are still running when the session ends;
// the sanitizer passes, where the server runs several times slower, set a
// smaller LARGE_METHODS.
const large = largeJava(Number(process.env.LARGE_METHODS ?? 20000));
const tokens = (server) => server.request('textDocument/semanticTokens/full', { textDocument: { uri } });

// Jobs still running at `shutdown` were never answered, and the workers could
// read compiled queries and tables that the end of the process destroys
// (found under the sanitizers). Each request gets one answer before the
// `shutdown` answer, and every way of ending with jobs running ends cleanly.
test('ending while semantic token requests run', async (t) => {
  await t.test('shutdown answers every running request first, then exit ends with 0', () =>
    withServer({}, async (server) => {
      await server.initialize();
      await server.open(uri, large);
      const settled = [];
      const running = [1, 2, 3, 4].map((n) =>
        tokens(server).then(
          (result) => settled.push(`tokens ${n}: ${result.data.length > 0 ? 'result' : 'empty'}`),
          (error) => settled.push(`tokens ${n}: ${error.code}`),
        ));
      const shutdown = server.request('shutdown').then(() => settled.push('shutdown'));
      await Promise.all([...running, shutdown]);
      assert.equal(settled.at(-1), 'shutdown');
      for (const line of settled.slice(0, -1)) assert.match(line, /^tokens \d: (result|-32800)$/);
      await server.notify('exit');
      assert.equal(await server.exitStatus(20000), 0);
    }));
  await t.test('exit without shutdown ends with 1', () =>
    withServer({}, async (server) => {
      await server.initialize();
      await server.open(uri, large);
      for (let n = 0; n < 4; n++) tokens(server).catch(() => {});
      // Answered only once the open and all four were read: under the
      // sanitizers reading a file this large takes most of the wait below.
      await server.requestError('textDocument/completion', {});
      await server.notify('exit');
      assert.equal(await server.exitStatus(20000), 1);
      assert.equal(server.stderr, 'Error: exit notification without shutdown\n');
    }));
  await t.test('end of input ends with 0', () =>
    withServer({}, async (server) => {
      await server.initialize();
      await server.open(uri, large);
      for (let n = 0; n < 4; n++) tokens(server).catch(() => {});
      await server.requestError('textDocument/completion', {});  // all four were read
      assert.equal(await server.endInput(), 0);
    }));
});

// A client that stops reading but keeps sending once made the queue of
// unsent answers grow without limit. Each request here carries a 64 KiB id,
// echoed in its answer: once 16 MiB of answers wait, the server stops
// reading, so most of what the client wrote stays in the client's buffer.
test('a client that stops reading stops being read', () =>
  withRaw(async (server) => {
    server.write(initialize);
    await server.answer('init');
    server.child.stdout.pause();
    const count = 600;
    const ids = Array.from({ length: count }, (_, i) => `${i}:`.padEnd(65536, 'x'));
    for (const id of ids) server.write(message({ id, method: 'textDocument/completion' }));
    const input = server.child.stdin;
    const total = input.writableLength;
    // Wait until the server has stopped taking input.
    let last = -1;
    for (let stable = 0; stable < 4;) {
      await new Promise((r) => setTimeout(r, 250));
      stable = input.writableLength === last ? stable + 1 : 0;
      last = input.writableLength;
    }
    // Read: at most the bound, one message and the pipes' and reader's buffers.
    const read = total - input.writableLength;
    assert.ok(read < 24 << 20, `the server read ${read} of ${total} bytes without being read`);
    assert.ok(total - read > 10 << 20);
    server.child.stdout.resume();
    server.write(message({ id: 'last', method: 'textDocument/completion' }));
    await server.answer('last');
    const answered = new Map();
    for (const m of server.messages) if (typeof m.id === 'string') answered.set(m.id, (answered.get(m.id) ?? 0) + 1);
    for (const id of ids) assert.equal(answered.get(id), 1);
    server.write(message({ id: 'end', method: 'shutdown' }) + message({ method: 'exit' }));
    assert.equal(await server.exitStatus(), 0);
  }));
