// Per-connection objects that outlive single requests and are shared by the
// jobs that need them. Created once after the handshake, owned by the main
// loop and handed to every job by reference count; each member guards itself
// (no lock here).
#pragma once

#include <memory>

#include "lsp/semantic_cache.h"
#include "support/task_sharing.h"

namespace vorel::lsp {

struct ConnectionServices {
  /// Recent semantic token arrays by result id, for `semanticTokens/full/delta`.
  SemanticTokenCache semantic_tokens;
  /// The workers, lent to a job or to the main loop to share a walk of a
  /// large file (null: threads started for it).
  std::shared_ptr<const support::Helpers> helpers;
};

/// The helpers of a job's connection, if it has any.
inline const support::Helpers* helpers_of(const ConnectionServices* services) {
  return services != nullptr ? services->helpers.get() : nullptr;
}

}  // namespace vorel::lsp
