#include "cli/check/report.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "cli/check/terminal.h"
#include "support/doc_url.h"
#include "support/syntax.h"

namespace vorel::cli {
namespace {

using support::Finding;
using support::Severity;
using support::SourceRange;

// The range of the `occurrence`-th `needle` in `source`, with byte columns as
// tree-sitter reports them.
SourceRange range_of(std::string_view source, std::string_view needle, int occurrence = 0) {
  std::size_t at = source.find(needle);
  for (int i = 0; i < occurrence; ++i) at = source.find(needle, at + 1);
  EXPECT_NE(at, std::string_view::npos) << needle;
  auto point = [&](std::size_t offset) {
    std::size_t line_start = source.rfind('\n', offset == 0 ? 0 : offset - 1);
    line_start = (offset == 0 || line_start == std::string_view::npos) ? 0 : line_start + 1;
    uint32_t row = static_cast<uint32_t>(std::count(source.begin(), source.begin() + offset, '\n'));
    return TSPoint{row, static_cast<uint32_t>(offset - line_start)};
  };
  SourceRange r;
  r.start_byte = static_cast<uint32_t>(at);
  r.end_byte = static_cast<uint32_t>(at + needle.size());
  r.start_point = point(at);
  r.end_point = point(at + needle.size());
  return r;
}

// A small rule table for findings built by hand: index → row.
const ReportRule kRules[] = {
    {"syntax-error", Severity::Error, "error", false, std::nullopt},
    {"unsorted-import", Severity::Hint, "hint", true, "sorts before"},
    {"multiple-declaration", Severity::Info, "info", false, "First variable"},
    {"uppercase-param", Severity::Warn, "warn", false, std::nullopt},
    {"swallowed-exception", Severity::Hint, "hint", true, std::nullopt},
};
enum RuleRow : uint32_t { kSyntax, kUnsorted, kMultiple, kParam, kSwallowed };

ReportRule lookup(uint32_t index) { return kRules[index]; }

Finding finding(RuleRow rule, SourceRange range, std::string title, std::string help = "Fix it") {
  Finding f;
  f.rule = rule;
  f.range = range;
  f.title = std::move(title);
  f.help = std::move(help);
  return f;
}

// Runs report_file and collects what it sends.
struct Reported {
  support::Result<> result;
  std::vector<std::string> texts;
  CheckCounters counters;
};

Reported report(std::string_view source, const std::vector<Finding>& findings,
                OutputFormat format, std::string_view name = "Foo.java") {
  Reported out;
  out.result = report_file(
      out.counters, name, source, findings, format,
      [&](std::string text) -> support::Result<> {
        out.texts.push_back(std::move(text));
        return {};
      },
      lookup);
  return out;
}

std::string full(const Finding& f, std::string_view source, std::string_view name = "Foo.java") {
  auto text = render_full(f, kRules[f.rule], name, source);
  EXPECT_TRUE(text) << text.error().message();
  return text ? strip_ansi(*text) : std::string();
}

// --- concise ---------------------------------------------------------------

TEST(ReportConciseTest, OneLinePerFindingInOrderWithoutBlankLines) {
  std::string src = "import a.*;\nclass A { void f(int X) {} }\n";
  auto r = report(src,
                  {finding(kParam, range_of(src, "X"), "Uppercase parameter: `X`"),
                   finding(kSyntax, range_of(src, "*"), "Syntax error")},
                  OutputFormat::Concise);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.texts, (std::vector<std::string>{
                         "Foo.java:2:22: warn[uppercase-param]: Uppercase parameter: `X`\n",
                         "Foo.java:1:10: error[syntax-error]: Syntax error\n"}));
}

TEST(ReportConciseTest, ColumnsCountBytesAndNamesAreMadeUtf8) {
  // The identifier after the two-byte é at the start of the line is at byte
  // column 3, not character column 2.
  std::string src = "class A {\né X;\n}\n";
  auto x = finding(kParam, range_of(src, "X"), "t");
  struct Case {
    std::string name, expected;
  };
  const Case cases[] = {
      {"Foo.java", "Foo.java:2:4: warn[uppercase-param]: t\n"},
      {"\xC3\xA9.java", "\xC3\xA9.java:2:4: warn[uppercase-param]: t\n"},
      {"bad\xFF.java", "bad\xEF\xBF\xBD.java:2:4: warn[uppercase-param]: t\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(render_concise(x, kRules[kParam], c.name), c.expected);
  }
  std::string src2 = "\xC3\xA9x\n";
  EXPECT_EQ(render_concise(finding(kParam, range_of(src2, "x"), "t"), kRules[kParam], "F.java"),
            "F.java:1:3: warn[uppercase-param]: t\n");
}

TEST(ReportConciseTest, SourceNeedNotBeUtf8) {
  std::string src = "class A { int X = \"\xFF\"; }\n";
  auto r = report(src, {finding(kParam, range_of(src, "X"), "t")}, OutputFormat::Concise);
  ASSERT_TRUE(r.result);
  EXPECT_EQ(r.texts, std::vector<std::string>{"Foo.java:1:15: warn[uppercase-param]: t\n"});
}

// --- counting and failures -------------------------------------------------

TEST(ReportFileTest, CountsFileAndSeveritiesEvenWhenRenderingFails) {
  std::string bad = "class A { String s = \"\xFF\"; }\n";
  std::vector<Finding> findings = {
      finding(kSyntax, range_of(bad, "class"), "a"), finding(kUnsorted, range_of(bad, "A"), "b"),
      finding(kUnsorted, range_of(bad, "String"), "c"), finding(kParam, range_of(bad, "s"), "d"),
      finding(kMultiple, range_of(bad, "{"), "e")};
  auto r = report(bad, findings, OutputFormat::Full);
  ASSERT_FALSE(r.result);
  EXPECT_EQ(r.result.error().message(), "invalid utf-8 sequence from index 22");
  EXPECT_TRUE(r.texts.empty());
  CheckCounters expected;
  expected.files = 1, expected.errors = 1, expected.warnings = 1, expected.infos = 1,
  expected.hints = 2;
  EXPECT_EQ(r.counters, expected);

  auto empty = report(bad, {}, OutputFormat::Full);
  ASSERT_TRUE(empty.result);
  EXPECT_TRUE(empty.texts.empty());
  EXPECT_EQ(empty.counters.files, 1u);
  EXPECT_EQ(empty.counters.problems(), 0u);
}

TEST(ReportFileTest, WindowOutsideTheSourceIsAnError) {
  std::string src = "class A {}\n";
  SourceRange past = range_of(src, "{}");
  past.end_byte = static_cast<uint32_t>(src.size() + 3);
  auto r = report(src, {finding(kSyntax, past, "t")}, OutputFormat::Full);
  ASSERT_FALSE(r.result);
  EXPECT_EQ(r.result.error().message(), "valid bounds");
  EXPECT_EQ(r.counters.errors, 1u);
}

TEST(ReportFileTest, StopsAtTheFirstFailedSend) {
  std::string src = "int A;\nint B;\nint C;\n";
  std::vector<Finding> findings = {finding(kParam, range_of(src, "A"), "a"),
                                   finding(kParam, range_of(src, "B"), "b"),
                                   finding(kParam, range_of(src, "C"), "c")};
  for (OutputFormat format : {OutputFormat::Concise, OutputFormat::Full}) {
    SCOPED_TRACE(format == OutputFormat::Full ? "full" : "concise");
    CheckCounters counters;
    int sends = 0;
    auto result = report_file(
        counters, "F.java", src, findings, format,
        [&](std::string) -> support::Result<> {
          return ++sends == 2 ? support::fail("channel closed") : support::Result<>{};
        },
        lookup);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "channel closed");
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(counters.warnings, 3u);
  }
}

TEST(CheckCountersTest, AdditionSaturates) {
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  CheckCounters a;
  a.files = kMax - 1, a.errors = 5, a.hints = kMax;
  CheckCounters b;
  b.files = 3, b.errors = 7, b.fixed = 2;
  a += b;
  EXPECT_EQ(a.files, kMax);
  EXPECT_EQ(a.errors, 12u);
  EXPECT_EQ(a.fixed, 2u);
  EXPECT_EQ(a.problems(), kMax);
  bump(a.hints);
  EXPECT_EQ(a.hints, kMax);
  bump(a.of_severity(Severity::Info), 4);
  EXPECT_EQ(a.infos, 4u);
}

// --- full: rendered blocks, colour stripped --------------------------------

TEST(ReportFullTest, LabelsAndContextLabel) {
  std::string src = "package p;\n\nimport a.b.C;\nimport a.b.A;\n\nclass Foo {}\n";
  Finding f = finding(kUnsorted, range_of(src, "a.b.C"), "Import out of order: `a.b.C`",
                      "Organize Imports");
  f.label = "sorts after";
  f.context = range_of(src, "a.b.A");
  EXPECT_EQ(full(f, src), R"(hint[unsorted-import]: Import out of order: `a.b.C`
 --> Foo.java:3:8
  |
3 | import a.b.C;
  |        ^^^^^ sorts after
4 | import a.b.A;
  |        ----- sorts before
  |
  = help (fix available): Organize Imports

)");
}

TEST(ReportFullTest, LabelsOnOneLineHangBelowTheRightmost) {
  std::string src = "class A {\n  void f() {\n    int a = 1, b = 2;\n  }\n}\n";
  Finding f = finding(kMultiple, range_of(src, "b"), "Multiple variable declaration: `b`",
                      "Move `b` to separate declaration");
  f.label = "Additional variable";
  f.context = range_of(src, "a =");
  f.context->end_byte = f.context->start_byte + 1;
  EXPECT_EQ(full(f, src), R"(info[multiple-declaration]: Multiple variable declaration: `b`
 --> Foo.java:3:16
  |
3 |     int a = 1, b = 2;
  |         -      ^ Additional variable
  |         |
  |         First variable
  |
  = help: Move `b` to separate declaration

)");
}

TEST(ReportFullTest, VisibleAndScopeLinesAreShownUnmarked) {
  // The scope (the method name, two lines up) starts the window and gives the
  // first line number; the unrelated lines between it and the catch clause
  // are folded; the visible clause is shown whole.
  std::string src =
      "class A {\n"
      "  void run() {\n"
      "    int x = 1;\n"
      "    int y = 2;\n"
      "    try {\n"
      "      go();\n"
      "    } catch (Exception e) {\n"
      "    }\n"
      "  }\n"
      "}\n";
  Finding f = finding(kSwallowed, range_of(src, "e)"), "Unhandled caught exception: `e`",
                      "Indicate ignored exception with unnamed variable `_`");
  f.range.end_byte = f.range.start_byte + 1;
  f.visible = range_of(src, "catch (Exception e) {\n    }");
  f.scope = range_of(src, "run");
  EXPECT_EQ(full(f, src), R"(hint[swallowed-exception]: Unhandled caught exception: `e`
 --> Foo.java:7:24
  |
2 |   void run() {
...
7 |     } catch (Exception e) {
  |                        ^
8 |     }
  |
  = help (fix available): Indicate ignored exception with unnamed variable `_`

)");
}

TEST(ReportFullTest, MultiLinePrimaryRange) {
  std::string src = "package p;\nimport a.\n    b.C;\nclass A {}\n";
  Finding f = finding(kUnsorted, range_of(src, "import a.\n    b.C;"), "Line-wrapped import",
                      "Remove newlines from the import statement");
  EXPECT_EQ(full(f, src), R"(hint[unsorted-import]: Line-wrapped import
 --> Foo.java:2:1
  |
2 | / import a.
3 | |     b.C;
  | |________^
  |
  = help (fix available): Remove newlines from the import statement

)");

  // Starting after other text on its line, the range opens with a connector.
  std::string call = "class A {\n  int x = f(1,\n            2);\n}\n";
  Finding g = finding(kSyntax, range_of(call, "(1,\n            2)"), "Syntax error", "Suppressed");
  g.label = "here";
  EXPECT_EQ(full(g, call), R"(error[syntax-error]: Syntax error
 --> Foo.java:2:12
  |
2 |     int x = f(1,
  |  ____________^
3 | |             2);
  | |______________^ here
  |
  = help: Suppressed

)");
}

TEST(ReportFullTest, FirstLineNumberComesFromTheEarliestRange) {
  // The context lies before the finding, so the window and its numbering
  // start at the context's line.
  std::string src = "package p;\nimport b.B;\nimport a.A;\n";
  Finding f = finding(kUnsorted, range_of(src, "a.A"), "t", "h");
  f.context = range_of(src, "b.B");
  EXPECT_EQ(full(f, src), R"(hint[unsorted-import]: t
 --> Foo.java:3:8
  |
2 | import b.B;
  |        --- sorts before
3 | import a.A;
  |        ^^^
  |
  = help (fix available): h

)");
}

TEST(ReportFullTest, TabsAndMultiByteCharactersKeepMarkersAligned) {
  // The location column counts characters; markers count display cells.
  std::string src = "class A {\n\tString \xC3\xA9 = \"\xE6\x97\xA5\"; int X;\n}\n";
  Finding f = finding(kParam, range_of(src, "X"), "Uppercase: `X`", "Rename");
  f.context = range_of(src, "\"\xE6\x97\xA5\"");
  EXPECT_EQ(full(f, src), "warn[uppercase-param]: Uppercase: `X`\n"
                          " --> Foo.java:2:22\n"
                          "  |\n"
                          "2 |     String \xC3\xA9 = \"\xE6\x97\xA5\"; int X;\n"
                          "  |                ----      ^\n"
                          "  |\n"
                          "  = help: Rename\n"
                          "\n");
}

TEST(ReportFullTest, OriginIsLeftOutForNamesThatAreNotUtf8) {
  std::string src = "int X;\n";
  Finding f = finding(kParam, range_of(src, "X"), "t", "h");
  std::string text = full(f, src, "bad\xFF.java");
  EXPECT_EQ(text.substr(0, text.find("  |")), "warn[uppercase-param]: t\n --> 1:5\n");
}

TEST(ReportFullTest, IdentifierLinksToTheRuleDocumentation) {
  std::string src = "int X;\n";
  auto text = render_full(finding(kParam, range_of(src, "X"), "t", "h"), kRules[kParam], "F.java", src);
  ASSERT_TRUE(text);
  std::string link = "\x1b]8;;" + std::string(support::kDocumentationBaseUrl) +
                     "uppercase-param\x1b\\uppercase-param\x1b]8;;\x1b\\";
  EXPECT_NE(text->find("[" + link + "]"), std::string::npos) << *text;
  // Severity colours: warn is bold yellow, hint bold cyan.
  EXPECT_EQ(text->rfind("\x1b[1;33mwarn[", 0), 0u);
  auto hint = render_full(finding(kUnsorted, range_of(src, "X"), "t", "h"), kRules[kUnsorted],
                          "F.java", src);
  ASSERT_TRUE(hint);
  EXPECT_EQ(hint->rfind("\x1b[1;36mhint[", 0), 0u);
}

TEST(ReportFullTest, EveryBlockEndsWithOneBlankLine) {
  std::string src = "int A;\nint B;\n";
  auto r = report(src,
                  {finding(kParam, range_of(src, "A"), "a"), finding(kParam, range_of(src, "B"), "b")},
                  OutputFormat::Full);
  ASSERT_TRUE(r.result);
  ASSERT_EQ(r.texts.size(), 2u);
  for (const auto& text : r.texts) {
    std::string plain = strip_ansi(text);
    ASSERT_GE(plain.size(), 9u);
    EXPECT_EQ(plain.substr(plain.size() - 9), " Fix it\n\n");
  }
}
// --- through the real engine and rule table ---------------------------------

TEST(ReportEngineTest, FindingsOfTheRuleCatalogue) {
  const std::string java =
      "package com.example;\n"
      "\n"
      "import java.util.List;\n"
      "import java.util.ArrayList;\n"
      "\n"
      "class Foo {\n"
      "  void run() {\n"
      "    try {\n"
      "      go();\n"
      "    } catch (Exception e) {\n"
      "    }\n"
      "  }\n"
      "}\n";
  support::Parser parser;
  auto tree = parser.parse(java);
  ASSERT_TRUE(tree);
  support::CancelFlag cancel{false};

  struct Case {
    OutputFormat format;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {OutputFormat::Concise,
       {"Foo.java:3:8: hint[unsorted-import]: Import out of order: `java.util.List`\n",
        "Foo.java:10:24: hint[swallowed-exception]: Unhandled caught exception: `e`\n"}},
      {OutputFormat::Full,
       {R"(hint[unsorted-import]: Import out of order: `java.util.List`
 --> Foo.java:3:8
  |
3 | import java.util.List;
  |        ^^^^^^^^^^^^^^ sorts after
4 | import java.util.ArrayList;
  |        ------------------- sorts before
  |
  = help (fix available): Organize Imports

)",
        R"(hint[swallowed-exception]: Unhandled caught exception: `e`
  --> Foo.java:10:24
   |
 7 |   void run() {
...
10 |     } catch (Exception e) {
   |                        ^
11 |     }
   |
   = help (fix available): Indicate ignored exception with unnamed variable `_`

)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format == OutputFormat::Full ? "full" : "concise");
    support::EvaluateOptions options;
    options.snippet_context = c.format == OutputFormat::Full;
    options.file_path = "Foo.java";
    auto findings = support::evaluate(*tree, java, cancel, options);
    ASSERT_TRUE(findings) << findings.error().message();
    CheckCounters counters;
    std::vector<std::string> texts;
    auto result = report_file(counters, "Foo.java", java, *findings, c.format,
                              [&](std::string text) -> support::Result<> {
                                texts.push_back(strip_ansi(text));
                                return {};
                              });
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(texts, c.expected);
    EXPECT_EQ(counters.hints, 2u);
    EXPECT_EQ(counters.files, 1u);
  }
}


TEST(ReportEngineTest, FooterLabelFollowsTheRuleTable) {
  // Which rows carry a fix is the rule table's business (its own test pins
  // them); the report must follow whatever the table says.
  std::string src = "int X;\n";
  std::size_t fixable_rows = 0;
  for (std::size_t i = 0; i < support::kRuleCount; ++i) {
    SCOPED_TRACE(i);
    auto fixable = [](std::size_t row) { return support::rule_at(row).fix.has_value(); };
    fixable_rows += fixable(i);
    ReportRule rule = report_rule(support::rule_at(i));
    EXPECT_EQ(rule.has_fix, fixable(i));
    Finding f = finding(kSyntax, range_of(src, "X"), "t", "h");
    auto text = render_full(f, rule, "F.java", src);
    ASSERT_TRUE(text);
    EXPECT_NE(strip_ansi(*text).find(fixable(i) ? "= help (fix available): h\n" : "= help: h\n"),
              std::string::npos);
  }
  // Both footers are exercised.
  EXPECT_GT(fixable_rows, 0u);
  EXPECT_LT(fixable_rows, support::kRuleCount);
}

TEST(SummaryLineTest, EveryOutcome) {
  using std::chrono::milliseconds;
  auto counters = [](uint64_t files, uint64_t errors, uint64_t hints, uint64_t fixed) {
    CheckCounters c;
    c.files = files;
    c.errors = errors;
    c.hints = hints;
    c.fixed = fixed;
    return c;
  };
  struct Case {
    CheckCounters totals;
    bool success;
    std::string text;
  } cases[] = {
      {counters(0, 0, 0, 0), false, "Found no java files to check"},
      {counters(3, 0, 0, 0), true, "Success: No problems found in 3 files / 12 ms"},
      {counters(3, 0, 0, 4), true, "Success: No problems remain in 3 files / 12 ms [4 fixed]"},
      {counters(2, 1, 2, 0), false,
       "Found 3 problems in 2 files / 12 ms [Error:1 Warning:0 Info:0 Hint:2]"},
      {counters(2, 1, 2, 5), false,
       "3 problems remain in 2 files / 12 ms [Error:1 Warning:0 Info:0 Hint:2] [5 fixed]"},
      {counters(0, 1, 0, 0), false,  // a missing path: an error, no file
       "Found 1 problems in 0 files / 12 ms [Error:1 Warning:0 Info:0 Hint:0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Summary s = summary_line(c.totals, milliseconds(12));
    EXPECT_EQ(s.success, c.success);
    EXPECT_EQ(s.text, c.text);
  }
}

}  // namespace
}  // namespace vorel::cli
