#include "support/diagnostics_query.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/anchors.h"
#include "support/rules.h"

namespace vorel::support {
namespace {

// A match as "pattern capture:start-end ...".
std::string describe(const Match& m) {
  std::string line = std::to_string(m.pattern);
  for (const TSQueryCapture& c : m.captures)
    line += " " + std::to_string(c.index) + ":" + std::to_string(ts_node_start_byte(c.node)) + "-" +
            std::to_string(ts_node_end_byte(c.node));
  return line;
}

// The accepted matches of one whole-tree cursor, one line each.
std::vector<std::string> matches(const Query& query, const Tree& tree, std::string_view java) {
  QueryRun run(query, tree.root(), java, {.file_name = "A.java"});
  std::vector<std::string> out;
  while (auto m = run.next_match()) out.push_back(describe(*m));
  return out;
}

// A pattern the prefilters rule out for a text has no match in it, and the
// anchored runs with those patterns left out accept what the full query
// accepts, in the same order.
TEST(DiagnosticsQueryTest, DeadPatternsHaveNoMatches) {
  const std::vector<std::string> kAll = {"unsorted-static-import", "unsorted-import-group", "dollar-identifier", "unicode-identifier"};
  struct Case {
    std::string java;
    std::vector<std::string> dead;  // rules whose patterns are ruled out
  } cases[] = {
      // Clean ASCII text without "$": the identifier patterns are out.
      {"import static a.C;\nimport static a.B;\nclass A { int X, y; void f() {\n"
       "  String s = \"\\10 \\u0009\"; int a, b; try {} catch (Exception e) {} } }\n",
       {"dollar-identifier", "unicode-identifier"}},
      // "$" only in a string: the dollar pattern runs but finds no identifier.
      {"class A { String s = \"$\"; int a$b; }",
       {"unsorted-static-import", "unsorted-import-group", "unicode-identifier"}},
      {"class A { String s = \"$x\"; int Q; }",
       {"unsorted-static-import", "unsorted-import-group", "unicode-identifier"}},
      // Non-ASCII in a comment, and in an identifier.
      {"// caf\xc3\xa9\nclass A { int \xc3\xa9t\xc3\xa9; }",
       {"unsorted-static-import", "unsorted-import-group", "dollar-identifier"}},
      {"class A { String s = \"a\xc2\xa0z\"; }", {"unsorted-static-import", "unsorted-import-group", "dollar-identifier"}},
      // Tabs for indentation, and inside a literal.
      {"class A {\n\tint X;\n\tString s = \"a\tb\";\n}\n", kAll},
      // Escapes: a special one, and one outside any literal.
      {"class A { String s = \"\\u3000\\u0009\\12\"; int X; }", kAll},
      {"class A { int X; // \\u0009 \\12\n}", kAll},
      {"class A { void finalize() {} void finalize(int x) {} }", kAll},
      // Import order: regular imports only, and a static import that only
      // the tree shows to be one (a comment sits before the keyword).
      {"import a.C;\nimport a.B;\nclass A {}", kAll},
      {"import a.C;\nimport /* x */ static a.B;\nimport a.A;\nclass A {}",
       {"dollar-identifier", "unicode-identifier"}},
      // Syntax errors change nothing here.
      {"class A { int X = 1 }", kAll},
      {"class A { int = ; int Y; }", kAll},
  };
  const Query& full = get_query(QueryId::Diagnostics);
  Parser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.java);
    Tree tree = *parser.parse(c.java);
    std::vector<uint8_t> live = live_diagnostic_patterns(tree.root(), c.java);
    ASSERT_EQ(live.size(), full.pattern_count());
    std::vector<std::string> dead;
    for (uint32_t p = 0; p < live.size(); ++p)
      if (!live[p] && (dead.empty() || dead.back() != rule_at(p).name)) dead.push_back(rule_at(p).name);
    EXPECT_EQ(dead, c.dead);

    auto expected = matches(full, tree, c.java);
    EXPECT_FALSE(expected.empty());
    for (const std::string& m : expected) EXPECT_TRUE(live[std::stoul(m)]) << m;
    MatchList anchored = run_anchored(full, start_table(QueryId::Diagnostics), tree, c.java, live,
                                      {.file_name = "A.java"});
    std::vector<std::string> got;
    for (size_t i = 0; i < anchored.size(); ++i) got.push_back(describe(anchored.match(i)));
    EXPECT_EQ(got, expected);
  }
}

}  // namespace
}  // namespace vorel::support
