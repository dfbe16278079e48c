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

/// The start of the character that byte `at` of `text` belongs to: `text`
/// cut there is still whole characters. `at` must be inside `text`.
std::size_t utf8_character_start(std::string_view text, std::size_t at);

/// Appends the UTF-8 form of `cp`.
void append_utf8(std::string& out, char32_t cp);

/// `text` made safe to print on a terminal: ill-formed UTF-8 as U+FFFD and
/// every control character as a visible escape (`\x1B`, `\u{9B}`), so that a
/// hostile file name can neither move the cursor nor set the window title.
std::string printable(std::string_view text);

/// Whether `text` holds a carriage return that no line feed follows: a line
/// end the grammar does not see (a `//` comment runs on past it).
bool has_lone_carriage_return(std::string_view text);

/// Decodes a Java Unicode escape (`\u`, any further `u`s, four hex digits) at
/// `pos` and advances `pos` past it; nothing (and `pos` unchanged) when none
/// starts there.
std::optional<char32_t> decode_unicode_escape(std::string_view text, std::size_t& pos);

}  // namespace vorel::support
