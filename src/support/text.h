// UTF-8 helpers shared by the engine, the report output and the fixes.
// Pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorel::support {

/// Whether `text` is well-formed UTF-8 (no surrogates, no overlong forms,
/// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

/// The byte offset where the first ill-formed sequence of `text` starts;
/// nothing for well-formed UTF-8.
std::optional<std::size_t> first_invalid_utf8(std::string_view text);

/// `text` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text);

/// Decodes the code point at `pos` and advances `pos`; nothing (and `pos`
/// moved by one byte) for an ill-formed sequence.
std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos);

/// Appends the UTF-8 form of `cp`.
void append_utf8(std::string& out, char32_t cp);

}  // namespace vorel::support
