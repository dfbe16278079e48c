#include "support/organize_imports.h"

#include <optional>
#include <span>
#include <string>

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

Result<std::optional<FixEdit>> organize(std::string_view java) {
  Parser parser;
  Tree tree = *parser.parse(java);
  return organize_imports(tree, java);
}

// The text after applying the organize-imports edit, or nothing for no edit.
std::optional<std::string> organized(const std::string& java) {
  auto edit = organize(java);
  EXPECT_TRUE(edit.has_value()) << edit.error().message();
  if (!edit || !*edit) return std::nullopt;
  std::string out = java;
  out.replace((*edit)->start, (*edit)->end - (*edit)->start, (*edit)->text);
  return out;
}

struct ImportsCase {
  const char* java;
  std::optional<const char*> expected;  // nothing: no edit
};

void run_cases(std::span<const ImportsCase> cases) {
  for (const ImportsCase& c : cases) {
    SCOPED_TRACE(c.java);
    auto got = organized(c.java);
    if (c.expected)
      EXPECT_EQ(got, std::optional<std::string>(*c.expected));
    else
      EXPECT_EQ(got, std::nullopt);
  }
}

TEST(OrganizeImportsTest, GroupsAndOrder) {
  const ImportsCase cases[] = {
      {"import c.C;\nimport a.A;\nimport b.B;\n", "import a.A;\nimport b.B;\nimport c.C;\n"},
      // Static before regular, one empty line between the groups.
      {"import a.A;\nimport static b.B.c;\n", "import static b.B.c;\n\nimport a.A;\n"},
      // Module imports between static and regular ones, as google-java-format
      // orders them; `module` followed by a dot is a package name.
      {"import a.A;\nimport module java.base;\nimport static b.B.c;\nimport module.x.Y;\n",
       "import static b.B.c;\n\nimport module java.base;\n\nimport a.A;\nimport module.x.Y;\n"},
      {"import module java.sql;\nimport module /* all */ java.base;\n",
       "import module /* all */ java.base;\nimport module java.sql;\n"},
      // Byte order: 'L' (0x4C) before 'f' (0x66); a prefix sorts first.
      {"import java.util.function.Function;\nimport java.util.List;\n",
       "import java.util.List;\nimport java.util.function.Function;\n"},
      {"import a.b.C;\nimport a.b.*;\n", "import a.b.*;\nimport a.b.C;\n"},
      {"import b.B;\nimport a.A;\nimport b.B;\n", "import a.A;\nimport b.B;\nimport b.B;\n"},
      // Blank lines inside the block collapse to the one group separator.
      {"import static a.A.f;\n\n\nimport b.B;\nimport a.A;\n",
       "import static a.A.f;\n\nimport a.A;\nimport b.B;\n"},
      // CR LF extents keep their line ends; the separator is a lone LF.
      {"import b.B;\r\nimport static a.A.f;\r\n", "import static a.A.f;\r\n\nimport b.B;\r\n"},
      // The last import has no line break; moved up, it gets one.
      {"import b.B;\nimport a.A;", "import a.A;\nimport b.B;\n"},
      {"import a.A;\nimport b.B;", "import a.A;\nimport b.B;"},
      {"import a.A;\nclass X {}\n", std::nullopt},
      {"class X {}\n", std::nullopt},
      // Already sorted: the edit rewrites the block to itself.
      {"import a.A;\nimport b.B;\n", "import a.A;\nimport b.B;\n"},
  };
  run_cases(cases);
}

TEST(OrganizeImportsTest, EditSpansTheBlock) {
  const std::string java =
      "package p;\n\nimport c.C;\nimport a.A;\nimport b.B;\n\nclass X {}\n";
  auto edit = organize(java);
  ASSERT_TRUE(edit && *edit);
  EXPECT_EQ((*edit)->start, java.find("import c.C"));
  EXPECT_EQ((*edit)->end, java.find("\n\nclass") + 1);
  EXPECT_EQ((*edit)->text, "import a.A;\nimport b.B;\nimport c.C;\n");
}

TEST(OrganizeImportsTest, CommentsMoveWithTheirImport) {
  const ImportsCase cases[] = {
      {"import b.B; // tb\n// above a\nimport a.A;\n",
       "// above a\nimport a.A;\nimport b.B; // tb\n"},
      // A comment block of several lines moves whole (not only its last line).
      {"import b.B;\n// one\n// two\nimport a.A;\n", "// one\n// two\nimport a.A;\nimport b.B;\n"},
      {"import b.B;\n\n/* note */\n\nimport a.A;\n", "/* note */\n\nimport a.A;\nimport b.B;\n"},
      // A block comment opened on an import's line is not cut at its line feed.
      {"import b.B; /* x\n y */\nimport a.A;\n", "import a.A;\nimport b.B; /* x\n y */\n"},
      // The package's trailing comment stays with the package.
      {"package p; // pkg\nimport b.B;\nimport a.A;\n",
       "package p; // pkg\nimport a.A;\nimport b.B;\n"},
  };
  run_cases(cases);
}

// A licence header or a note on the file above the first import travelled
// with that import into the middle of the sorted block.
TEST(OrganizeImportsTest, CommentsAboveTheFirstImportStayAboveTheBlock) {
  const ImportsCase cases[] = {
      {"// head\nimport b.B;\nimport a.A;\n", "// head\nimport a.A;\nimport b.B;\n"},
      {"package p;\n\n/* Licensed ...\n */\n// more\nimport c.C;\n// for b\nimport b.B;\nimport a.A;\n",
       "package p;\n\n/* Licensed ...\n */\n// more\nimport a.A;\n// for b\nimport b.B;\nimport c.C;\n"},
      {"/* c */ import b.B;\nimport a.A;\n", "/* c */ import a.A;\nimport b.B;\n"},
  };
  run_cases(cases);
  auto edit = organize("// head\nimport b.B;\nimport a.A;\n");
  ASSERT_TRUE(edit && *edit);
  EXPECT_EQ((*edit)->start, 8u);
}

// Names that were compared as raw text: a line break or a comment inside a
// name decided the order.
TEST(OrganizeImportsTest, NamesSortWithoutWhiteSpaceAndComments) {
  const ImportsCase cases[] = {
      {"import java.util.Set;\nimport java.util.\n    Map;\nimport java/* x */.util.List;\n",
       "import java/* x */.util.List;\nimport java.util.\n    Map;\nimport java.util.Set;\n"},
      {"import static a.B.\n    d;\nimport static a.B.c;\n",
       "import static a.B.c;\nimport static a.B.\n    d;\n"},
      // Equal keys keep their document order.
      {"import a.\n    B;\nimport a.B;\n", "import a.\n    B;\nimport a.B;\n"},
  };
  run_cases(cases);
}

// A stray semicolon among the imports made organizing decline. The empty
// declarations inside the block are dropped, with the blanks before them and
// the line they stood alone on; those outside the block stay.
TEST(OrganizeImportsTest, StraySemicolonsInTheBlockAreDropped) {
  const ImportsCase cases[] = {
      {"import b.B;\n;\nimport a.A;\n", "import a.A;\nimport b.B;\n"},
      {"import b.B;;\nimport a.A; ;\n", "import a.A;\nimport b.B;\n"},
      {"import b.B; ; // b\nimport a.A;\n", "import a.A;\nimport b.B; // b\n"},
      {"import b.B;\n// a\n  ;;\nimport a.A;\n", "// a\nimport a.A;\nimport b.B;\n"},
      {"import b.B;\r\n;\r\nimport a.A;\r\n", "import a.A;\r\nimport b.B;\r\n"},
      {";\nimport b.B;\nimport a.A;\n;\n", ";\nimport a.A;\nimport b.B;\n;\n"},
      // The semicolons of the declarations themselves stay.
      {"import b.B ;\nimport a.A;\n", "import a.A;\nimport b.B ;\n"},
      // Other code among the imports still leaves the block alone.
      {"import b.B;\n; int x;\nimport a.A;\n", std::nullopt},
  };
  run_cases(cases);
}

// Text among the imports that belongs to no import used to vanish from the
// rewritten block; such blocks are now left as they are.
TEST(OrganizeImportsTest, ForeignTextInBlockLeavesItAlone) {
  const ImportsCase cases[] = {
      {"import b.B;\nint x;\nimport a.A;\n", std::nullopt},
      {"import b.B;\nclass X {}\nimport a.A;\n", std::nullopt},
      {"import b.B;\n// c\nint x;\nimport a.A;\n", std::nullopt},
      // Code after an import on its line: two imports would be copied twice,
      // and a statement would be torn apart (found by fix_fuzz).
      {"import b.B; import a.A;\nimport c.C;\n", std::nullopt},
      {"import c.C;\nimport b.B;!// t\n// x\ni;\n", std::nullopt},
      {"import c.C;\nimport b.B; /* t */ int x;\n", std::nullopt},
      // After the last import of a text without a final line break, code is
      // outside the block and stays.
      {"import c.C;\nimport b.B; int x;", "import b.B;\nimport c.C;\n int x;"},
  };
  run_cases(cases);
}

// An import moved up from the end of a text without a final line break took
// the next import into its trailing // comment (found by fix_fuzz).
TEST(OrganizeImportsTest, LastLineCommentDoesNotSwallowTheNextImport) {
  const ImportsCase cases[] = {
      {"import c.C;\nimport b.B; // t", "import b.B; // t\nimport c.C;\n"},
      {"import c.C;\nimport b.B; // t\n// .C;\nimport b.B; //?x",
       "import b.B; // t\n// .C;\nimport b.B; //?x\nimport c.C;\n"},
  };
  run_cases(cases);
}

// A static import hiding its keyword behind a comment matched two groups and
// was copied twice.
TEST(OrganizeImportsTest, ImportMatchingTwoGroupsIsCollectedOnce) {
  const ImportsCase cases[] = {
      {"import x.Y;\nimport /* c */ static a.B.c;\n",
       "import /* c */ static a.B.c;\n\nimport x.Y;\n"},
  };
  run_cases(cases);
}

TEST(OrganizeImportsTest, Errors) {
  // An extent that is not UTF-8.
  auto bad = organize("import b.B; // \xff\nimport a.A;\n");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().message(), "invalid utf-8");
  // A tree of a longer text than the one given.
  const std::string java = "import b.B;\nimport a.A;\n";
  Parser parser;
  Tree tree = *parser.parse(java);
  auto stale = organize_imports(tree, std::string_view(java).substr(0, 15));
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().message(), "valid range");
}

}  // namespace
}  // namespace vorel::support
