#include "support/diagnostics_query.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

// Accepted matches as "pattern capture:start-end ...", one line each.
std::vector<std::string> matches(const Query& query, const Tree& tree, std::string_view java) {
  QueryRun run(query, tree.root(), java, {.file_name = "A.java"});
  std::vector<std::string> out;
  while (auto m = run.next_match()) {
    std::string line = std::to_string(m->pattern);
    for (const TSQueryCapture& c : m->captures)
      line += " " + std::to_string(c.index) + ":" + std::to_string(ts_node_start_byte(c.node)) +
              "-" + std::to_string(ts_node_end_byte(c.node));
    out.push_back(line);
  }
  return out;
}

// Whatever variant a text gets, it accepts the same matches, in the same
// order, as the full query.
TEST(DiagnosticsQueryTest, VariantsAgreeWithTheFullQuery) {
  struct Case {
    std::string java;
    bool pruned;  // a variant, rather than the full query, is expected
  } cases[] = {
      // Clean ASCII text without "$" or control white space: the lot.
      {"import static a.C;\nimport static a.B;\nclass A { int X, y; void f() {\n"
       "  String s = \"\\10 \\u0009\"; int a, b; try {} catch (Exception e) {} } }\n",
       true},
      // "$" only in a string: the dollar pattern runs but finds no identifier.
      {"class A { String s = \"$\"; int a$b; }", true},
      {"class A { String s = \"$x\"; int Q; }", true},
      // Non-ASCII in a comment, and in an identifier.
      {"// caf\xc3\xa9\nclass A { int \xc3\xa9t\xc3\xa9; }", true},
      {"class A { String s = \"a\xc2\xa0z\"; }", true},
      // Tabs for indentation, and inside a literal.
      {"class A {\n\tint X;\n\tString s = \"a\tb\";\n}\n", true},
      // Escapes: ordinary ones only, a special one, and a needle outside any
      // literal (the pattern stays and finds nothing there).
      {"class A { String s = \"\\u3000\\n\\t\\\\\"; int X; }", true},
      {"class A { String s = \"\\u3000\\u0009\\12\"; int X; }", true},
      {"class A { int X; // \\u0009 \\12\n}", true},
      // The finalizer pattern needs the word; here it has it.
      {"class A { void finalize() {} void finalize(int x) {} }", true},
      // Import order: regular imports only, and a static import that only
      // the tree shows to be one (a comment sits before the keyword).
      {"import a.C;\nimport a.B;\nclass A {}", true},
      {"import a.C;\nimport /* x */ static a.B;\nimport a.A;\nclass A {}", true},
      // Trees with syntax errors run the full query.
      {"class A { int X = 1 }", false},
      {"class A { int = ; int Y; }", false},
  };
  const Query& full = get_query(QueryId::Diagnostics);
  Parser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.java);
    Tree tree = *parser.parse(c.java);
    const Query& chosen = diagnostics_query_for(tree.root(), c.java);
    EXPECT_EQ(&chosen != &full, c.pruned);
    EXPECT_EQ(chosen.pattern_count(), full.pattern_count());
    auto expected = matches(full, tree, c.java);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(matches(chosen, tree, c.java), expected);
  }
}

}  // namespace
}  // namespace vorel::support
