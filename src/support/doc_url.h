// Where the rules are documented: the report output links rule names to it
// and the server sends it as a diagnostic's code description. A constant,
// shared freely.
#pragma once

#include <string_view>

namespace vorel::support {

/// A rule's documentation link is this base followed directly by its name.
inline constexpr std::string_view kDocumentationBaseUrl =
    "https://github.com/vorel-dev/vorel/blob/main/docs/rules.md#";

}  // namespace vorel::support
