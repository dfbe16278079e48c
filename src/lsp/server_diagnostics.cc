#include "lsp/server_diagnostics.h"

namespace vorel::lsp {

support::Result<nlohmann::json> push_diagnostics(const ServerState&, const Document&,
                                                 std::string_view) {
  // The rule engine's findings are mapped here once server diagnostics land;
  // until then every document publishes an empty list.
  return nlohmann::json::array();
}

}  // namespace vorel::lsp
