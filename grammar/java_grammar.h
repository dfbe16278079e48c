// The Java grammar compiled into the executable. The generated parser comes
// from the npm package tree-sitter-java; this hookup gives it our own name so
// the rest of the program never depends on the package's symbol.
#pragma once

#include <tree_sitter/api.h>

#ifdef __cplusplus
extern "C" {
#endif

/// The Java language object (ABI 14), shared read-only by every parser.
const TSLanguage* tree_sitter_java_norvik(void);

#ifdef __cplusplus
}
#endif
