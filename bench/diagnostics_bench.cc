// CPU cost of the diagnostic engine next to the parse it follows, over the
// corpus of corpus.h (set VOREL_CORPUS to a smaller tree, such as
// /tmp/jdk-src/java.base/java/util, for quick runs). Compare
// BM_ParseEvaluateCorpus with BM_ParseCorpusSerial, or BM_EvaluateCorpus with
// it: the engine should add at most a quarter of the parse time. The machine
// is often shared; for figures that do not move with its load, count
// instructions with callgrind over a subset, e.g. (one command line)
//   VOREL_CORPUS=/tmp/jdk-src/java.base/java/util valgrind --tool=callgrind
//     build-bench/vorel_bench --benchmark_filter='BM_ParseEvaluateCorpus$'
//     --benchmark_min_time=0.000001
// and compare the inclusive counts of Parser::parse and evaluate
// (callgrind_annotate --inclusive=yes); evaluate's first call includes the
// one-time query compilation.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "corpus.h"
#include "support/diagnostics.h"
#include "support/syntax.h"

namespace vorel::bench {
namespace {

int64_t corpus_bytes() {
  int64_t total = 0;
  for (const CorpusFile& f : corpus()) total += static_cast<int64_t>(f.text.size());
  return total;
}

bool require_corpus(benchmark::State& state) {
  if (!corpus().empty()) return true;
  state.SkipWithError("no .java files: set VOREL_CORPUS to a directory of Java sources");
  return false;
}

// The same loop as the evaluating benchmarks, without the engine.
void BM_ParseCorpusSerial(benchmark::State& state) {
  if (!require_corpus(state)) return;
  support::Parser parser;
  for (auto _ : state) {
    for (const CorpusFile& f : corpus()) {
      auto tree = parser.parse(f.text);
      benchmark::DoNotOptimize(tree);
    }
  }
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

enum class Mode { ParseAndEvaluate, EvaluateOnly, EvaluateWithSnippets };

void evaluate_corpus(benchmark::State& state, Mode mode) {
  if (!require_corpus(state)) return;
  support::Parser parser;
  support::CancelFlag cancel{false};
  std::vector<support::Tree> trees;
  if (mode != Mode::ParseAndEvaluate)
    for (const CorpusFile& f : corpus()) trees.push_back(*parser.parse(f.text));
  size_t findings = 0;
  for (auto _ : state) {
    findings = 0;
    for (size_t i = 0; i < corpus().size(); ++i) {
      const CorpusFile& f = corpus()[i];
      support::EvaluateOptions options{.snippet_context = mode == Mode::EvaluateWithSnippets,
                                       .file_path = f.path};
      if (mode == Mode::ParseAndEvaluate) {
        support::Tree tree = *parser.parse(f.text);
        findings += support::evaluate(tree, f.text, cancel, options)->size();
      } else {
        findings += support::evaluate(trees[i], f.text, cancel, options)->size();
      }
    }
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.SetBytesProcessed(state.iterations() * corpus_bytes());
}

void BM_ParseEvaluateCorpus(benchmark::State& state) {
  evaluate_corpus(state, Mode::ParseAndEvaluate);
}
void BM_EvaluateCorpus(benchmark::State& state) { evaluate_corpus(state, Mode::EvaluateOnly); }
void BM_EvaluateCorpusSnippetContext(benchmark::State& state) {
  evaluate_corpus(state, Mode::EvaluateWithSnippets);
}

BENCHMARK(BM_ParseCorpusSerial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseEvaluateCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateCorpus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvaluateCorpusSnippetContext)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorel::bench
