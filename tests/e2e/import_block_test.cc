// End-to-end cases of organizing imports on blocks as real projects write
// them: the findings of `check`, the exact file after `--fix`, and a second
// `--fix` that has nothing left to do.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/golden.h"
#include "e2e/run_vorel.h"

namespace vorel::e2e {
namespace {

using test::TempDir;

struct BlockCase {
  const char* name;
  const char* source;    // the file C.java
  const char* findings;  // `check` before fixing
  const char* fixed;     // the file after `--fix`
  const char* left;      // `check` after fixing: the findings without a fix
};

const BlockCase kBlockCases[] = {
    // A licence header above the first import used to travel with that import
    // into the middle of the sorted block. It stays above the block; a comment
    // between imports still moves with the import below it.
    {"header_comment_stays_above_the_block",
     "package com.example;\n"
     "\n"
     "/* Licensed under the Apache License ... */\n"
     "// TODO: split this file\n"
     "import java.util.List;\n"
     "// for the log\n"
     "import android.util.Log;\n"
     "\n"
     "class C {}\n",
     "C.java:5:8: hint[unsorted-import]: Import out of order: `java.util.List`\n",
     "package com.example;\n"
     "\n"
     "/* Licensed under the Apache License ... */\n"
     "// TODO: split this file\n"
     "// for the log\n"
     "import android.util.Log;\n"
     "import java.util.List;\n"
     "\n"
     "class C {}\n",
     ""},
    // Names compared as raw text: an in-order wrapped or commented import was
    // reported out of order. Only the wrap is a finding.
    {"wrapped_and_commented_names_in_order",
     "package p;\n"
     "\n"
     "import java/* x */.util.List;\n"
     "import java.util.Map;\n"
     "import java.util.\n"
     "    Set;\n"
     "\n"
     "class C {}\n",
     "C.java:5:1: hint[wrapped-import]: Line-wrapped import\n",
     "package p;\n"
     "\n"
     "import java/* x */.util.List;\n"
     "import java.util.Map;\n"
     "import java.util.     Set;\n"
     "\n"
     "class C {}\n",
     ""},
    // Out of order by name: organizing used to sort by the raw text and wrote
    // a block in the wrong order that check then called clean.
    {"wrapped_and_commented_names_out_of_order",
     "package p;\n"
     "\n"
     "import java.util.Set;\n"
     "import java.util.\n"
     "    Map;\n"
     "import java/* x */.util.List;\n"
     "\n"
     "class C {}\n",
     "C.java:4:1: hint[wrapped-import]: Line-wrapped import\n"
     "C.java:3:8: hint[unsorted-import]: Import out of order: `java.util.Set`\n"
     "C.java:4:8: hint[unsorted-import]: Import out of order: `java.util.\n    Map`\n",
     "package p;\n"
     "\n"
     "import java/* x */.util.List;\n"
     "import java.util.     Map;\n"
     "import java.util.Set;\n"
     "\n"
     "class C {}\n",
     ""},
    // A stray `;` among the imports made organizing decline, so the finding
    // stayed fixable forever. The empty declarations inside the block are
    // dropped; the one after the block stays.
    {"stray_semicolons_are_dropped",
     "package p;\n"
     "\n"
     "import java.util.Map;;\n"
     "import java.util.List; ; // the list\n"
     ";\n"
     "import java.util.Deque;\n"
     ";\n"
     "class C {}\n",
     "C.java:3:8: hint[unsorted-import]: Import out of order: `java.util.Map`\n"
     "C.java:4:8: hint[unsorted-import]: Import out of order: `java.util.List`\n",
     "package p;\n"
     "\n"
     "import java.util.Deque;\n"
     "import java.util.List; // the list\n"
     "import java.util.Map;\n"
     ";\n"
     "class C {}\n",
     ""},
};

class ImportBlockTest : public testing::TestWithParam<BlockCase> {};

TEST_P(ImportBlockTest, FindingsFixAndFixedPoint) {
  const BlockCase& c = GetParam();
  TempDir dir;
  dir.write("C.java", c.source);

  auto before = test::run_check({"--output-format", "concise", "C.java"}, dir.path());
  EXPECT_EQ(before.out, c.findings);

  auto fixed = test::run_check({"--output-format", "concise", "--fix", "C.java"}, dir.path());
  EXPECT_EQ(read_file(dir / "C.java"), c.fixed);
  EXPECT_EQ(fixed.out, c.left);
  EXPECT_NE(fixed.err.find(" fixed]"), std::string::npos) << fixed.err;

  // Nothing fixable survives: a second run writes nothing and counts no fix.
  auto again = test::run_check({"--output-format", "concise", "--fix", "C.java"}, dir.path());
  EXPECT_EQ(read_file(dir / "C.java"), c.fixed);
  EXPECT_EQ(again.out, c.left);
  EXPECT_EQ(again.err.find(" fixed]"), std::string::npos) << again.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ImportBlockTest, testing::ValuesIn(kBlockCases),
                         [](const testing::TestParamInfo<BlockCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vorel::e2e
