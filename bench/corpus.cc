#include "corpus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vorel::bench {

std::string corpus_root() {
  const char* env = std::getenv("VOREL_CORPUS");
  return env != nullptr ? env : "/tmp/jdk-src";
}

const std::vector<CorpusFile>& corpus() {
  static const std::vector<CorpusFile> files = [] {
    std::vector<CorpusFile> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(corpus_root(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (!it->is_regular_file() || it->path().extension() != ".java") continue;
      std::ifstream in(it->path(), std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      out.push_back({it->path().string(), text.str()});
    }
    std::sort(out.begin(), out.end(),
              [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
    return out;
  }();
  return files;
}

}  // namespace vorel::bench
