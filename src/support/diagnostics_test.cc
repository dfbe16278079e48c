#include "support/diagnostics.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/rules.h"

namespace vorel::support {
namespace {

std::string point(const SourceRange& r) {
  return std::to_string(r.start_point.row) + ":" + std::to_string(r.start_point.column);
}

// One line per finding: rule name, start, title, then label and the start of
// the context, visible and scope ranges where present.
std::string describe(const Finding& f) {
  std::string out = rule_at(f.rule).name + " " + point(f.range) + " " + f.title;
  if (f.label) out += " [" + *f.label + "]";
  if (f.context) out += " context=" + point(*f.context);
  if (f.visible) out += " visible=" + point(*f.visible);
  if (f.scope) out += " scope=" + point(*f.scope);
  return out;
}

Result<std::vector<Finding>> run(std::string_view java, EvaluateOptions options = {}) {
  Parser parser;
  Tree tree = *parser.parse(java);
  CancelFlag cancel{false};
  return evaluate(tree, java, cancel, options);
}

std::vector<std::string> check(std::string_view java, EvaluateOptions options = {}) {
  auto findings = run(java, options);
  if (!findings) return {"error: " + findings.error().message()};
  std::vector<std::string> out;
  for (const Finding& f : *findings) out.push_back(describe(f));
  return out;
}

using Lines = std::vector<std::string>;

// Every rule at least once, and the look-alikes each rule must leave alone.
TEST(DiagnosticsTest, Rules) {
  struct Case {
    std::string java;
    Lines expected;
    std::optional<std::string_view> path = std::nullopt;
  } cases[] = {
      // Syntax.
      {"class A { void f() { int a = 1 } }", {"syntax-missing 0:30 Missing `;`"}},
      {"class A { void f() { int a = ; } }", {"syntax-error 0:27 Syntax error"}},
      // Raw special white space in literals; an escape is not white space.
      {"class A { String s = \"a\tb\"; }",
       {"literal-special-space 0:22 Literal contains unescaped special whitespace"}},
      {"class A { char c = '\t'; }",
       {"literal-special-space 0:19 Literal contains unescaped special whitespace"}},
      {"class A { String s = \"\"\"\n  a\xc2\xa0z\n  \"\"\"; }",
       {"literal-special-space 0:24 Literal contains unescaped special whitespace"}},
      {"class A { String s = \"a\\tb c\\r\\n\"; char c = '\\t'; }", {}},
      // Octal and Unicode escapes that have a special form.
      {R"(class A { String s = "\10\010"; })",
       {"octal-backspace 0:22 Octal backspace escape: `\\10` [Backspace]",
        "octal-backspace 0:25 Octal backspace escape: `\\010` [Backspace]"}},
      {R"(class A { String s = "\u0008"; })",
       {"hex-backspace 0:22 Hexadecimal backspace escape: `\\u0008` [Backspace]"}},
      {R"(class A { String s = "\11"; })", {"octal-tab 0:22 Octal tab escape: `\\11` [Tab]"}},
      {R"(class A { String s = "\u0009"; })",
       {"hex-tab 0:22 Hexadecimal tab escape: `\\u0009` [Tab]"}},
      {R"(class A { String s = "\012"; })",
       {"octal-newline 0:22 Octal newline escape: `\\012` [Newline]"}},
      {R"(class A { String s = "\u000A"; })",
       {"hex-newline 0:22 Hexadecimal newline escape: `\\u000A` [Newline]"}},
      {R"(class A { String s = "\14"; })",
       {"octal-formfeed 0:22 Octal form feed escape: `\\14` [Form feed]"}},
      {R"(class A { String s = "\u000c"; })",
       {"hex-formfeed 0:22 Hexadecimal form feed escape: `\\u000c` [Form feed]"}},
      {R"(class A { String s = "\015"; })",
       {"octal-return 0:22 Octal carriage return escape: `\\015` [Carriage return]"}},
      {R"(class A { String s = "\u000D"; })",
       {"hex-return 0:22 Hexadecimal carriage return escape: `\\u000D` [Carriage return]"}},
      {R"(class A { String s = "\42"; })",
       {"octal-double-quote 0:22 Octal double quote escape: `\\42` [Double quote]"}},
      {R"(class A { String s = "\u0022"; })",
       {"hex-double-quote 0:22 Hexadecimal double quote escape: `\\u0022` [Double quote]"}},
      {R"(class A { String s = "\047"; })",
       {"octal-single-quote 0:22 Octal single quote escape: `\\047` [Single quote]"}},
      {R"(class A { String s = "\u0027"; })",
       {"hex-single-quote 0:22 Hexadecimal single quote escape: `\\u0027` [Single quote]"}},
      {R"(class A { String s = "\134"; })",
       {"octal-backslash 0:22 Octal backslash escape: `\\134` [Backslash]"}},
      {R"(class A { String s = "\u005c"; })",
       {"hex-backslash 0:22 Hexadecimal backslash escape: `\\u005c` [Backslash]"}},
      // The grammar makes a character literal one token, without escape nodes.
      {R"(class A { char c = '\047'; })", {}},
      {R"(class A { String s = "\0\7\b\t\n\f\r\"\'\\\u0041\u00e9\1000"; })", {}},
      // Package and imports.
      {"package a.\n    b;\nclass A {}", {"wrapped-package 0:0 Line-wrapped package declaration: "
                                          "`package a.\n    b;`"}},
      {"@Deprecated\npackage a.\n    b;\nclass A {}", {}},
      {"import a.b.*;", {"wildcard-import 0:11 Wildcard import"}},
      {"import a.b.\n    C;", {"wrapped-import 0:0 Line-wrapped import"}},
      {"import static a.b.C;\nimport static a.b.A;",
       {"unsorted-static-import 0:14 Static import out of order: `a.b.C` [sorts after] "
        "context=1:14"}},
      {"import static a.b.C;\n// one\n/* two */\nimport static a.b.A;",
       {"unsorted-static-import 0:14 Static import out of order: `a.b.C` [sorts after] "
        "context=3:14"}},
      {"import static a.b.A;\nimport static a.b.C;\nimport static a.b.C;", {}},
      // Capital letters sort before small ones; the comparison is by bytes.
      {"import a.b.c;\nimport a.b.C;",
       {"unsorted-import 0:7 Import out of order: `a.b.c` [sorts after] context=1:7"}},
      {"import a.b.c;\n// note\nimport a.b.C;",
       {"unsorted-import 0:7 Import out of order: `a.b.c` [sorts after] context=2:7"}},
      // Another import between them ends the neighbourhood.
      {"import a.b.c;\nimport static x.Y;\nimport a.b.C;",
       {"unsorted-import-group 0:7 Static import after regular import: `a.b.c` [sorts after] "
        "context=1:14"}},
      {"import a.b.C;\nimport static a.b.D;",
       {"unsorted-import-group 0:7 Static import after regular import: `a.b.C` [sorts after] "
        "context=1:14"}},
      {"import a.b.C;\n// statics\nimport static a.b.D;",
       {"unsorted-import-group 0:7 Static import after regular import: `a.b.C` [sorts after] "
        "context=2:14"}},
      {"import static a.b.D;\nimport a.b.C;", {}},
      // Module imports: a group of their own between static and regular
      // imports, compared only with each other.
      {"import static a.b.D;\nimport module java.sql;\nimport module java.xml;\nimport a.b.C;", {}},
      {"import a.b.C;\nimport module java.base;",
       {"unsorted-import-group 0:7 Module import after regular import: `a.b.C` [sorts after] "
        "context=1:14"}},
      {"import a.b.C;\n// modules\nimport module java.base;",
       {"unsorted-import-group 0:7 Module import after regular import: `a.b.C` [sorts after] "
        "context=2:14"}},
      {"import module java.base;\nimport static a.b.D;",
       {"unsorted-import-group 0:14 Static import after regular import: `java.base` "
        "[sorts after] context=1:14"}},
      {"import module java.sql;\nimport module foo;",
       {"unsorted-import 0:14 Import out of order: `java.sql` [sorts after] context=1:14"}},
      {"import module java.sql;\n/* base */\nimport module java.base;",
       {"unsorted-import 0:14 Import out of order: `java.sql` [sorts after] context=2:14"}},
      // A package named `module` is a regular import.
      {"import module.b.C;\nimport a.b.C;",
       {"unsorted-import 0:7 Import out of order: `module.b.C` [sorts after] context=1:7"}},
      // Declarations.
      {"class B {}", {"wrong-filename 0:6 Top-level class belongs in `B.java`"}, "A.java"},
      // Matches that end on the same node come in pattern order.
      {"class b {}",
       {"wrong-filename 0:6 Top-level class belongs in `b.java`",
        "lowercase-class 0:6 Lowercase class: `b`"},
       "A.java"},
      {"class A { void f() { int a, b, c; } }",
       {"multiple-declaration 0:28 Multiple variable declaration: `b` [Additional variable] "
        "context=0:25"}},
      {"class A { int a, b; void f() { for (int i = 0, j = 0;;) {} } }", {}},
      {"class A { long a = 10l, b = 10L; }",
       {"lowercase-long-literal 0:19 Lowercase long integer literal: `10l`"}},
      // Names.
      {"class A { int a$b; }", {"dollar-identifier 0:14 Dollar sign in identifier: `a$b`"}},
      {"class A { int \xc3\xa9t\xc3\xa9; }",
       {"unicode-identifier 0:14 Unicode in identifier: `\xc3\xa9t\xc3\xa9`"}},
      {"package Foo;", {"uppercase-package 0:8 Uppercase in package: `Foo`"}},
      {"package foo_bar;", {"underscore-package 0:8 Underscore in package: `foo_bar`"}},
      {"module Foo {}", {"uppercase-module 0:7 Uppercase in module: `Foo`"}},
      {"module foo_bar {}", {"underscore-module 0:7 Underscore in module: `foo_bar`"}},
      {"class a {}", {"lowercase-class 0:6 Lowercase class: `a`"}},
      {"record r(int x) {}", {"lowercase-record 0:7 Lowercase record: `r`"}},
      {"enum e { A }", {"lowercase-enum 0:5 Lowercase enum: `e`"}},
      {"interface i {}", {"lowercase-interface 0:10 Lowercase interface: `i`"}},
      {"@interface q {}", {"lowercase-annotation 0:11 Lowercase annotation: `q`"}},
      {"class A { void F() {} }", {"uppercase-method 0:15 Uppercase method: `F`"}},
      {"@interface Q { int X(); }",
       {"uppercase-element 0:19 Uppercase annotation element: `X`"}},
      {"enum E { A_B, Ab }", {"lowercase-enum-constant 0:14 Lowercase in enum constant: `Ab`"}},
      {"class A { static final int maxValue = 1; }",
       {"lowercase-primitive-constant 0:27 Lowercase in constant field: `maxValue` "
        "context=0:23"}},
      {"class A { private static final long serialVersionUID = 1L; }", {}},
      // A C-style array field is an array, not a constant.
      {"class A { static final int table[] = {1}, big = 2; static final String names[][] = {{\"a\"}}; }",
       {"lowercase-primitive-constant 0:42 Lowercase in constant field: `big` context=0:23"}},
      {"class A { final static String name = \"\"; }",
       {"lowercase-string-constant 0:30 Lowercase in constant field: `name` context=0:23"}},
      {"class A { static final Object none = null; }",
       {"lowercase-null-constant 0:30 Lowercase in constant field: `none` context=0:37"}},
      {"class A { static final int[] empty = { }, ONE = {}, full = {1}; }",
       {"lowercase-array-constant 0:29 Lowercase in constant field: `empty` context=0:37"}},
      {"class A { int Count; private int Other; }",
       {"uppercase-field 0:14 Uppercase field: `Count` context=0:10",
        "uppercase-field 0:33 Uppercase field: `Other` context=0:29"}},
      {"class A { static int Count; }",
       {"uppercase-static-field 0:21 Uppercase mutable static field: `Count` context=0:17"}},
      {"class A { final int Count = 1; }",
       {"uppercase-final-field 0:20 Uppercase field: `Count` context=0:16"}},
      {"class A { static final int COUNT = 1; int count; }", {}},
      {"class A { void f(int X) {} }", {"uppercase-param 0:21 Uppercase parameter: `X`"}},
      {"class A { void f(int... X) {} }", {"uppercase-vararg 0:24 Uppercase vararg: `X`"}},
      {"class A { void f() { try {} catch (Exception E) { throw E; } } }",
       {"uppercase-catch-param 0:45 Uppercase catch parameter: `E`"}},
      {"class A { void f() { try (var R = g()) {} } }",
       {"uppercase-resource 0:30 Uppercase resource: `R`"}},
      {"class A { void f() { int X = 1; } }",
       {"uppercase-local 0:25 Uppercase local variable: `X`"}},
      {"class A { void f() { final int X = 1; } }",
       {"uppercase-final-local 0:31 Uppercase local variable: `X` context=0:21"}},
      {"class A { void f() { for (int X : xs) {} } }",
       {"uppercase-for-local 0:30 Uppercase local variable: `X`"}},
      {"class A<t, U> {}", {"lowercase-type 0:8 Lowercase type parameter: `t`"}},
      // Empty catch blocks; a conventional name or a comment with words
      // says the exception is dropped on purpose.
      {"class A { void f() { try {} catch (Exception e) {} } }",
       {"swallowed-exception 0:45 Unhandled caught exception: `e`"}},
      {"class A { void f() { try {} catch (Exception e) { /* -- */ } } }",
       {"swallowed-exception 0:45 Unhandled caught exception: `e`"}},
      {"class A { void f() { try {} catch (Exception ignored) {} } }", {}},
      {"class A { void f() { try {} catch (Exception expectedFailure) {} } }", {}},
      {"class A { void f() { try {} catch (Exception e) { /* gone */ } } }", {}},
      {"class A { void f() { try {} catch (Exception e) { g(); } } }", {}},
      // Finalizers.
      {"class A { protected void finalize( ) {} }",
       {"finalizer-used 0:25 Finalizer used: `finalize`"}},
      {"class A { void finalize(int x) {} int finalize() { return 0; } }", {}},
  };
  std::set<uint32_t> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.java);
    EXPECT_EQ(check(c.java, {.file_path = c.path}), c.expected);
    if (auto findings = run(c.java, {.file_path = c.path}))
      for (const Finding& f : *findings) seen.insert(f.rule);
  }
  // The table exercises every pattern.
  EXPECT_EQ(seen.size(), kRuleCount);
}

// Only top-level types are compared with the file name, and only when there
// is a file name.
TEST(DiagnosticsTest, WrongFilename) {
  const std::string java =
      "class Bar { class Foo {} interface Baz {} }\n"
      "enum Foo {}\n"
      "interface Qux {}\n"
      "record Rec() {}\n"
      "@interface Ann {}\n"
      "void Foo2() {}\n";
  struct Case {
    std::optional<std::string_view> path;
    Lines expected;
  } cases[] = {
      {"src/Foo.java",
       {"wrong-filename 0:6 Top-level class belongs in `Bar.java`",
        "wrong-filename 2:10 Top-level class belongs in `Qux.java`",
        "wrong-filename 3:7 Top-level class belongs in `Rec.java`",
        "wrong-filename 4:11 Top-level class belongs in `Ann.java`"}},
      {std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.value_or("(none)"));
    Lines got;
    for (const std::string& line : check(java, {.file_path = c.path}))
      if (line.starts_with("wrong-filename")) got.push_back(line);
    EXPECT_EQ(got, c.expected);
  }
  auto findings = run("class Bar {}", {.file_path = "Foo.java"});
  ASSERT_TRUE(findings && findings->size() == 1);
  EXPECT_EQ((*findings)[0].help, "Move `Bar` to separate `Bar.java` file");
  // A module declaration is not a type.
  EXPECT_EQ(check("module foo {}", {.file_path = "module-info.java"}), Lines{});
}

// A syntax finding ends the file's findings; what came before it stays.
TEST(DiagnosticsTest, SyntaxFindingStopsTheRun) {
  const std::string java =
      "class A {\n"
      "  int Before;\n"
      "  void f() { int a = 1 }\n"
      "  int After;\n"
      "  void g() { int b = ; }\n"
      "}\n";
  EXPECT_EQ(check(java), (Lines{"uppercase-field 1:6 Uppercase field: `Before` context=1:2",
                                "syntax-missing 2:22 Missing `;`"}));
}

TEST(DiagnosticsTest, SnippetContext) {
  const std::string java =
      "class A {\n"
      "  void f(int X) {\n"
      "    try {} catch (Exception e) {}\n"
      "  }\n"
      "  int\n"
      "      Y;\n"
      "}\n"
      "class B { void g(int Z) {} }\n"
      "class C {\n"
      "  Runnable r = () -> {\n"
      "    int Q = 1;\n"
      "  };\n"
      "  C(\n"
      "      int P) {}\n"
      "}\n";
  EXPECT_EQ(check(java, {.snippet_context = true}),
            (Lines{
                // Same row as the method name: the class name is the scope.
                "uppercase-param 1:13 Uppercase parameter: `X` visible=1:9 scope=0:6",
                "swallowed-exception 2:28 Unhandled caught exception: `e` visible=2:11 scope=1:7",
                // The declarator is on the finding's row, the class is not.
                "uppercase-field 5:6 Uppercase field: `Y` context=4:2 scope=0:6",
                // Everything on one row: no scope.
                "uppercase-param 7:21 Uppercase parameter: `Z` visible=7:17",
                // A variable declarator and a constructor are scopes too.
                "uppercase-local 10:8 Uppercase local variable: `Q` scope=9:11",
                "uppercase-param 13:10 Uppercase parameter: `P` visible=13:6 scope=12:2",
            }));
  EXPECT_EQ(check(java),
            (Lines{"uppercase-param 1:13 Uppercase parameter: `X`",
                   "swallowed-exception 2:28 Unhandled caught exception: `e`",
                   "uppercase-field 5:6 Uppercase field: `Y` context=4:2",
                   "uppercase-param 7:21 Uppercase parameter: `Z`",
                   "uppercase-local 10:8 Uppercase local variable: `Q`",
                   "uppercase-param 13:10 Uppercase parameter: `P`"}));
}

TEST(DiagnosticsTest, FindingFields) {
  auto findings = run("class A { String s = \"\\10\"; }");
  ASSERT_TRUE(findings.has_value());
  ASSERT_EQ(findings->size(), 1u);
  const Finding& f = (*findings)[0];
  EXPECT_EQ(f.rule, 3u);
  EXPECT_EQ(f.range.start_byte, 22u);
  EXPECT_EQ(f.range.end_byte, 25u);
  EXPECT_EQ(f.help, "Replace `\\10` with special escape `\\b`");
  EXPECT_EQ(f.label, "Backspace");
  EXPECT_FALSE(f.context || f.visible || f.scope);
  // A rule without a label gets none, though its title and help are filled.
  findings = run("class A { void F() {} }");
  ASSERT_TRUE(findings && findings->size() == 1);
  EXPECT_EQ((*findings)[0].help, "Rename `F` using lowerCamelCase");
  EXPECT_FALSE((*findings)[0].label.has_value());
}

TEST(DiagnosticsTest, InvalidUtf8InOffendingNodeFailsTheCall) {
  // A raw tab makes the fragment a finding; its text holds a stray byte.
  auto findings = run("class A { int Ok; String s = \"a\tb\xff\"; }");
  ASSERT_FALSE(findings.has_value());
  EXPECT_EQ(findings.error().message(), "invalid utf-8");
  // Invalid bytes elsewhere do not matter.
  EXPECT_EQ(check("class A { String s = \"\xff\"; int X; }"),
            (Lines{"uppercase-field 0:30 Uppercase field: `X` context=0:26"}));
}

TEST(DiagnosticsTest, CancelledRunReturnsWithoutError) {
  const std::string java = "class A { int X; int Y; }";
  Parser parser;
  Tree tree = *parser.parse(java);
  CancelFlag cancel{true};
  auto findings = evaluate(tree, java, cancel, {});
  ASSERT_TRUE(findings.has_value());
  EXPECT_TRUE(findings->empty());
}

// Code reads captures by id, so the query must number them as promised.
TEST(DiagnosticsTest, CaptureIds) {
  const Query& query = get_query(QueryId::Diagnostics);
  const std::vector<std::string_view> expected = {"error",  "context",    "_node1",
                                                  "_node2", "_modifiers", "_type",
                                                  "_array", "visible",    "_block",
                                                  "_params"};
  ASSERT_EQ(query.capture_count(), expected.size());
  for (uint32_t id = 0; id < expected.size(); ++id) EXPECT_EQ(query.capture_name(id), expected[id]);
}

TEST(DiagnosticsTest, CustomPredicateRecords) {
  const Query& query = get_query(QueryId::Diagnostics);
  struct Record {
    uint32_t pattern, kind, first, second;
    bool operator==(const Record&) const = default;
  };
  std::vector<Record> got;
  for (uint32_t p = 0; p < query.pattern_count(); ++p)
    for (const CustomPredicate& c : query.custom_predicates(p))
      got.push_back({p, c.kind, c.first, c.second});
  const uint32_t lt = static_cast<uint32_t>(CustomPredicateKind::Lt);
  const uint32_t filename = static_cast<uint32_t>(CustomPredicateKind::NotEqFilename);
  const std::vector<Record> expected = {
      {22, lt, 1, 0}, {23, lt, 1, 0}, {24, lt, 1, 0}, {25, lt, 1, 0}, {28, filename, 0, 0},
      {64, lt, 1, 0}, {65, lt, 1, 0}};
  EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace vorel::support
