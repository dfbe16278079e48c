// Reading a client's JSON text into a value: the value and the errors are
// exactly those of nlohmann::json::parse, but long string values (a
// document's text in didOpen and didChange) are decoded by a tight loop of
// ours instead of the library's character-at-a-time lexer. Called by the
// transport's reader; pure, any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vorel::lsp {

/// String values at least this many raw bytes long are decoded by our loop.
inline constexpr std::size_t kLongJsonString = 4096;

/// The index of the closing quote of the JSON string whose opening quote is
/// at `text[open]`, or `text.size()` when the string does not end. A
/// backslash hides the byte after it; nothing else is checked.
std::size_t json_string_end(std::string_view text, std::size_t open);

/// `nlohmann::json::parse(body)`: the same value for every body it accepts,
/// and for every other body it throws the library's own exception, because
/// such a body is handed to the library as it is. Does not limit nesting:
/// check that first. `long_string` is lowered by tests and the fuzz target
/// so that every string value takes the fast path.
nlohmann::json read_json(std::string_view body, std::size_t long_string = kLongJsonString);

/// The fast path alone: the value of `body` when it has string values of at
/// least `long_string` raw bytes, our loop decodes them all and the library
/// accepts the rest; none when the body is left to the library.
std::optional<nlohmann::json> read_json_with_long_strings(std::string_view body,
                                                          std::size_t long_string);

}  // namespace vorel::lsp
