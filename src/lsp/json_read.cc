#include "lsp/json_read.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorel::lsp {

namespace {

// The scans below look at 16 bytes at a time with SSE2 (part of every
// x86-64 processor) and 8 at a time elsewhere. In the 8-byte tests each
// test sets the high bit of the bytes it matches; a borrow can only mark a
// byte above a true match, so the lowest marked byte is always a true one.
constexpr std::uint64_t kByteOnes = 0x0101010101010101u;
constexpr std::uint64_t kByteHighBits = 0x8080808080808080u;
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

std::uint64_t load_word(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

std::uint64_t bytes_equal(std::uint64_t w, unsigned char c) {
  std::uint64_t v = w ^ (kByteOnes * c);
  return (v - kByteOnes) & ~v & kByteHighBits;
}

std::uint64_t bytes_below_space(std::uint64_t w) { return (w - kByteOnes * 0x20) & ~w & kByteHighBits; }

// The first byte at or after `i` that is a quote or a backslash, or the size.
std::size_t find_quote_or_backslash(std::string_view s, std::size_t i) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\');
  for (; i + 16 <= s.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)));
    if (m != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(m)));
  }
#endif
  if constexpr (kLittleEndian) {
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w = load_word(s.data() + i);
      if (std::uint64_t m = bytes_equal(w, '"') | bytes_equal(w, '\\'))
        return i + static_cast<std::size_t>(std::countr_zero(m) / 8);
    }
  }
  for (; i < s.size(); ++i)
    if (s[i] == '"' || s[i] == '\\') return i;
  return s.size();
}

// The first byte at or after `i` that a JSON string cannot hold as it is: a
// quote, a backslash, a control character or a non-ASCII byte.
std::size_t find_special_byte(std::string_view s, std::size_t i) {
#if defined(__SSE2__)
  // Compared as signed bytes, control characters and non-ASCII bytes are
  // both below a space.
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                space = _mm_set1_epi8(0x20);
  for (; i + 16 <= s.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
    __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash)),
                                   _mm_cmplt_epi8(v, space));
    int m = _mm_movemask_epi8(special);
    if (m != 0) return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(m)));
  }
#endif
  if constexpr (kLittleEndian) {
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w = load_word(s.data() + i);
      if (std::uint64_t m = bytes_equal(w, '"') | bytes_equal(w, '\\') | bytes_below_space(w) |
                            (w & kByteHighBits))
        return i + static_cast<std::size_t>(std::countr_zero(m) / 8);
    }
  }
  for (; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return i;
  }
  return s.size();
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The four hex digits at s[i..i+4), or -1.
int hex4(std::string_view s, std::size_t i) {
  if (s.size() - i < 4) return -1;
  int value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    int d = hex_digit(s[i + k]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

char* put_utf8(char* out, std::uint32_t cp) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// The length of the well-formed UTF-8 sequence at s[i] (a lead byte of
// 0x80 or more), or 0. The same table as the library's lexer: no overlong
// forms, no surrogates, nothing above U+10FFFF.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
  auto byte = [&](std::size_t k) -> unsigned {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u;
  };
  auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  unsigned lead = byte(0);
  if (in(lead, 0xC2, 0xDF)) return in(byte(1), 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    unsigned lo = lead == 0xE0 ? 0xA0 : 0x80, hi = lead == 0xED ? 0x9F : 0xBF;
    return in(byte(1), lo, hi) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    unsigned lo = lead == 0xF0 ? 0x90 : 0x80, hi = lead == 0xF4 ? 0x8F : 0xBF;
    return in(byte(1), lo, hi) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// The decoded value of a string's raw bytes (between its quotes), or none
// for anything the library's lexer would not accept, or that this loop is
// not sure of: the caller then leaves the whole body to the library.
std::optional<std::string> decode_json_string(std::string_view raw) {
  // Decoding never lengthens: an escape of 2, 6 or 12 bytes stands for 1 to
  // 4, and everything else is copied as it is.
  std::string decoded(raw.size(), '\0');
  char* out = decoded.data();
  std::size_t i = 0;
  while (true) {
    std::size_t j = find_special_byte(raw, i);
    std::memcpy(out, raw.data() + i, j - i);
    out += j - i;
    if (j == raw.size()) break;
    auto c = static_cast<unsigned char>(raw[j]);
    if (c >= 0x80) {
      std::size_t n = utf8_sequence_length(raw, j);
      if (n == 0) return std::nullopt;
      std::memcpy(out, raw.data() + j, n);
      out += n;
      i = j + n;
      continue;
    }
    if (c != '\\' || j + 1 == raw.size()) return std::nullopt;  // a control byte or a quote
    char e = raw[j + 1];
    i = j + 2;
    switch (e) {
      case '"': *out++ = '"'; break;
      case '\\': *out++ = '\\'; break;
      case '/': *out++ = '/'; break;
      case 'b': *out++ = '\b'; break;
      case 'f': *out++ = '\f'; break;
      case 'n': *out++ = '\n'; break;
      case 'r': *out++ = '\r'; break;
      case 't': *out++ = '\t'; break;
      case 'u': {
        int cp = hex4(raw, i);
        if (cp < 0 || (cp >= 0xDC00 && cp <= 0xDFFF)) return std::nullopt;
        i += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          // A high surrogate must be followed at once by an escaped low one.
          if (raw.size() - i < 2 || raw[i] != '\\' || raw[i + 1] != 'u') return std::nullopt;
          int low = hex4(raw, i + 2);
          if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
          i += 6;
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        out = put_utf8(out, static_cast<std::uint32_t>(cp));
        break;
      }
      default:
        return std::nullopt;
    }
  }
  decoded.resize(static_cast<std::size_t>(out - decoded.data()));
  return decoded;
}

// A long string value found by the scan: its raw bytes, between the quotes,
// and its place among all string values of the body, counted from zero.
struct LongStringValue {
  std::size_t ordinal;
  std::size_t begin;
  std::size_t end;
};

// Every string value of at least `long_string` raw bytes, in body order.
// Strings are told apart from object keys by the ':' after a key. Only a
// string that does not end stops the scan early (the body is then invalid,
// and an empty list sends it to the library as it is).
std::vector<LongStringValue> find_long_string_values(std::string_view body,
                                                     std::size_t long_string) {
  std::vector<LongStringValue> found;
  std::size_t ordinal = 0;
  std::size_t i = 0;
  while (i < body.size()) {
    const void* quote = std::memchr(body.data() + i, '"', body.size() - i);
    if (quote == nullptr) return found;
    std::size_t open = static_cast<std::size_t>(static_cast<const char*>(quote) - body.data());
    std::size_t close = json_string_end(body, open);
    if (close == body.size()) return {};
    i = close + 1;
    std::size_t next = i;
    while (next < body.size() &&
           (body[next] == ' ' || body[next] == '\t' || body[next] == '\n' || body[next] == '\r'))
      ++next;
    if (next < body.size() && body[next] == ':') continue;  // an object key
    if (close - open - 1 >= long_string) found.push_back({ordinal, open + 1, close});
    ++ordinal;
  }
  return found;
}

// The library's DOM builder, except that the string values the scan found
// long take their decoded text from us instead of from the (empty) string
// left in their place.
class LongStringSax {
 public:
  using json = nlohmann::json;
  LongStringSax(json& result, const std::vector<LongStringValue>& found,
                std::vector<std::string>& decoded)
      : dom_(result, false), found_(found), decoded_(decoded) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return dom_.number_float(value, text);
  }
  bool string(json::string_t& value) {
    if (next_ < found_.size() && found_[next_].ordinal == strings_) {
      // The scan saw this value as a long one, so the reduced body holds "".
      if (!value.empty()) return false;
      value = std::move(decoded_[next_++]);
    }
    ++strings_;
    return dom_.string(value);
  }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t n) { return dom_.start_object(n); }
  bool key(json::string_t& name) { return dom_.key(name); }
  bool end_object() { return dom_.end_object(); }
  bool start_array(std::size_t n) { return dom_.start_array(n); }
  bool end_array() { return dom_.end_array(); }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
    return dom_.parse_error(position, token, e);
  }

  // Every long string went back in its place.
  bool complete() const { return next_ == found_.size() && !dom_.is_errored(); }

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const std::vector<LongStringValue>& found_;
  std::vector<std::string>& decoded_;
  std::size_t next_ = 0;     // the next entry of found_ to put back
  std::size_t strings_ = 0;  // string values seen so far
};

}  // namespace

std::size_t json_string_end(std::string_view text, std::size_t open) {
  std::size_t i = open + 1;
  while (true) {
    i = find_quote_or_backslash(text, i);
    if (i >= text.size()) return text.size();
    if (text[i] == '"') return i;
    i += 2;  // the escaped byte cannot end the string
  }
}

std::optional<nlohmann::json> read_json_with_long_strings(std::string_view body,
                                                          std::size_t long_string) {
  auto found = find_long_string_values(body, long_string);
  if (found.empty()) return std::nullopt;
  std::vector<std::string> decoded;
  decoded.reserve(found.size());
  std::string reduced;
  std::size_t kept = 0;
  for (const auto& f : found) {
    auto text = decode_json_string(body.substr(f.begin, f.end - f.begin));
    if (!text) return std::nullopt;
    decoded.push_back(std::move(*text));
    reduced.append(body.data() + kept, f.begin - kept);
    kept = f.end;
  }
  reduced.append(body.data() + kept, body.size() - kept);

  nlohmann::json result;
  LongStringSax sax(result, found, decoded);
  try {
    if (!nlohmann::json::sax_parse(reduced, &sax) || !sax.complete()) return std::nullopt;
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return result;
}

nlohmann::json read_json(std::string_view body, std::size_t long_string) {
  if (auto value = read_json_with_long_strings(body, long_string)) return std::move(*value);
  // Anything the fast path did not take, errors above all, is the library's
  // to read, so that its messages stay its own.
  return nlohmann::json::parse(body);
}

}  // namespace vorel::lsp
