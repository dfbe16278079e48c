#include "lsp/folder_indexing.h"

#include <gtest/gtest.h>

#include "e2e/run_vorel.h"
#include "lsp/uri.h"

namespace vorel::lsp {
namespace {

using nlohmann::json;
using test::TempDir;

// What the client would receive, as (id or -1, method, params).
struct Sent {
  struct Item {
    int64_t id;
    std::string method;
    json params;
  };
  std::vector<Item> messages;
  std::function<void(Message)> sender() {
    return [this](Message m) {
      if (auto* r = std::get_if<Request>(&m))
        messages.push_back({std::get<int64_t>(r->id), r->method, r->params});
      else if (auto* n = std::get_if<Notification>(&m))
        messages.push_back({-1, n->method, n->params});
    };
  }
};

void write_workspace(const TempDir& dir) {
  dir.write("src/com/example/Widget.java", "/* License */\npackage com.example;\nclass Widget {}\n");
  dir.write("src/com/example/package-info.java", "package com.example;\n");
  dir.write("src/module-info.java", "package com.example;\n");
  dir.write("src/NoPackage.java", "class NoPackage {}\n");
  dir.write(".hidden/H.java", "package h;\n");
  dir.write("build/Gen.java", "package gen;\n");
  dir.write(".ignore", "build/\n");
}

TEST(FolderIndexTest, IndexesWithProgress) {
  TempDir dir;
  write_workspace(dir);
  Sent sent;
  int32_t token = 0;
  auto index = index_folder(path_to_uri(dir.path()), true, token, sent.sender());
  ASSERT_TRUE(index) << index.error().joined();
  EXPECT_EQ((*index)->names,
            (NameTable{{"com.example.Widget", dir / "src/com/example/Widget.java"}}));
  EXPECT_EQ(token, 1);
  ASSERT_EQ(sent.messages.size(), 3u);
  EXPECT_EQ(sent.messages[0].id, 1);
  EXPECT_EQ(sent.messages[0].method, "window/workDoneProgress/create");
  EXPECT_EQ(sent.messages[0].params, json({{"token", 1}}));
  EXPECT_EQ(sent.messages[1].id, -1);
  EXPECT_EQ(sent.messages[1].method, "$/progress");
  EXPECT_EQ(sent.messages[1].params,
            json({{"token", 1}, {"value", {{"kind", "begin"}, {"title", "Indexing"}}}}));
  EXPECT_EQ(sent.messages[2].params,
            json({{"token", 1}, {"value", {{"kind", "end"}, {"message", "1 files"}}}}));

  // The next folder takes the next token.
  auto again = index_folder(path_to_uri(dir.path()), true, token, sent.sender());
  ASSERT_TRUE(again);
  EXPECT_EQ(token, 2);
  EXPECT_EQ(sent.messages[3].params, json({{"token", 2}}));
}

TEST(FolderIndexTest, IndexesSilentlyWithoutProgress) {
  TempDir dir;
  write_workspace(dir);
  Sent sent;
  int32_t token = 0;
  auto index = index_folder(path_to_uri(dir.path()), false, token, sent.sender());
  ASSERT_TRUE(index);
  EXPECT_EQ((*index)->names.size(), 1u);
  EXPECT_TRUE(sent.messages.empty());
  EXPECT_EQ(token, 0);
}

TEST(FolderIndexTest, NonFileFolderIsNoWorkspaceRoot) {
  Sent sent;
  int32_t token = 0;
  auto index = index_folder("https://example.com/repo", true, token, sent.sender());
  ASSERT_FALSE(index);
  EXPECT_EQ(index.error().joined(), "valid workspace root");
  EXPECT_TRUE(sent.messages.empty());
  EXPECT_EQ(token, 0);
}

}  // namespace
}  // namespace vorel::lsp
