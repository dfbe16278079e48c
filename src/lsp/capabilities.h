// The capabilities the server announces: one row per feature, announced
// statically in the `initialize` result or, when the client's
// dynamicRegistration flag for it is set, registered through
// `client/registerCapability`. Also the semantic tokens legend. Pure data.
#pragma once

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/server_state.h"

namespace vorel::lsp {

/// Token types and modifiers in legend order: a token's type number is its
/// index here.
inline constexpr std::array<std::string_view, 12> kTokenTypes = {
    "decorator", "keyword",  "label", "method",        "modifier", "namespace",
    "operator",  "parameter", "property", "type", "typeParameter", "variable"};
inline constexpr std::array<std::string_view, 5> kTokenModifiers = {
    "defaultLibrary", "definition", "modification", "readonly", "static"};

struct Capabilities {
  /// The `capabilities` member of the `initialize` result.
  nlohmann::json announced;
  /// The `registrations` of the `client/registerCapability` request, in table
  /// order; empty when the client registers nothing dynamically.
  nlohmann::json registrations = nlohmann::json::array();
};

Capabilities build_capabilities(const ServerState& state);

}  // namespace vorel::lsp
