// The constructs our grammar adds to tree-sitter-java 0.23.5, one case each:
// the text parses without error into the expected shape, and a rule that
// looks inside the construct still reports what it should.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tree_sitter/api.h>

#include "support/diagnostics.h"
#include "support/rules.h"
#include "support/syntax.h"

namespace vorel::support {
namespace {

struct Case {
  const char* construct;
  std::string java;
  std::string shape;    // a part of the tree's S-expression
  std::string finding;  // "rule-name row:column" of one expected finding
};

std::string sexp(TSNode node) {
  std::unique_ptr<char, decltype(&free)> s(ts_node_string(node), &free);
  return s.get();
}

std::vector<std::string> findings(const Tree& tree, std::string_view java) {
  CancelFlag cancel{false};
  auto found = evaluate(tree, java, cancel, {});
  if (!found) return {"error: " + found.error().message()};
  std::vector<std::string> out;
  for (const Finding& f : *found)
    out.push_back(rule_at(f.rule).name + " " + std::to_string(f.range.start_point.row) + ":" +
                  std::to_string(f.range.start_point.column));
  return out;
}

TEST(GrammarConstructsTest, ParseWithShapeAndKeepTheirRules) {
  const Case cases[] = {
      {"several patterns in one case label (Java 22)",
       "class A {\n  long f(Object o) {\n    return switch (o) {\n"
       "      case Integer _, Long _ -> 1l;\n      default -> 0;\n    };\n  }\n}\n",
       "(switch_rule (switch_label (pattern (type_pattern (type_identifier) (identifier))) "
       "(pattern (type_pattern (type_identifier) (identifier)))) (expression_statement "
       "(decimal_integer_literal)))",
       "lowercase-long-literal 3:32"},
      {"module import declaration (Java 25)",
       "import a.b.C;\nimport module java.base;\nclass A {}\n",
       "(import_declaration (scoped_identifier scope: (identifier) name: (identifier)))",
       "unsorted-import-group 0:7"},
      {"statements before super() (Java 25)",
       "class A extends B {\n  A(int x) {\n    if (x < 0) throw new IllegalArgumentException();\n"
       "    int Twice = 2 * x;\n    super(Twice);\n  }\n}\n",
       "body: (constructor_body (if_statement", "uppercase-local 3:8"},
      {"statements before super() (Java 25), after it too",
       "class A {\n  A() {\n    f();\n    this(1);\n    int Y = 2;\n  }\n}\n",
       "(constructor_body (expression_statement (method_invocation name: (identifier) arguments: "
       "(argument_list))) (explicit_constructor_invocation constructor: (this) arguments: "
       "(argument_list (decimal_integer_literal))) (local_variable_declaration",
       "uppercase-local 4:8"},
      {"annotation before a var-arity '...' (Java 8)",
       "class A {\n  void f(String @NonNull ... Args) {}\n}\n",
       "(spread_parameter (type_identifier) (marker_annotation name: (identifier)) "
       "(variable_declarator name: (identifier)))",
       "uppercase-vararg 1:29"},
      {"annotations on the dimensions and the var-arity level (Java 8)",
       "class A {\n  void g(String @A [] @B ... Xs) {}\n}\n",
       "(spread_parameter (array_type element: (type_identifier) dimensions: (dimensions "
       "(marker_annotation name: (identifier)) (marker_annotation name: (identifier)))) "
       "(variable_declarator name: (identifier)))",
       "uppercase-vararg 1:29"},
      {"octal literal with underscores (Java 7)",
       "class A {\n  void f() {\n    int Mode = 0_644;\n  }\n}\n",
       "declarator: (variable_declarator name: (identifier) value: (octal_integer_literal))",
       "uppercase-local 2:8"},
      {"record pattern with a qualified name (Java 21)",
       "class A {\n  void f(Object o) {\n    switch (o) {\n"
       "      case Shape.Circle(var r) -> { int Area = 1; }\n      default -> {}\n    }\n  }\n}\n",
       "(record_pattern (scoped_type_identifier (type_identifier) (type_identifier)) "
       "(record_pattern_body (record_pattern_component (type_identifier) (identifier))))",
       "uppercase-local 3:40"},
      {"identifier-ignorable character in a name (Java 1.1)",
       "class A {\n  int ab\u200Bcd = 1;\n}\n",
       "(field_declaration type: (integral_type) declarator: (variable_declarator name: "
       "(identifier) value: (decimal_integer_literal)))",
       "unicode-identifier 1:6"},
  };
  Parser parser;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.construct);
    auto tree = parser.parse(c.java);
    ASSERT_TRUE(tree);
    std::string s = sexp(tree->root());
    EXPECT_FALSE(ts_node_has_error(tree->root())) << s;
    EXPECT_NE(s.find(c.shape), std::string::npos) << s;
    std::vector<std::string> found = findings(*tree, c.java);
    EXPECT_NE(std::find(found.begin(), found.end(), c.finding), found.end())
        << ::testing::PrintToString(found);
  }
}

// The module keyword is an anonymous child, as `static` is; `import module.x.Y;`
// still imports from a package named `module`.
TEST(GrammarConstructsTest, ModuleKeywordOnlyBeforeAName) {
  Parser parser;
  auto keyword_children = [&](const std::string& java) {
    auto tree = parser.parse(java);
    TSNode import = ts_node_named_child(tree->root(), 0);
    std::string out;
    for (uint32_t i = 0; i < ts_node_child_count(import); ++i) {
      TSNode child = ts_node_child(import, i);
      if (!ts_node_is_named(child)) out += std::string(ts_node_type(child)) + " ";
    }
    return out;
  };
  EXPECT_EQ(keyword_children("import module java.base;"), "import module ; ");
  EXPECT_EQ(keyword_children("import module.x.Y;"), "import ; ");
  EXPECT_EQ(keyword_children("import static module.x.Y.z;"), "import static ; ");
}

// Where the published grammar already split tokens, ours still does: Unicode
// white space (here U+0085, which Java would take into a name) separates, and
// a leading digit or `0_8` is no octal literal.
TEST(GrammarConstructsTest, TokensThatStaySplit) {
  Parser parser;
  const std::string errors[] = {"class A { int a\u0085b; }", "class A { int i = 0_8; }",
                                "class A { int 1a; }"};
  for (const std::string& java : errors) {
    auto tree = parser.parse(java);
    EXPECT_TRUE(ts_node_has_error(tree->root())) << java;
  }
}

// Form feeds and vertical tabs stayed white space when the published grammar's
// /\s/ met a generator that reads it as [ \t\n\r] only.
TEST(GrammarConstructsTest, FormFeedAndVerticalTabAreWhiteSpace) {
  Parser parser;
  for (const std::string java : {"class A {\f int a;\v }\f", "\fclass\vA {}"}) {
    auto tree = parser.parse(java);
    EXPECT_FALSE(ts_node_has_error(tree->root())) << sexp(tree->root());
  }
}

}  // namespace
}  // namespace vorel::support
