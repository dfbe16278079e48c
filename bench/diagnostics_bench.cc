// CPU cost of the diagnostic engine next to the parse it follows. The corpus
// is every .java file under $VOREL_CORPUS (default: java/util of the JDK
// sources, unpacked with `unzip -q .../lib/src.zip 'java.base/*' -d
// /tmp/jdk-src`). Compare BM_ParseEvaluate with BM_Parse: the engine should
// add at most half of the parse time.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/diagnostics.h"
#include "support/syntax.h"

namespace {

using vorel::support::CancelFlag;
using vorel::support::EvaluateOptions;
using vorel::support::Parser;
using vorel::support::Tree;

struct Source {
  std::string path;
  std::string text;
};

const std::vector<Source>& corpus() {
  static const std::vector<Source> sources = [] {
    const char* env = std::getenv("VOREL_CORPUS");
    std::filesystem::path root = env != nullptr ? env : "/tmp/jdk-src/java.base/java/util";
    std::vector<Source> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file() || it->path().extension() != ".java") continue;
      std::ifstream in(it->path(), std::ios::binary);
      out.push_back({it->path().string(), std::string(std::istreambuf_iterator<char>(in), {})});
    }
    std::sort(out.begin(), out.end(),
              [](const Source& a, const Source& b) { return a.path < b.path; });
    return out;
  }();
  return sources;
}

int64_t corpus_bytes() {
  int64_t total = 0;
  for (const Source& s : corpus()) total += static_cast<int64_t>(s.text.size());
  return total;
}

bool require_corpus(benchmark::State& state) {
  if (!corpus().empty()) return true;
  state.SkipWithError("no .java files: set VOREL_CORPUS to a directory of Java sources");
  return false;
}

void BM_Parse(benchmark::State& state) {
  if (!require_corpus(state)) return;
  Parser parser;
  for (auto _ : state) {
    for (const Source& s : corpus()) {
      auto tree = parser.parse(s.text);
      benchmark::DoNotOptimize(tree);
    }
  }
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

void evaluate_all(benchmark::State& state, bool parse, bool snippet_context) {
  if (!require_corpus(state)) return;
  Parser parser;
  CancelFlag cancel{false};
  std::vector<Tree> trees;
  if (!parse)
    for (const Source& s : corpus()) trees.push_back(*parser.parse(s.text));
  size_t findings = 0;
  for (auto _ : state) {
    findings = 0;
    for (size_t i = 0; i < corpus().size(); ++i) {
      const Source& s = corpus()[i];
      EvaluateOptions options{.snippet_context = snippet_context, .file_path = s.path};
      if (parse) {
        Tree tree = *parser.parse(s.text);
        findings += vorel::support::evaluate(tree, s.text, cancel, options)->size();
      } else {
        findings += vorel::support::evaluate(trees[i], s.text, cancel, options)->size();
      }
    }
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

void BM_ParseEvaluate(benchmark::State& state) { evaluate_all(state, true, false); }
void BM_Evaluate(benchmark::State& state) { evaluate_all(state, false, false); }
void BM_EvaluateSnippetContext(benchmark::State& state) { evaluate_all(state, false, true); }

BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEvaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Evaluate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateSnippetContext)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
