// Typing cost: one didChange of a single character in a 10,000-line file,
// from the notification's params to the new document stored, against a
// from-scratch parse of the same text. Incremental reparse has to make the
// first a small fraction of the second.
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "lsp/sync.h"

namespace vorel::bench {
namespace {

using nlohmann::json;

// 10,000 lines: a class of small methods, each 5 lines long.
std::string ten_thousand_lines() {
  std::string text = "package com.example;\n\npublic class Big {\n";
  int line = 3;
  for (int i = 0; line + 5 <= 9999; ++i, line += 5) {
    text += "  int method" + std::to_string(i) + "(int a, int b) {\n";
    text += "    int c = a * " + std::to_string(i) + " + b;\n";
    text += "    String s = \"value \" + c;\n";
    text += "    return s.length() + c;\n";
    text += "  }\n";
  }
  while (line < 9998) {
    text += "\n";
    ++line;
  }
  text += "}\n";
  return text;
}

void BM_ParseFromScratch(benchmark::State& state) {
  const std::string text = ten_thousand_lines();
  support::Parser parser;
  for (auto _ : state) {
    parser.reset();
    auto tree = parser.parse(text);
    benchmark::DoNotOptimize(tree);
  }
  state.counters["lines"] = 10000;
}
BENCHMARK(BM_ParseFromScratch)->Unit(benchmark::kMicrosecond);

// One character typed into the middle of the file, then deleted again, so
// every iteration edits the same text.
void BM_DidChangeOneCharacter(benchmark::State& state) {
  const std::string text = ten_thousand_lines();
  lsp::ServerState server_state =
      lsp::make_server_state({{"capabilities", {{"textDocument", {{"diagnostic", json::object()}}}}}});
  lsp::DocumentStore store;
  support::Parser parser;
  lsp::WorkspaceFolders folders({});
  auto [out, out_rx] = support::make_channel<lsp::Outgoing>();
  int32_t tokens = 0;
  lsp::IndexingEnv env{server_state, out, tokens};
  lsp::SyncContext sync{server_state, store, parser, folders, env};
  const std::string uri = "file:///Big.java";
  auto opened = lsp::did_open(
      sync, {{"textDocument", {{"uri", uri}, {"languageId", "java"}, {"version", 0}, {"text", text}}}});
  if (!opened) state.SkipWithError(opened.error().message().c_str());

  const json at = {{"line", 5000}, {"character", 14}};
  const json after = {{"line", 5000}, {"character", 15}};
  int32_t version = 0;
  for (auto _ : state) {
    bool insert = version % 2 == 0;
    json change = insert ? json{{"range", {{"start", at}, {"end", at}}}, {"text", "x"}}
                         : json{{"range", {{"start", at}, {"end", after}}}, {"text", ""}};
    json params = {{"textDocument", {{"uri", uri}, {"version", ++version}}},
                   {"contentChanges", json::array({change})}};
    auto changed = lsp::did_change(sync, params);
    if (!changed) state.SkipWithError(changed.error().message().c_str());
  }
  state.counters["lines"] = static_cast<double>((*store.resolve(uri))->lines.line_count());
}
BENCHMARK(BM_DidChangeOneCharacter)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorel::bench
