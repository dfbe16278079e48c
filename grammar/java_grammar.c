#include "java_grammar.h"

const TSLanguage* tree_sitter_java(void);

const TSLanguage* tree_sitter_java_norvik(void) { return tree_sitter_java(); }
