// Hover and inlay hint requests next to a from-scratch parse of the same file,
// measured in the same run: each request benchmark reports `x_parse`, its time
// per request divided by the parse time. Inputs: a generated 10,000-line file
// and the largest file of the corpus of corpus.h (VOREL_CORPUS). Goals:
// hover <= 0.35, hints for a 100-line visible range <= 0.1.
#include <time.h>

#include <algorithm>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "corpus.h"
#include "lsp/document.h"
#include "lsp/hover.h"
#include "lsp/inlay_hints.h"
#include "lsp/locals.h"

namespace vorel::bench {
namespace {

using nlohmann::json;

// Realistic service code: fields, generics with diamonds, loops, lambdas,
// try-with-resources and nested blocks whose closing braces get hints.
std::string generated_file() {
  std::string out = "package bench;\n\nimport java.util.*;\n\npublic class Generated {\n";
  out += "  private final Map<String, List<Integer>> cache = new HashMap<>();\n\n";
  for (int i = 0; out.size() < 400000 || std::count(out.begin(), out.end(), '\n') < 10000; ++i) {
    std::string n = std::to_string(i);
    out += "  /** Sums the values of key " + n + ". */\n";
    out += "  public int method" + n + "(String key, int limit) {\n";
    out += "    Map<String, Integer> counts = new HashMap<>();\n";
    out += "    int total = 0;\n";
    out += "    for (int i = 0; i < limit; i++) {\n";
    out += "      if (i % 3 == 0 && key.length() > i) {\n";
    out += "        total += i * " + n + ";\n";
    out += "      } else {\n";
    out += "        counts.merge(key, 1, Integer::sum);\n";
    out += "      }\n";
    out += "    }\n";
    out += "    try (var reader = open(key)) {\n";
    out += "      for (String line : reader.lines()) {\n";
    out += "        total += line.isEmpty() ? 0 : parse(line, x -> x + limit);\n";
    out += "      }\n";
    out += "    } catch (IllegalStateException e) {\n";
    out += "      return -1;\n";
    out += "    }\n";
    out += "    return total + counts.size();\n";
    out += "  }\n\n";
  }
  out += "}\n";
  return out;
}

struct Input {
  std::string name;
  lsp::DocumentRef doc;
};

const std::vector<Input>& inputs() {
  static const std::vector<Input> all = [] {
    std::vector<Input> out;
    support::Parser parser;
    auto add = [&](std::string name, std::string text) {
      auto doc = lsp::parse_document(parser, std::move(text), 1);
      if (doc) out.push_back({std::move(name), *doc});
    };
    add("generated-10k-lines", generated_file());
    const auto& files = corpus();
    auto largest = std::max_element(files.begin(), files.end(), [](const auto& a, const auto& b) {
      return a.text.size() < b.text.size();
    });
    if (largest != files.end()) add(largest->path, largest->text);
    return out;
  }();
  return all;
}

// CPU time of this thread: the machine may be shared, and wall time would
// count other processes' work.
double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Median of a few from-scratch parses, in CPU seconds.
double parse_seconds(const std::string& text) {
  support::Parser parser;
  std::vector<double> times;
  for (int k = 0; k < 5; ++k) {
    double start = cpu_seconds();
    parser.reset();
    auto tree = parser.parse(text);
    benchmark::DoNotOptimize(tree);
    times.push_back(cpu_seconds() - start);
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Runs `request` per iteration and reports its time as a multiple of a parse.
template <class Request>
void measure(benchmark::State& state, Request request) {
  if (static_cast<size_t>(state.range(0)) >= inputs().size()) {
    state.SkipWithError("no corpus file: set VOREL_CORPUS to a directory of Java sources");
    return;
  }
  const Input& input = inputs()[state.range(0)];
  state.SetLabel(input.name);
  double parse = parse_seconds(input.doc->text);
  double total = 0;
  size_t answer_bytes = 0;
  for (auto _ : state) {
    double start = cpu_seconds();
    auto result = request(input.doc);
    benchmark::DoNotOptimize(result);
    total += cpu_seconds() - start;
    if (!result) {
      state.SkipWithError(result.error().message().c_str());
      return;
    }
    answer_bytes = result->dump().size();
  }
  state.counters["x_parse"] = total / static_cast<double>(state.iterations()) / parse;
  state.counters["answer_bytes"] = static_cast<double>(answer_bytes);
  state.counters["parse_ms"] = parse * 1e3;
}

// The line in the middle of the document and a position on a local there.
lsp::LspPosition middle_local(const lsp::Document& doc) {
  size_t from = doc.text.size() / 2;
  // A use of a parameter in the generated code, of a local in the JDK's
  // largest file (IBM964.java); else whatever follows an assignment.
  size_t at = doc.text.find("limit)", from);
  if (at == std::string::npos) at = doc.text.find("inputSize = ");
  if (at == std::string::npos) at = doc.text.find(" = ", from) + 3;
  auto where = lsp::locate_offset(doc.lines, static_cast<uint32_t>(at));
  auto character = lsp::column_to_character(doc.lines, lsp::PositionEncoding::Utf16, where->line,
                                            where->column);
  return {where->line, *character};
}

void BM_Parse(benchmark::State& state) {
  const Input& input = inputs()[std::min<size_t>(state.range(0), inputs().size() - 1)];
  state.SetLabel(input.name);
  support::Parser parser;
  for (auto _ : state) {
    parser.reset();
    auto tree = parser.parse(input.doc->text);
    benchmark::DoNotOptimize(tree);
  }
}

void BM_Hover(benchmark::State& state) {
  lsp::ServerState server = lsp::make_server_state(
      json{{"capabilities", {{"textDocument", {{"hover", {{"contentFormat", {"markdown"}}}}}}}}});
  support::CancelFlag cancel{false};
  measure(state, [&](const lsp::DocumentRef& ref) {
    lsp::LspPosition p = middle_local(*ref);
    json params = {{"textDocument", {{"uri", "file:///bench.java"}}},
                   {"position", {{"line", p.line}, {"character", p.character}}}};
    return lsp::handle_hover({ref, server, params, cancel, {}, nullptr, "file:///bench.java"});
  });
}

// The two parts of a hover: the locals table over the whole document, and
// the hover query limited to the hovered position.
void BM_HoverLocalsTable(benchmark::State& state) {
  measure(state, [&](const lsp::DocumentRef& ref) -> support::Result<json> {
    support::Tree tree = ref->tree.copy();
    auto locals = lsp::build_locals(tree, ref->text, support::never_cancelled());
    if (!locals) return support::fail(std::move(locals.error()));
    return json(locals->name_count());
  });
}

// A keyword hover never builds the locals table.
void BM_HoverKeyword(benchmark::State& state) {
  lsp::ServerState server = lsp::make_server_state(json::object());
  support::CancelFlag cancel{false};
  measure(state, [&](const lsp::DocumentRef& ref) {
    size_t at = ref->text.find("return", ref->text.size() / 2);
    if (at == std::string::npos) at = ref->text.find("return");
    auto where = lsp::locate_offset(ref->lines, static_cast<uint32_t>(at + 1));
    json params = {{"textDocument", {{"uri", "file:///bench.java"}}},
                   {"position", {{"line", where->line}, {"character", where->column}}}};
    return lsp::handle_hover({ref, server, params, cancel, {}, nullptr, "file:///bench.java"});
  });
}

void BM_InlayHints100Lines(benchmark::State& state) {
  lsp::ServerState server = lsp::make_server_state(json::object());
  support::CancelFlag cancel{false};
  measure(state, [&](const lsp::DocumentRef& ref) {
    uint32_t first = ref->lines.line_count() / 2;
    json params = {{"textDocument", {{"uri", "file:///bench.java"}}},
                   {"range",
                    {{"start", {{"line", first}, {"character", 0}}},
                     {"end", {{"line", first + 100}, {"character", 0}}}}}};
    return lsp::handle_inlay_hint({ref, server, params, cancel, {}, nullptr, "file:///bench.java"});
  });
}

BENCHMARK(BM_Parse)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Hover)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverLocalsTable)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverKeyword)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InlayHints100Lines)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorel::bench
