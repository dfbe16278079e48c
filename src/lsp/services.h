// Per-connection objects that outlive single requests and are shared by the
// jobs that need them. Created once after the handshake, owned by the main
// loop and handed to every job by reference count; each member guards itself
// (no lock here).
#pragma once

namespace vorel::lsp {

struct ConnectionServices {
  // The semantic token cache (recent token arrays per document, for
  // `semanticTokens/full/delta`) is a member here once it lands.
};

}  // namespace vorel::lsp
