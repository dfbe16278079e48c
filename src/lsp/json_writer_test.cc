#include "lsp/json_writer.h"

#include <gtest/gtest.h>

namespace vorel::lsp {
namespace {

using nlohmann::json;

std::string library_dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

TEST(JsonWriterTest, WritesWhatTheLibraryWrites) {
  const json cases[] = {
      nullptr,
      true,
      -12,
      uint64_t{18446744073709551615u},
      0.1,
      1e300,
      "",
      "quote \" backslash \\ tab \t control \x01 caf\xc3\xa9",
      "broken \xff utf-8",  // replaced, as by the library
      json::array(),
      json::object(),
      json::parse(R"({"b": [1, {"c": null, "a": []}], "a": {"": "x"}, "k\"ey\n": 2})"),
      json{{"\xff", 1}},  // a key that is not UTF-8
      json::parse(R"([[[]], {}, [{}], "s", 1.5])"),
  };
  for (const json& value : cases) {
    SCOPED_TRACE(library_dump(value));
    EXPECT_EQ(write_json(value), library_dump(value));
  }
}

// Fault: answers nested as deep as a file's syntax (selection ranges) were
// written by the library's recursive dump and overflowed the stack.
TEST(JsonWriterTest, WritesAMillionLevelsWithoutRecursion) {
  const std::size_t depth = 1'000'000;
  json value = 7;
  for (std::size_t i = 0; i < depth; ++i) {
    json level = i % 2 == 0 ? json::array() : json::object();
    if (level.is_array())
      level.push_back(std::move(value));
    else
      level["p"] = std::move(value);
    value = std::move(level);
  }
  std::string text = write_json(value);
  std::string expected;
  for (std::size_t i = depth; i-- > 0;) expected += i % 2 == 0 ? "[" : "{\"p\":";
  expected += "7";
  for (std::size_t i = 0; i < depth; ++i) expected += i % 2 == 0 ? "]" : "}";
  EXPECT_EQ(text, expected);
}

}  // namespace
}  // namespace vorel::lsp
