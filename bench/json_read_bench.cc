// Reading a didOpen of a large file: the body is almost all one JSON string
// (the file's text with its \n, \" and \t escapes). The library's own parse
// against our reader, which decodes long string values itself, and the whole
// decoding of the message as the transport does it. A BMP letter and an
// emoji in comments keep the non-ASCII paths in the measurement.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "lsp/json_read.h"
#include "lsp/transport.h"

namespace vorel::bench {
namespace {

using nlohmann::json;

// About 400 KB of Java text in 10,000 lines, written as a client writes it.
std::string did_open_body() {
  std::string text = "package com.example;\n\npublic class Big {\n";
  for (int i = 0; i < 2000; ++i) {
    text += "  /** Returns the \"value\" of item " + std::to_string(i) + " — café 😀. */\n";
    text += "  int method" + std::to_string(i) + "(int a, int b) {\n";
    text += "\tString s = \"value \\\\ \" + (a * " + std::to_string(i) + " + b);\n";
    text += "    return s.length();\n";
    text += "  }\n";
  }
  text += "}\n";
  json message = {{"jsonrpc", "2.0"},
                  {"method", "textDocument/didOpen"},
                  {"params",
                   {{"textDocument",
                     {{"uri", "file:///Big.java"}, {"languageId", "java"}, {"version", 1}, {"text", text}}}}}};
  return message.dump();
}

void BM_LibraryParseDidOpen(benchmark::State& state) {
  const std::string body = did_open_body();
  for (auto _ : state) benchmark::DoNotOptimize(json::parse(body));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_LibraryParseDidOpen)->Unit(benchmark::kMicrosecond);

void BM_ReadJsonDidOpen(benchmark::State& state) {
  const std::string body = did_open_body();
  for (auto _ : state) benchmark::DoNotOptimize(lsp::read_json(body));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReadJsonDidOpen)->Unit(benchmark::kMicrosecond);

// The nesting scan, the reading and the message built from the value.
void BM_DecodeBodyDidOpen(benchmark::State& state) {
  const std::string body = did_open_body();
  for (auto _ : state) benchmark::DoNotOptimize(lsp::decode_body(body));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_DecodeBodyDidOpen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorel::bench
