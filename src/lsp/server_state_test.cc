#include "lsp/server_state.h"

#include <gtest/gtest.h>

namespace vorel::lsp {
namespace {

using nlohmann::json;

TEST(ServerState, EncodingFromTheFirstListedOnly) {
  struct Case {
    json general;
    PositionEncoding expected;
  } cases[] = {
      {json{{"positionEncodings", {"utf-32"}}}, PositionEncoding::Utf32},
      {json{{"positionEncodings", {"utf-16", "utf-8"}}}, PositionEncoding::Utf16},
      {json{{"positionEncodings", {"utf-8", "utf-16"}}}, PositionEncoding::Utf8},
      {json{{"positionEncodings", json::array()}}, PositionEncoding::Utf16},
      {json::object(), PositionEncoding::Utf16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.general.dump());
    auto state = make_server_state(json{{"capabilities", {{"general", c.general}}}});
    EXPECT_EQ(state.encoding, c.expected);
  }
}

TEST(ServerState, FoldersFromWorkspaceFoldersElseRootUri) {
  auto both = make_server_state(json{{"rootUri", "file:///r"},
                                     {"workspaceFolders", {{{"uri", "file:///w"}, {"name", "w"}}}}});
  ASSERT_EQ(both.initial_folders.size(), 1u);
  EXPECT_EQ(both.initial_folders[0].uri, "file:///w");
  auto root = make_server_state(json{{"rootUri", "file:///r"}, {"workspaceFolders", nullptr}});
  ASSERT_EQ(root.initial_folders.size(), 1u);
  EXPECT_EQ(root.initial_folders[0].name, "root_uri");
  EXPECT_TRUE(make_server_state(json::object()).initial_folders.empty());
}

TEST(ServerState, CapabilityFlagNeedsEveryStepAndTrue) {
  auto state = make_server_state(
      json{{"capabilities", {{"textDocument", {{"hover", {{"dynamicRegistration", true}}},
                                                {"definition", {{"linkSupport", "yes"}}}}}}}});
  EXPECT_TRUE(state.capability_flag({"textDocument", "hover", "dynamicRegistration"}));
  EXPECT_FALSE(state.capability_flag({"textDocument", "definition", "linkSupport"}));
  EXPECT_FALSE(state.capability_flag({"textDocument", "diagnostic", "dynamicRegistration"}));
  EXPECT_NE(state.capability({"textDocument", "hover"}), nullptr);
}

}  // namespace
}  // namespace vorel::lsp
