/*
 * Checks, decodes, encodes and repairs UTF-8 text byte by byte, with no allocation except in the
 * functions that build a new string. utf8_lossy and printable are built on decode_utf8: each
 * failed decode costs exactly one byte, so every ill-formed byte becomes one U+FFFD.
 * first_invalid_utf8 validates separately by byte ranges and is meant to agree with decode_utf8 on
 * what counts as ill-formed.
 */
#include "support/text.h"

namespace vorel::support {

std::optional<char32_t> decode_utf8(std::string_view text, std::size_t& pos) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(pos);
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  std::size_t len = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // The lead byte gives the length and the smallest code point that length may encode. A value
  // below that minimum is an overlong form: C0 AF builds 0x2F, which is under 0x80, so it is
  // rejected.
  if ((b0 & 0xE0) == 0xC0) {
    len = 2, cp = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3, cp = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4, cp = b0 & 0x07, min = 0x10000;
  } else {
    ++pos;
    return std::nullopt;
  }
  // A sequence cut short by the end of the text fails at its lead byte only. Its continuation
  // bytes then fail one by one on later calls.
  if (pos + len > text.size()) {
    ++pos;
    return std::nullopt;
  }
  for (std::size_t k = 1; k < len; ++k) {
    unsigned char b = byte(pos + k);
    if ((b & 0xC0) != 0x80) {
      ++pos;
      return std::nullopt;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++pos;
    return std::nullopt;
  }
  pos += len;
  return cp;
}

std::optional<std::size_t> first_invalid_utf8(std::string_view text) {
  // Checks byte ranges rather than decoding: this runs over every finding's
  // text and every reported file.
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 could only start overlong two-byte forms, and F5 and above could only start values
    // past U+10FFFF, so they fall to the final branch. E0 80 80 is rejected here because 0x80 is
    // below the 0xA0 floor.
    if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
      if (c == 0xE0) lo = 0xA0;  // overlong
      if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
      if (c == 0xF0) lo = 0x90;  // overlong
      if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      return i;
    }
    // Only the second byte has a narrowed range; the later bytes need just the 10xxxxxx
    // continuation pattern.
    if (i + len > n || p[i + 1] < lo || p[i + 1] > hi) return i;
    for (std::size_t k = 2; k < len; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return i;
    i += len;
  }
  return std::nullopt;
}

bool is_valid_utf8(std::string_view text) { return !first_invalid_utf8(text).has_value(); }

std::size_t utf8_character_start(std::string_view text, std::size_t at) {
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// Chooses the length by code point range. For example, U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29
// = 0xA9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string utf8_lossy(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t start = pos;
    // A truncated three-byte sequence with one continuation byte yields two U+FFFD: one for the
    // lead byte and one for the stray continuation byte.
    if (decode_utf8(text, pos))
      out.append(text.substr(start, pos - start));
    else
      out += "\xEF\xBF\xBD";
  }
  return out;
}

bool has_lone_carriage_return(std::string_view text) {
  for (std::size_t at = text.find('\r'); at != std::string_view::npos;
       at = text.find('\r', at + 1)) {
    // A carriage return as the very last byte also counts as lone.
    if (at + 1 == text.size() || text[at + 1] != '\n') return true;
  }
  return false;
}

std::optional<char32_t> decode_unicode_escape(std::string_view text, std::size_t& pos) {
  std::size_t at = pos;
  if (at + 1 >= text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
  at += 1;
  while (at < text.size() && text[at] == 'u') ++at;
  if (text.size() - at < 4) return std::nullopt;
  char32_t value = 0;
  for (std::size_t end = at + 4; at < end; ++at) {
    char c = text[at];
    int digit = c >= '0' && c <= '9'   ? c - '0'
                : c >= 'a' && c <= 'f' ? c - 'a' + 10
                : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                       : -1;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<char32_t>(digit);
  }
  // pos is written only on success, since the scanning happens in the local at.
  pos = at;
  return value;
}

std::string printable(std::string_view text) {
  // Repairing first means every decode below succeeds, so cp is always set.
  std::string valid = utf8_lossy(text);
  std::string out;
  out.reserve(valid.size());
  constexpr std::string_view kHex = "0123456789ABCDEF";
  for (std::size_t at = 0; at < valid.size();) {
    std::size_t start = at;
    auto cp = decode_utf8(valid, at);
    if (cp && (*cp < 0x20 || *cp == 0x7F)) {
      out += "\\x";
      out += kHex[*cp >> 4];
      out += kHex[*cp & 0xF];
    } else if (cp && *cp >= 0x80 && *cp <= 0x9F) {
      out += "\\u{";
      out += kHex[*cp >> 4];
      out += kHex[*cp & 0xF];
      out += '}';
    } else {
      out.append(valid.substr(start, at - start));
    }
  }
  return out;
}

}  // namespace vorel::support
