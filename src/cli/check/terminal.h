// Terminal conventions of the check output: whether standard output takes
// colour, and removal of escape sequences when it does not. The output thread
// calls strip_ansi on every text; the functions are pure and thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vorel::cli {

/// `text` without CSI sequences (ESC [ ... final byte, e.g. SGR colours) and
/// OSC sequences (ESC ] ... ended by BEL or ESC \, e.g. hyperlinks). A
/// sequence cut off at the end of the text is dropped as well.
std::string strip_ansi(std::string_view text);

/// Reads one environment variable; nullptr when unset.
using EnvLookup = std::function<const char*(const char*)>;

/// The colour decision, in order: NO_COLOR non-empty → no; CLICOLOR_FORCE set
/// and not "0" → yes; CLICOLOR "0" → no; not a terminal → no; TERM unset or
/// "dumb" → only when CLICOLOR asks for colour; otherwise yes.
bool supports_color(const EnvLookup& env, bool is_terminal);

/// supports_color() for descriptor `fd` (1 or 2) and the process environment.
bool stream_supports_color(int fd);

}  // namespace vorel::cli
