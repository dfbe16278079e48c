// Parse throughput over the corpus: the baseline every other figure is a
// ratio to.
#include <atomic>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "corpus.h"
#include "support/syntax.h"

namespace vorel::bench {
namespace {

void BM_ParseCorpus(benchmark::State& state) {
  const auto& files = corpus();
  support::Parser parser;
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const auto& f : files) {
      parser.reset();
      auto tree = parser.parse(f.text);
      benchmark::DoNotOptimize(tree);
      bytes += static_cast<int64_t>(f.text.size());
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ParseCorpus)->Unit(benchmark::kMillisecond)->Iterations(1);

// One parser per thread pulling files from a shared index: the wall-time
// floor for a parallel check over the same files.
void BM_ParseCorpusParallel(benchmark::State& state) {
  const auto& files = corpus();
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  for (auto _ : state) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
      pool.emplace_back([&] {
        support::Parser parser;
        for (size_t i; (i = next.fetch_add(1)) < files.size();) {
          parser.reset();
          auto tree = parser.parse(files[i].text);
          benchmark::DoNotOptimize(tree);
        }
      });
    for (auto& t : pool) t.join();
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_ParseCorpusParallel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace vorel::bench

