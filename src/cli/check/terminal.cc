#include "cli/check/terminal.h"

#include <unistd.h>

#include <cstdlib>

namespace vorel::cli {

namespace {

constexpr char kEsc = '\x1b';
constexpr char kBel = '\x07';

// Index just past the CSI sequence whose "ESC [" starts at `pos`: parameter
// and intermediate bytes run up to a final byte in 0x40..0x7E (ECMA-48).
std::size_t skip_csi(std::string_view text, std::size_t pos) {
  for (pos += 2; pos < text.size(); ++pos) {
    auto c = static_cast<unsigned char>(text[pos]);
    if (c >= 0x40 && c <= 0x7E) return pos + 1;
  }
  return text.size();
}

// Index just past the OSC sequence whose "ESC ]" starts at `pos`; both string
// terminators are in use (BEL by xterm tradition, ESC \ by the standard).
std::size_t skip_osc(std::string_view text, std::size_t pos) {
  for (pos += 2; pos < text.size(); ++pos) {
    if (text[pos] == kBel) return pos + 1;
    if (text[pos] == kEsc && pos + 1 < text.size() && text[pos + 1] == '\\') return pos + 2;
  }
  return text.size();
}

bool is_set(const char* value) { return value != nullptr; }
bool equals(const char* value, std::string_view expected) {
  return value != nullptr && expected == value;
}

}  // namespace

std::string strip_ansi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t esc = text.find(kEsc, pos);
    if (esc == std::string_view::npos) esc = text.size();
    out.append(text.substr(pos, esc - pos));
    if (esc + 1 >= text.size()) {
      // A lone ESC at the very end cannot start anything printable.
      pos = text.size();
    } else if (text[esc + 1] == '[') {
      pos = skip_csi(text, esc);
    } else if (text[esc + 1] == ']') {
      pos = skip_osc(text, esc);
    } else {
      // Not a sequence we emit: keep the ESC so nothing is silently lost.
      out += kEsc;
      pos = esc + 1;
    }
  }
  return out;
}

bool supports_color(const EnvLookup& env, bool is_terminal) {
  const char* no_color = env("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  const char* force = env("CLICOLOR_FORCE");
  if (is_set(force) && !equals(force, "0")) return true;
  const char* clicolor = env("CLICOLOR");
  if (equals(clicolor, "0")) return false;
  if (!is_terminal) return false;
  const char* term = env("TERM");
  if (!is_set(term) || equals(term, "dumb")) return is_set(clicolor);
  return true;
}

bool stream_supports_color(int fd) {
  return supports_color([](const char* name) { return std::getenv(name); }, ::isatty(fd) == 1);
}

}  // namespace vorel::cli
