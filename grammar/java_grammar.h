// The Java grammar compiled into the executable: grammar/src/parser.c,
// generated from grammar/grammar.js by scripts/generate-grammar.sh.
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
