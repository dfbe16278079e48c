/*
 * Tests the UTF-8 helpers against fixed byte strings. The tests check that validity, first bad
 * offset and lossy repair agree for each case, that character starts back off to lead bytes, and
 * that encoding then decoding returns the same code point.
 */
#include "support/text.h"

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

TEST(TextTest, Utf8Validation) {
  struct Case {
    std::string text;
    bool valid;
    std::string lossy;
    // Left unset for the valid cases, where no bad offset exists.
    std::optional<std::size_t> first_invalid = std::nullopt;
  } cases[] = {
      {"plain", true, "plain"},
      {"caf\xC3\xA9 \xE3\x80\x80 \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xE3\x80\x80 \xF0\x9F\x98\x80"},
      {"a\xFFz", false, "a\xEF\xBF\xBDz", 1},
      {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD", 0},        // overlong slash
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 0},  // surrogate
      {"cut\xE3\x80", false, "cut\xEF\xBF\xBD\xEF\xBF\xBD", 3},
      {"ok\xF4\x90\x80\x80", false, "ok\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 2},  // above U+10FFFF
      {"\xE0\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 0},  // overlong three bytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(is_valid_utf8(c.text), c.valid);
    EXPECT_EQ(first_invalid_utf8(c.text), c.first_invalid);
    EXPECT_EQ(utf8_lossy(c.text), c.lossy);
  }
}

TEST(TextTest, CharacterStartBacksOffToALeadByte) {
  std::string_view text = "a\u00e9\U0001F600";  // bytes: a | C3 A9 | F0 9F 98 80
  // Each entry is the expected start for the byte at that index. Every byte of a multi-byte
  // character maps back to its lead byte.
  const std::size_t want[] = {0, 1, 1, 3, 3, 3, 3};
  for (std::size_t at = 0; at < text.size(); ++at)
    EXPECT_EQ(utf8_character_start(text, at), want[at]) << at;
}

TEST(TextTest, AppendRoundTrips) {
  for (char32_t cp : {U'a', U'\u00e9', U'\u3000', U'\U0001F600'}) {
    std::string s;
    append_utf8(s, cp);
    std::size_t pos = 0;
    EXPECT_EQ(decode_utf8(s, pos), cp);
    // Checking pos confirms that the decoder consumed exactly the bytes the encoder wrote.
    EXPECT_EQ(pos, s.size());
  }
}

}  // namespace
}  // namespace vorel::support
