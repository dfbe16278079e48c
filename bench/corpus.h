// The benchmark corpus: every .java file under $VOREL_CORPUS (default
// /tmp/jdk-src, an unpacked JDK src.zip), loaded once per process.
#pragma once

#include <string>
#include <vector>

namespace vorel::bench {

struct CorpusFile {
  std::string path;
  std::string text;
};

const std::vector<CorpusFile>& corpus();
std::string corpus_root();

}  // namespace vorel::bench
