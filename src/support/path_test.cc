#include "support/path.h"

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

// The walker, the ignore files and .gitattributes all join through here, so
// an empty directory (the current one) must not turn a name absolute.
TEST(PathTest, JoinParentAndName) {
  EXPECT_EQ(join_path("", ".gitattributes"), ".gitattributes");
  EXPECT_EQ(join_path("a", "b"), "a/b");
  EXPECT_EQ(join_path("a/", "b"), "a/b");
  EXPECT_EQ(join_path("/", "b"), "/b");

  struct Case {
    std::string_view path;
    std::optional<std::string> parent;
  } cases[] = {{"a/b", "a"}, {"a", ""}, {"/a", "/"}, {"a/b//", "a"}, {"", std::nullopt}, {"/", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(parent_path(c.path), c.parent) << c.path;

  EXPECT_EQ(file_name("a/b/C.java"), "C.java");
  EXPECT_EQ(file_name("C.java"), "C.java");
  EXPECT_EQ(file_name("dir/"), "");
}

TEST(PathTest, StemAndExtension) {
  auto parts = split_extension("Foo.bar.java");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->stem, "Foo.bar");
  EXPECT_EQ(parts->extension, "java");
  for (std::string_view none : {"Foo", ".java", ""}) EXPECT_FALSE(split_extension(none)) << none;
  parts = split_extension("Foo.");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->extension, "");
}

}  // namespace
}  // namespace vorel::support
