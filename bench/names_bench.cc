// Name-aware requests against a from-scratch parse of the same text:
// semanticTokens/full (locals table, token query and the JSON of every token),
// full/delta after a one-character edit (and its payload against the full
// one), definition at a local use, and how soon a cancelled full request
// returns. Inputs: 0 = a generated 10,000-line class, 1 = the largest file of
// the JDK sources ($VOREL_LARGE_JAVA, default the one unpacked under
// /tmp/names_bench).
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "lsp/definition.h"
#include "lsp/document.h"
#include "lsp/semantic_tokens.h"
#include "lsp/services.h"

namespace vorel::bench {
namespace {

using nlohmann::json;

// 10,000 lines of ordinary code: fields, constants, parameters, locals,
// loops, lambdas, pattern bindings, calls on fields and on types.
std::string ten_thousand_lines() {
  std::string text =
      "package com.example.names;\n\nimport java.util.ArrayList;\nimport java.util.List;\n\n"
      "public class Big<T extends Comparable<T>> {\n  private static final int MAX_SIZE = 64;\n"
      "  private final List<T> items = new ArrayList<>();\n";
  int line = 8;
  for (int i = 0; line + 12 <= 9999; ++i, line += 12) {
    std::string n = std::to_string(i);
    text += "  @Override\n";
    text += "  public int method" + n + "(int count, List<String> names, Object value) {\n";
    text += "    int total = count * " + n + " + MAX_SIZE;\n";
    text += "    for (int i = 0; i < names.size(); i++) {\n";
    text += "      String name = names.get(i);\n";
    text += "      total += name.length() + String.valueOf(i).length();\n";
    text += "    }\n";
    text += "    if (value instanceof String text && !text.isEmpty()) total += text.length();\n";
    text += "    names.forEach(each -> this.items.size());\n";
    text += "    var copy = new ArrayList<String>(names);\n";
    text += "    return total + copy.size() + items.size();\n";
    text += "  }\n";
  }
  while (line < 9999) {
    text += "\n";
    ++line;
  }
  text += "}\n";
  return text;
}

std::string largest_jdk_file() {
  const char* env = std::getenv("VOREL_LARGE_JAVA");
  std::string path =
      env != nullptr ? env : "/tmp/names_bench/jdk.charsets/sun/nio/cs/ext/IBM964.java";
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::string& input(int64_t which) {
  static const std::string generated = ten_thousand_lines();
  static const std::string jdk = largest_jdk_file();
  return which == 0 ? generated : jdk;
}

lsp::DocumentRef parse(std::string text, int32_t version = 1) {
  support::Parser parser;
  return support::expect(lsp::parse_document(parser, std::move(text), version), "bench parse");
}

// The offset of the start of the last occurrence of `needle` in the middle
// half of `text`, for a request position.
uint32_t middle_occurrence(const std::string& text, const std::string& needle) {
  size_t at = text.find(needle, text.size() / 2);
  return static_cast<uint32_t>(at == std::string::npos ? text.size() / 2 : at);
}

struct Harness {
  lsp::ServerState state = lsp::make_server_state(
      json{{"capabilities", {{"textDocument", {{"definition", {{"linkSupport", true}}}}}}}});
  lsp::ConnectionServices services;

  // Result<json>, or Result<RawJson> for handlers that write text.
  template <class Handler>
  auto call(Handler handler, const lsp::DocumentRef& doc, json params,
            const support::CancelFlag& cancel) {
    params["textDocument"] = {{"uri", "file:///Big.java"}};
    return handler(lsp::RequestContext{.document = doc,
                                       .state = state,
                                       .params = params,
                                       .cancel = cancel,
                                       .services = &services,
                                       .uri = "file:///Big.java"});
  }
};

void BM_Parse(benchmark::State& state) {
  const std::string& text = input(state.range(0));
  support::Parser parser;
  for (auto _ : state) {
    parser.reset();
    auto tree = parser.parse(text);
    benchmark::DoNotOptimize(tree);
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Parse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SemanticTokensFull(benchmark::State& state) {
  Harness h;
  lsp::DocumentRef doc = parse(input(state.range(0)));
  std::size_t payload = 0;
  for (auto _ : state) {
    auto got = h.call(lsp::handle_semantic_tokens_full, doc, json::object(),
                      support::never_cancelled());
    if (!got) state.SkipWithError(got.error().message().c_str());
    payload = got->text.size();
  }
  state.counters["payload"] = static_cast<double>(payload);
}
BENCHMARK(BM_SemanticTokensFull)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A one-character edit in the middle; requests alternate between the two
// versions, each against the other's result id, so every answer is a delta.
void BM_SemanticTokensDelta(benchmark::State& state) {
  Harness h;
  const std::string& text = input(state.range(0));
  std::string edited = text;
  edited.insert(middle_occurrence(text, "\n") + 1, " ");
  lsp::DocumentRef docs[2] = {parse(text), parse(edited, 2)};
  std::string ids[2];
  std::size_t full_payload = 0;
  for (int k = 0; k < 2; ++k) {
    auto full = h.call(lsp::handle_semantic_tokens_full, docs[k], json::object(),
                       support::never_cancelled());
    ids[k] = json::parse(full->text)["resultId"];
    full_payload = full->text.size();
  }
  std::size_t payload = 0;
  int k = 0;
  for (auto _ : state) {
    k ^= 1;
    auto got = h.call(lsp::handle_semantic_tokens_delta, docs[k],
                      {{"previousResultId", ids[k ^ 1]}}, support::never_cancelled());
    if (!got || got->text.find("\"edits\"") == std::string::npos) state.SkipWithError("no delta");
    payload = got->text.size();
  }
  state.counters["payload_ratio"] = static_cast<double>(payload) / static_cast<double>(full_payload);
}
BENCHMARK(BM_SemanticTokensDelta)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Definition(benchmark::State& state) {
  Harness h;
  lsp::DocumentRef doc = parse(input(state.range(0)));
  // A use of a local (generated file) or of some name (JDK file).
  uint32_t offset = state.range(0) == 0 ? middle_occurrence(doc->text, "total +=")
                                        : middle_occurrence(doc->text, "index2b");
  auto line_col = lsp::locate_offset(doc->lines, offset);
  json position = {{"line", line_col->line}, {"character", line_col->column}};
  for (auto _ : state) {
    auto got = h.call(lsp::handle_definition, doc, {{"position", position}},
                      support::never_cancelled());
    if (!got) state.SkipWithError(got.error().message().c_str());
    benchmark::DoNotOptimize(got->dump());
  }
}
BENCHMARK(BM_Definition)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Time from setting the flag, a tenth of the way into a full request, until
// the handler returns.
void BM_SemanticTokensCancelled(benchmark::State& state) {
  Harness h;
  lsp::DocumentRef doc = parse(input(state.range(0)));
  auto started = std::chrono::steady_clock::now();
  h.call(lsp::handle_semantic_tokens_full, doc, json::object(), support::never_cancelled());
  auto full_time = std::chrono::steady_clock::now() - started;
  for (auto _ : state) {
    support::CancelFlag cancel{false};
    std::atomic<std::chrono::steady_clock::time_point> set_at{};
    std::thread canceller([&] {
      std::this_thread::sleep_for(full_time / 10);
      set_at = std::chrono::steady_clock::now();
      cancel = true;
    });
    auto got = h.call(lsp::handle_semantic_tokens_full, doc, json::object(), cancel);
    auto returned = std::chrono::steady_clock::now();
    canceller.join();
    if (got) state.SkipWithError("the request was not cancelled");
    state.SetIterationTime(std::chrono::duration<double>(returned - set_at.load()).count());
  }
}
BENCHMARK(BM_SemanticTokensCancelled)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorel::bench
