// Diagnostics of one document in the protocol's form. Push mode calls
// `push_diagnostics` from the main loop on a document that is parsed but not
// yet stored; a failure keeps the document out of the store.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/server_state.h"
#include "support/result.h"

namespace vorel::lsp {

/// The `diagnostics` list to publish for `document` (the new, not yet stored
/// version) at `uri`.
support::Result<nlohmann::json> push_diagnostics(const ServerState& state, const Document& document,
                                                 std::string_view uri);

}  // namespace vorel::lsp
