// How the server's answers scale with hostile file shapes (not run by the
// tests): each shape (a method with thousands of parameters, a block of
// thousands of locals, a run of thousands of imports, ...) is generated at
// N and at 2N repetitions, every whole-document request is timed once on
// each, and the table gives the milliseconds at 2N and the growth from N to
// 2N: about 2 is linear, about 4 quadratic. Rows growing faster than 3x (and
// over 20 ms), or over a second, are marked.
//
//   VOREL_BINARY=build/vorel node bench/shapes.mjs [N] [shape...]
import { performance } from 'node:perf_hooks';

import { startServer } from '../tests/lsp/harness.mjs';

const n = Number(process.argv[2] ?? 2000);
const only = new Set(process.argv.slice(3));

const times = (count, f) => Array.from({ length: count }, (_, i) => f(i)).join('');
const list = (count, f, sep) => Array.from({ length: count }, (_, i) => f(i)).join(sep);

// Each shape: the text for `k` repetitions; `/*@*/` marks the position of
// the position requests (hover, definition, highlight).
const shapes = {
  params: (k) => `class T {\n  void m(${list(k, (i) => `int p${i}`, ', ')}) { use(/*@*/p0); }\n}\n`,
  'record components': (k) => `record T(${list(k, (i) => `int p${i}`, ', ')}) { void m() { use(/*@*/p0); } }\n`,
  'lambda params': (k) => `class T {\n  F f = (${list(k, (i) => `int p${i}`, ', ')}) -> /*@*/p0;\n}\n`,
  locals: (k) => `class T {\n  void m() {\n${times(k, (i) => `    int v${i} = ${i};\n`)}    use(/*@*/v0);\n  }\n}\n`,
  'for variables': (k) => `class T {\n  void m() {\n    for (int ${list(k, (i) => `v${i} = 0`, ', ')}; ; ) { use(/*@*/v0); }\n  }\n}\n`,
  resources: (k) => `class T {\n  void m() {\n    try (${list(k, (i) => `R r${i} = o()`, '; ')}) { use(/*@*/r0); }\n  }\n}\n`,
  'switch groups': (k) => `class T {\n  int m(int x) {\n    switch (x) {\n${times(k, (i) => `      case ${i}: int v${i} = ${i}; return v${i};\n`)}    }\n    return /*@*/x;\n  }\n}\n`,
  fields: (k) => `class T {\n${times(k, (i) => `  private int f${i} = ${i};\n`)}  void m() { use(/*@*/f0); }\n}\n`,
  methods: (k) => `class T {\n${times(k, (i) => `  int m${i}(int a) { return a + ${i}; }\n`)}}\n`,
  annotations: (k) => `class T {\n  ${list(k, (i) => `@A${i}`, ' ')} int /*@*/g;\n}\n`,
  'type arguments': (k) => `class T { M<${list(k, (i) => `A${i}`, ', ')}> /*@*/x = new M<>(); }\n`,
  imports: (k) => `${times(k, (i) => `import a.b.C${i};\n`)}class T { C0 /*@*/c; }\n`,
  'doc comment lines': (k) => `class T {\n${times(k, (i) => `  /// doc ${i}\n`)}  int /*@*/x;\n}\n`,
  'nested blocks': (k) => `class T {\n  void m() {\n${'{'.repeat(k)}int v = 1; use(/*@*/v);${'}'.repeat(k)}\n  }\n}\n`,
  'string escapes': (k) => `class T {\n  String /*@*/s = "${times(k, (i) => `\\u${(i % 0xffff).toString(16).padStart(4, '0')}`)}";\n}\n`,
};

function position(text) {
  const lines = text.split('\n');
  for (let line = 0; line < lines.length; line++) {
    const character = lines[line].indexOf('/*@*/');
    if (character >= 0) return { line, character: character + 5 };
  }
  return { line: 0, character: 0 };
}

async function timeShape(server, text, serial) {
  const uri = `file:///shapes/${serial}/T.java`;
  const doc = { textDocument: { uri } };
  const at = { ...doc, position: position(text) };
  const lastLine = text.split('\n').length - 1;
  const out = new Map();
  let start = performance.now();
  server.open(uri, text);
  await server.nextNotification('textDocument/publishDiagnostics', (p) => p.uri === uri, 600000);
  out.set('didOpen', performance.now() - start);
  const requests = [
    ['semanticTokens/full', doc],
    ['documentSymbol', doc],
    ['foldingRange', doc],
    ['inlayHint', { ...doc, range: { start: { line: 0, character: 0 }, end: { line: lastLine, character: 0 } } }],
    ['hover', at],
    ['definition', at],
    ['documentHighlight', at],
  ];
  for (const [method, params] of requests) {
    start = performance.now();
    await server.request(`textDocument/${method}`, params);
    out.set(method, performance.now() - start);
  }
  server.close(uri);
  return out;
}

const server = await startServer();
await server.initialize({
  general: { positionEncodings: ['utf-16'] },
  textDocument: { publishDiagnostics: { versionSupport: true } },
});
console.log(`| shape | request | ms at ${n} | ms at ${2 * n} | growth |`);
console.log('|---|---|---|---|---|');
let serial = 0;
for (const [name, make] of Object.entries(shapes)) {
  if (only.size > 0 && !only.has(name)) continue;
  const small = await timeShape(server, make(n), serial++);
  const large = await timeShape(server, make(2 * n), serial++);
  for (const [method, ms] of large) {
    const growth = ms / Math.max(small.get(method), 0.5);
    const mark = (growth > 3 && ms > 20) || ms > 1000 ? ' ⚠' : '';
    console.log(`| ${name} | ${method} | ${small.get(method).toFixed(1)} | ${ms.toFixed(1)} | ${growth.toFixed(1)}×${mark} |`);
  }
}
await server.shutdownAndExit();
