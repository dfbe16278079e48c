#include "support/build_paths.h"

namespace vorel::test {

const char* vorel_binary() { return VOREL_BINARY; }

const char* source_dir() { return VOREL_SOURCE_DIR; }

}  // namespace vorel::test
