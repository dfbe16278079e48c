#include "lsp/uri.h"

#include <algorithm>

#include "support/text.h"

namespace vorel::lsp {

namespace {

constexpr std::string_view kFileScheme = "file://";

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// "%" plus two hexadecimal digits is a byte; any other "%" is kept as is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      auto high = hex_value(text[i + 1]);
      auto low = hex_value(text[i + 2]);
      if (high && low) {
        out += static_cast<char>(*high * 16 + *low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Whether the character after the leading "/" is followed by ":" (a drive
// letter). Counted in characters, so a multi-byte second character still
// qualifies like an ASCII one.
bool has_drive_letter(std::string_view decoded) {
  std::size_t at = 1;
  if (!support::decode_utf8(decoded, at)) return false;
  return at < decoded.size() && decoded[at] == ':';
}

bool needs_escape(unsigned char c) {
  if (c >= 0x80 || c < 0x20 || c == 0x7F) return true;
  return std::string_view(" !\"#$%&'()*+,;<=>?@[\\]^`{|}").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

}  // namespace

std::optional<std::string> uri_to_path(std::string_view uri) {
  if (uri.size() < kFileScheme.size() || uri.substr(0, kFileScheme.size()) != kFileScheme)
    return std::nullopt;
  std::string path = percent_decode(uri.substr(kFileScheme.size()));
  if (!support::is_valid_utf8(path)) return std::nullopt;
  // No file name holds a NUL: the system would read the path only up to it,
  // so "/w%00" would name "/w" and every child "/w\0/sub" "/w" again.
  if (path.find('\0') != std::string::npos) return std::nullopt;
  if (!path.empty() && path[0] == '/') {
    if (!has_drive_letter(path)) return path;
    path.erase(0, 1);
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
  }
  std::replace(path.begin(), path.end(), '/', '\\');
  return "\\\\" + path;
}

std::string path_to_uri(std::string_view path) {
  if (path.substr(0, 2) == "\\\\") path.remove_prefix(2);
  std::string out(path.size() > 1 && path[1] == ':' ? "file:///" : "file://");
  out.reserve(out.size() + path.size() + 16);
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : path) {
    auto c = static_cast<unsigned char>(ch == '\\' ? '/' : ch);
    if (needs_escape(c)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace vorel::lsp
