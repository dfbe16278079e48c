#include "support/name_key.h"

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

TEST(NameKeyTest, WhiteSpaceAndCommentsDoNotCount) {
  struct Case {
    const char* name;
    const char* key;
  };
  const Case cases[] = {
      {"java.util.List", "java.util.List"},
      {"java.util.\n    List", "java.util.List"},
      {"java.util\r\n\t.List", "java.util.List"},
      {"java/* x */.util.Map", "java.util.Map"},
      {"java.util // why\n.List", "java.util.List"},
      {"a/* // */.B", "a.B"},
      {"a/*/ still open */.B", "a.B"},
      // Unclosed comments run to the end of the text.
      {"a.B/* open", "a.B"},
      {"a.B// open", "a.B"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(name_key(c.name), c.key) << c.name;
}

TEST(NameKeyTest, OrderIsByteWiseOnKeys) {
  EXPECT_TRUE(name_key_less("a.b.C", "a.b.c"));
  EXPECT_FALSE(name_key_less("a.b.c", "a.b.C"));
  EXPECT_FALSE(name_key_less("a.B", "a.B"));
  EXPECT_TRUE(name_key_less("a.b", "a.b.C"));
  // Bytes above 0x7F sort after ASCII.
  EXPECT_TRUE(name_key_less("a.z", "a.\xc3\xa9"));
  // The raw texts order the other way round: ' ' and '/' sort before letters.
  EXPECT_FALSE(name_key_less("java.util.\n    List", "java.util.List"));
  EXPECT_FALSE(name_key_less("java.util.List", "java.util.\n    List"));
  EXPECT_TRUE(name_key_less("java.util.List", "java/* x */.util.Map"));
  EXPECT_FALSE(name_key_less("java/* x */.util.Map", "java.util.List"));
}

}  // namespace
}  // namespace vorel::support
