#include "lsp/uri.h"

#include <gtest/gtest.h>

namespace vorel::lsp {
namespace {

TEST(UriTest, DocumentPathFromUri) {
  struct Case {
    std::string_view uri;
    std::optional<std::string> path;
  } cases[] = {
      {"file:///home/me/A.java", "/home/me/A.java"},
      {"file:///home/me/My%20Dir/A.java", "/home/me/My Dir/A.java"},
      {"file:///home/%c3%a9t%C3%A9/A.java", "/home/\u00e9t\u00e9/A.java"},
      // A "%" without two hexadecimal digits after it is kept.
      {"file:///a%2/b%zz/100%", "/a%2/b%zz/100%"},
      // Drive letters, also when the colon arrives percent-encoded.
      {"file:///C:/src/A.java", "C:\\src\\A.java"},
      {"file:///c%3A/src/A.java", "c:\\src\\A.java"},
      // A host name makes a network path.
      {"file://server/share/A.java", "\\\\server\\share\\A.java"},
      // Not file URIs, too short, or not UTF-8 once decoded.
      {"untitled:Untitled-1", std::nullopt},
      {"file:/", std::nullopt},
      {"http://host/A.java", std::nullopt},
      {"file:///a/%FF.java", std::nullopt},
      // A NUL would cut the path short at every system call.
      {"file:///tmp/w%00", std::nullopt},
      {"file:///tmp/w%00/A.java", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uri);
    EXPECT_EQ(uri_to_path(c.uri), c.path);
  }
}

TEST(UriTest, UriFromPath) {
  struct Case {
    std::string_view path;
    std::string_view uri;
  } cases[] = {
      {"/work/src/A.java", "file:///work/src/A.java"},
      {"C:\\work\\src\\A.java", "file:///C:/work/src/A.java"},
      {"\\\\server\\share\\A.java", "file://server/share/A.java"},
      {"/my dir/A.java", "file:///my%20dir/A.java"},
      {"/\u00e9/A.java", "file:///%C3%A9/A.java"},
      {"/a!\"#$%&'()*+,;<=>?@[]^`{|}\x7f\t.java",
       "file:///a%21%22%23%24%25%26%27%28%29%2A%2B%2C%3B%3C%3D%3E%3F%40%5B%5D%5E%60%7B%7C%7D%7F%09.java"},
      // Unreserved and sub-delimiter characters that stay.
      {"/a-b_c.d~e:f/A.java", "file:///a-b_c.d~e:f/A.java"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(path_to_uri(c.path), c.uri);
  }
}

TEST(UriTest, PathsSurviveTheRoundTrip) {
  for (std::string_view path : {"/home/me/My Dir/A%B.java", "C:\\x y\\A.java",
                                "\\\\server\\share\\\u00fc.java"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(uri_to_path(path_to_uri(path)), std::string(path));
  }
}

}  // namespace
}  // namespace vorel::lsp
