#include "lsp/json_text.h"

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include <gtest/gtest.h>

#include "lsp/transport.h"

namespace vorel::lsp {
namespace {

using nlohmann::json;

std::string library_text(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Answers written as text must be the bytes the library writes for the same
// value; strings are where the two could part.
TEST(JsonText, StringsAreEscapedAsTheLibraryEscapesThem) {
  const std::string cases[] = {
      "",           "plain name",   "say \"hi\"",        "back\\slash", "\n\t\r\b\f",
      "\x01\x1f",   "del\x7f",      "\xC3\xA9 \xF0\x9F\x98\x80", "bad \xFF\xFE byte",
      "cut \xC3",   "/ and </",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(library_text(text));
    JsonText out;
    out.string(text);
    EXPECT_EQ(std::move(out).take().text, library_text(text));
  }
}

// Rows of numbers are written in one go, into a buffer sized for the widest
// numbers: after other values, with none, and at the extremes.
TEST(JsonText, NumberRowsMatchTheLibrary) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  const std::array<uint32_t, 3> rows[] = {{0, 1, kMax}, {10, 9, 1000000000}, {kMax, kMax, kMax}};
  auto fields = [](const std::array<uint32_t, 3>& row) { return row; };
  for (size_t count : {size_t{0}, size_t{1}, size_t{3}}) {
    std::span<const std::array<uint32_t, 3>> some(rows, count);
    json want = json::array({json::array({7}), "x"});
    JsonText out;
    out.begin_array().begin_array().number(7).end_array().string("x");
    out.number_rows(some, fields);
    for (const auto& row : some)
      for (uint32_t v : row) want.push_back(v);
    out.number(5).end_array();
    want.push_back(5);
    EXPECT_EQ(std::move(out).take().text, library_text(want)) << count;
  }
}

TEST(JsonText, NestedValuesMatchTheLibrary) {
  constexpr uint64_t kBig = std::numeric_limits<uint64_t>::max();
  LspRange range{{3, 0}, {4294967295u, 17}};
  JsonText out;
  out.begin_array();
  out.begin_object()
      .key("a").begin_array().end_array()
      .key("b").begin_object().end_object()
      .key("c").number(0)
      .key("d").number(kBig)
      .key("e").range(range)
      .key("f").value(json{{"x", nullptr}, {"y", -2}})
      .key("g").json_text("[1,2]")
      .end_object();
  out.number(7).string("s").begin_array().number(1).begin_array().end_array().end_array();
  out.end_array();
  json expected = json::array(
      {json{{"a", json::array()},
            {"b", json::object()},
            {"c", 0},
            {"d", kBig},
            {"e", {{"start", {{"line", 3}, {"character", 0}}},
                   {"end", {{"line", 4294967295u}, {"character", 17}}}}},
            {"f", {{"x", nullptr}, {"y", -2}}},
            {"g", {1, 2}}},
       7, "s", json::array({1, json::array()})});
  EXPECT_EQ(std::move(out).take().text, library_text(expected));
}

// The writer splices a raw result into the envelope itself; the frame must
// be the one the library writes for the same response.
TEST(JsonText, RawResultFramesEqualValueFrames) {
  const json result = {{"data", {1, 2, 3}}, {"resultId", "abc"}};
  for (RequestId id : {RequestId(int64_t{0}), RequestId(int64_t{-9}), RequestId("q\"1")}) {
    EXPECT_EQ(encode_frame(make_result(id, RawJson{library_text(result)})),
              encode_frame(make_result(id, result)));
    EXPECT_EQ(to_json(make_result(id, RawJson{library_text(result)})),
              to_json(make_result(id, result)));
  }
}

}  // namespace
}  // namespace vorel::lsp
