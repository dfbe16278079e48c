// Per-connection objects that outlive single requests and are shared by the
// jobs that need them. Created once after the handshake, owned by the main
// loop and handed to every job by reference count; each member guards itself
// (no lock here).
#pragma once

#include "lsp/semantic_cache.h"

namespace vorel::lsp {

struct ConnectionServices {
  /// Recent semantic token arrays by result id, for `semanticTokens/full/delta`.
  SemanticTokenCache semantic_tokens;
};

}  // namespace vorel::lsp
