#include "lsp/json_read.h"

#include <gtest/gtest.h>

#include <string>

namespace vorel::lsp {
namespace {

std::string repeat(std::string_view pattern, std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += pattern;
  return s;
}

// A string value long enough for the fast path whatever its pattern.
std::string long_raw(std::string_view pattern) { return repeat(pattern, kLongJsonString + 16); }

// What the library makes of `body`: its value, or its error text.
struct Outcome {
  nlohmann::json value;
  std::string error;
};

template <class Read>
Outcome outcome(Read read) {
  try {
    return {read(), ""};
  } catch (const nlohmann::json::exception& e) {
    return {nullptr, e.what()};
  }
}

// `read_json` gives what the library gives, at the default threshold and
// with every string value through the fast path; the fast path itself takes
// the body exactly when the library accepts it.
void expect_same_as_library(const std::string& body) {
  SCOPED_TRACE(body.substr(0, 60) + " ... " + body.substr(body.size() - std::min<std::size_t>(30, body.size())));
  Outcome expected = outcome([&] { return nlohmann::json::parse(body); });
  for (std::size_t threshold : {kLongJsonString, std::size_t{0}}) {
    Outcome got = outcome([&] { return read_json(body, threshold); });
    EXPECT_EQ(got.error, expected.error) << "threshold " << threshold;
    EXPECT_EQ(got.value, expected.value) << "threshold " << threshold;
    auto fast = read_json_with_long_strings(body, threshold);
    EXPECT_EQ(fast.has_value(), expected.error.empty()) << "threshold " << threshold;
  }
}

TEST(ReadJson, AcceptedBodiesGiveTheLibrarysValue) {
  std::string text = long_raw(R"(int x = 1;\n\t\"s\" \\ \/ \b\f\r)");
  const std::string bodies[] = {
      R"({"params":{"text":")" + text + R"("}})",
      // \u escapes: ASCII, NUL, 2 and 3 bytes, and a surrogate pair.
      R"({"text":")" + long_raw(R"(\u0041\u0000\u00e9\u20AC\ud83d\uDE00)") + R"("})",
      // Raw UTF-8 of 2, 3 and 4 bytes, at the edges of each range.
      R"({"text":")" + long_raw("\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF") + R"("})",
      // A long key stays the library's; the long value after it is ours.
      R"({")" + text + R"(" :)" + "\n" + R"(")" + text + R"("})",
      // Several long values: each goes back to its own place.
      R"({"a":")" + long_raw("a") + R"(","b":[")" + long_raw("b") + R"(","short",")" + long_raw("c") +
          R"("],"d":{"e":{"f":[[")" + long_raw("d\\n") + R"("]]}},"g":"x"})",
      // A long string as the whole body, and next to short strings and keys.
      R"(")" + text + R"(")",
      R"(["", "k", {"k":"v"}, ")" + text + R"(", "z", 1e2, -0, true, null])",
      // Only the raw length counts: just below and at the threshold.
      R"([")" + std::string(kLongJsonString - 1, 'x') + R"(",")" + std::string(kLongJsonString, 'y') + R"("])",
  };
  for (const auto& body : bodies) expect_same_as_library(body);
}

// A body the library refuses must fail with its own message, wherever in
// a long string the fault is.
TEST(ReadJson, RefusedBodiesGiveTheLibrarysError) {
  std::string text = long_raw("abc\\n");
  const std::string faults[] = {
      R"(\ud800)",      R"(\ud800x)",    R"(\ud800\u0041)", R"(\udc00)",      R"(\ud83d\ude0)",
      R"(\u12)",        R"(\uZZZZ)",     R"(\x)",           "\xC0\xAF",       "\xE0\x80\xAF",
      "\xED\xA0\x80",   "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xC3",      "\xE2\x82",
      "\xFF",           "\x80",          std::string(1, '\x01'), "\t",       std::string(1, '\0'),
  };
  for (const auto& fault : faults) {
    expect_same_as_library(R"({"text":")" + text + fault + text + R"("})");
    expect_same_as_library(R"({"text":")" + text + fault + R"("})");
  }
  const std::string bodies[] = {
      R"({"text":")" + text,                                  // unterminated
      R"({"text":")" + text + "\\",                           // ends in an escape
      R"({"text":")" + text + R"(" "x":1})",                  // a syntax error after it
      R"({"text":")" + text + R"("} [])",                     // trailing content
      R"([")" + text + R"(": 1])",                            // a key where a value belongs
      R"({")" + text + R"("})",                               // a key without a value
      R"({"a":")" + text + R"(","b":)" + std::string(1, '\x7f') + "}",
  };
  for (const auto& body : bodies) expect_same_as_library(body);
}

// The nesting scan skips strings eight bytes at a time: a bracket, quote or
// escape at any offset within a word must still be seen.
TEST(ReadJson, StringEndIsFoundAtEveryOffset) {
  for (std::size_t n = 0; n < 20; ++n) {
    std::string s = "\"" + std::string(n, 'a') + "\\\"" + std::string(n, 'b') + "\"[";
    EXPECT_EQ(json_string_end(s, 0), s.size() - 2) << n;
    std::string open = "\"" + std::string(n, 'a') + "\\";
    EXPECT_EQ(json_string_end(open, 0), open.size()) << n;
  }
}

}  // namespace
}  // namespace vorel::lsp
