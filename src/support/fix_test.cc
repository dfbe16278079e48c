#include "support/fix.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/annotated.h"

namespace vorel::support {
namespace {

// Java text with the fixed range marked by ⟦ and ⟧.
struct Marked {
  std::string code;
  std::size_t start = 0;
  std::size_t end = 0;
};

Marked marked(std::string_view s) {
  vorel::testing::Annotated annotated(s);
  EXPECT_EQ(annotated.ranges().size(), 1u) << s;
  const vorel::testing::MarkedSpan& range = annotated.ranges().at(0);
  return Marked{annotated.code(), range.start, range.end};
}

Result<std::optional<FixEdit>> fix_marked(const Fix& fix, const Marked& m) {
  Parser parser;
  Tree tree = *parser.parse(m.code);
  return compute_fix(fix, m.start, m.end, tree, m.code);
}

const Fix kEscape{FixKind::EscapeWhitespace, ""};
const Fix kUnwrap{FixKind::LineUnwrap, ""};
const Fix kUpper{FixKind::ToUpper, ""};

TEST(FixTest, ComputeFixKinds) {
  struct Case {
    Fix fix;
    const char* java;
    std::optional<const char*> replacement;  // nothing: no edit
  } cases[] = {
      {kEscape, "class A { String s = \"⟦a\tb\u00a0c\u3000d e⟧\"; }", "a\\tb\\u00A0c\\u3000d e"},
      {kEscape, "class A { String s = \"⟦\u000b\u0085\u2028x⟧\"; }", "\\u000B\\u0085\\u2028x"},
      // Spaces, CR and LF of a text block stay.
      {kEscape, "class A { String s = \"\"\"\n⟦  a\tb\r\n  c ⟧\"\"\"; }", "  a\\tb\r\n  c "},
      {kEscape, "class A { char c = ⟦'\f'⟧; }", "'\\f'"},
      // U+180E is not White_Space although PCRE2's \s takes it.
      {kEscape, "class A { String s = \"⟦a\u180eb⟧\"; }", "a\u180eb"},
      {kUnwrap, "⟦import a.\r\n    b.\r\n    C;⟧\n", "import a.\r     b.\r     C;"},
      {kUnwrap, "⟦package a\n  .b;⟧\n", "package a   .b;"},
      {kUnwrap, "⟦import a\n/* y */ .c.D;⟧\n", "import a /* y */ .c.D;"},
      // Unwrapping would comment out the rest of the declaration.
      {kUnwrap, "⟦import a. // x\n  b.C;⟧\n", std::nullopt},
      {Fix{FixKind::Static, "\\b"}, "class A { String s = \"⟦\\010⟧\"; }", "\\b"},
      {Fix{FixKind::Static, "\\b"}, "class A { String s = \"⟦\\u0008⟧\"; }", "\\b"},
      {Fix{FixKind::Static, "_"}, "class A { void f() { try {} catch (E ⟦e⟧) {} } }", "_"},
      {kUpper, "class A { long x = ⟦10l⟧; }", "10L"},
      {kUpper, "class A { long x = ⟦1_000l⟧; }", "1_000L"},
      {kUpper, "// ⟦straße ǆ ﬁ⟧\n", "STRASSE Ǆ FI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.java);
    Marked m = marked(c.java);
    auto edit = fix_marked(c.fix, m);
    ASSERT_TRUE(edit) << edit.error().message();
    if (!c.replacement) {
      EXPECT_EQ(*edit, std::nullopt);
      continue;
    }
    EXPECT_EQ(*edit, (FixEdit{*c.replacement, m.start, m.end}));
  }
}

TEST(FixTest, OrganizeImportsKindIgnoresTheFindingRange) {
  Marked m = marked("import ⟦b.B⟧;\nimport a.A;\nclass X {}\n");
  auto edit = fix_marked(Fix{FixKind::OrganizeImports, ""}, m);
  ASSERT_TRUE(edit && *edit);
  EXPECT_EQ(**edit, (FixEdit{"import a.A;\nimport b.B;\n", 0, 24}));
  auto single = fix_marked(Fix{FixKind::OrganizeImports, ""}, marked("import ⟦b.B⟧;\n"));
  ASSERT_TRUE(single);
  EXPECT_EQ(*single, std::nullopt);
}

TEST(FixTest, ComputeFixErrors) {
  const std::string java = "class A { String s = \"\u00e9\"; }";
  Parser parser;
  Tree tree = *parser.parse(java);
  std::size_t e = java.find('\xc3');
  struct Case {
    std::size_t start, end;
    const char* error;
  } cases[] = {
      {5, 4, "valid range"},
      {0, java.size() + 1, "valid range"},  // a stale range from a longer text
      {e, e + 1, "invalid utf-8"},          // cuts the two bytes of é
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end);
    auto edit = compute_fix(Fix{FixKind::Static, "x"}, c.start, c.end, tree, java);
    ASSERT_FALSE(edit);
    EXPECT_EQ(edit.error().message(), c.error);
  }
}

TEST(FixTest, EscapeChar) {
  struct Case {
    char32_t cp;
    const char* escape;
  } cases[] = {
      {U'\t', "\\t"},       {U'\f', "\\f"},       {0x0B, "\\u000B"},
      {0xA0, "\\u00A0"},    {0x3000, "\\u3000"},  {0xFFFF, "\\uFFFF"},
      {0x10000, "\\uD800\\uDC00"}, {0x1F600, "\\uD83D\\uDE00"}, {0x10FFFF, "\\uDBFF\\uDFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.escape);
    EXPECT_EQ(escape_char(c.cp), c.escape);
  }
}

Finding finding(uint32_t rule, std::size_t start, std::size_t end) {
  Finding f;
  f.rule = rule;
  f.range.start_byte = static_cast<uint32_t>(start);
  f.range.end_byte = static_cast<uint32_t>(end);
  return f;
}

TEST(FixTest, CollectFixesSortsDescending) {
  const std::string java =
      "import c.C;\nimport a.*;\nimport b.B;\nclass A { String s = \"\\010\"; long x = 10l; }\n";
  Parser parser;
  Tree tree = *parser.parse(java);
  std::size_t octal = java.find("\\010");
  std::size_t lng = java.find("10l");
  std::size_t c = java.find("c.C");
  std::size_t b = java.find("b.B");
  const Finding findings[] = {
      finding(24, c, c + 3),            // unsorted-import
      finding(20, 0, 1),                // wildcard-import: no fix
      finding(3, octal, octal + 4),     // octal-backspace
      finding(5, octal, octal + 4),     // octal-tab, same range: keeps finding order
      finding(30, lng, lng + 3),        // lowercase-long-literal
      finding(25, b, b + 3),            // the same organize-imports edit again
  };
  auto edits = collect_fixes(findings, tree, java);
  ASSERT_TRUE(edits) << edits.error().message();
  const FixEdit block{"import a.*;\nimport b.B;\nimport c.C;\n", 0, 36};
  const std::vector<FixEdit> expected = {
      {"10L", lng, lng + 3}, {"\\b", octal, octal + 4}, {"\\t", octal, octal + 4}, block, block};
  EXPECT_EQ(*edits, expected);
  EXPECT_EQ(dedup_fixes(*edits), (std::vector<FixEdit>{expected[0], expected[1], expected[2], block}));
}

TEST(FixTest, CollectFixesStopsAtTheFirstError) {
  const std::string java = "class A { long x = 10l; }";
  Parser parser;
  Tree tree = *parser.parse(java);
  const Finding findings[] = {finding(30, 19, 22), finding(30, 19, java.size() + 5)};
  auto edits = collect_fixes(findings, tree, java);
  ASSERT_FALSE(edits);
  EXPECT_EQ(edits.error().message(), "valid range");
}

TEST(FixTest, DedupDropsOnlyConsecutiveDuplicates) {
  const FixEdit a{"x", 4, 5}, b{"y", 4, 5}, c{"x", 3, 5};
  EXPECT_EQ(dedup_fixes({a, a, b, a, c, c}), (std::vector<FixEdit>{a, b, a, c}));
}

TEST(FixTest, ApplyFixes) {
  struct Case {
    const char* name;
    std::vector<FixEdit> edits;
    const char* text;
    uint64_t applied;
    bool complete;
  } cases[] = {
      {"none", {}, "abcdef", 0, true},
      {"touching", {{"X", 3, 6}, {"Y", 0, 3}}, "YX", 2, true},
      {"overlap skipped", {{"X", 2, 5}, {"Y", 1, 3}}, "abXf", 1, false},
      // Only the last applied edit counts: (2,4) touches (4,6), (3,5) was skipped.
      {"against last applied", {{"X", 4, 6}, {"Y", 3, 5}, {"Z", 2, 4}}, "abZX", 2, false},
      {"insert at last start", {{"X", 3, 4}, {"I", 3, 3}}, "abcIXef", 2, true},
      {"delete", {{"", 1, 5}}, "af", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AppliedFixes got = apply_fixes("abcdef", c.edits);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.applied, c.applied);
    EXPECT_EQ(got.complete, c.complete);
  }
}

// The loop and "Fix all" run the real diagnostic engine and rule table.
struct LoopCase {
  const char* name;
  const char* java;
  const char* fixed;
  uint64_t applied;
  std::vector<std::string> reported;  // rule names of the findings left
};

std::vector<std::string> rule_names(std::span<const Finding> findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) out.push_back(rule_at(f.rule).name);
  return out;
}

TEST(FixLoopTest, Passes) {
  const LoopCase cases[] = {
      {"clean", "class A {}\n", "class A {}\n", 0, {}},
      // Two unsorted-import findings give one edit after deduplication; the
      // pass is complete, so the loop ends after it.
      {"one block edit", "import c.C;\nimport b.B;\nimport a.A;\n",
       "import a.A;\nimport b.B;\nimport c.C;\n", 1, {}},
      // The block edit wins over the overlapping unwrap; pass 2 unwraps.
      {"wrapped and unsorted", "import b.\n  B;\nimport a.A;\n",
       "import a.A;\nimport b.   B;\n", 2, {}},
      {"fixable and unfixable", "import a.*;\nclass A { long x = 10l; }\n",
       "import a.*;\nclass A { long x = 10L; }\n", 1, {"wildcard-import"}},
      {"unfixable only", "import a.*;\nclass A {}\n", "import a.*;\nclass A {}\n", 0,
       {"wildcard-import"}},
      // Unwrapping would comment out the rest of the import: left, reported.
      {"wrapped around a line comment", "import a. // x\n  b.C;\n", "import a. // x\n  b.C;\n", 0,
       {"wrapped-import"}},
      {"escapes", "class A { String s = \"\\010\\u0009\t\"; }\n",
       "class A { String s = \"\\b\\t\\t\"; }\n", 3, {}},
  };
  Parser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = fix_loop(parser, c.java, EvaluateOptions{});
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->text, c.fixed);
    EXPECT_EQ(got->applied, c.applied);
    EXPECT_EQ(rule_names(got->findings), c.reported);
  }
}

TEST(FixLoopTest, ReportedFindingsPointIntoTheFinalText) {
  const std::string java = "class A { long x = 10l; Object o = a.b.C.d; void f() { int X$ = 0; } }\n";
  Parser parser;
  auto got = fix_loop(parser, java, EvaluateOptions{});
  ASSERT_TRUE(got);
  ASSERT_FALSE(got->findings.empty());
  for (const Finding& f : got->findings) {
    SCOPED_TRACE(f.title);
    EXPECT_LE(f.range.end_byte, got->text.size());
    EXPECT_NE(f.title.find(got->text.substr(f.range.start_byte,
                                            f.range.end_byte - f.range.start_byte)),
              std::string::npos);
  }
}

struct FixAllCase {
  const char* name;
  const char* java;
  // Edits against the document; a whole-document edit for overlapping fixes.
  std::vector<FixEdit> edits;
};

TEST(FixAllTest, EditsOrWholeDocument) {
  const std::string wrapped = "import b.\n  B;\nimport a.A;\n";
  const FixAllCase cases[] = {
      {"nothing to fix", "import a.*;\nclass A {}\n", {}},
      {"separate edits", "class A { long x = 10l; String s = \"\\010\"; }\n",
       {{"\\b", 36, 40}, {"10L", 19, 22}}},
      {"overlapping edits", wrapped.c_str(),
       {{"import a.A;\nimport b.   B;\n", 0, wrapped.size()}}},
  };
  Parser parser;
  const CancelFlag never{false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string_view java = c.java;
    Tree tree = *parser.parse(java);
    auto findings = evaluate(tree, java, never, EvaluateOptions{});
    ASSERT_TRUE(findings);
    auto edits = fix_all(tree, java, *findings, EvaluateOptions{});
    ASSERT_TRUE(edits) << edits.error().message();
    EXPECT_EQ(*edits, c.edits);
  }
}

}  // namespace
}  // namespace vorel::support
