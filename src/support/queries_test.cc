#include "support/queries.h"

#include "support/regex.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

// Texts of the `c` captures of every accepted match.
std::vector<std::string> matched_texts(std::string_view query_source, std::string_view java,
                                       RunOptions options = {}) {
  Query query("test", query_source);
  Parser parser;
  Tree tree = *parser.parse(java);
  QueryRun run(query, tree.root(), java, options);
  std::vector<std::string> out;
  uint32_t c = query.capture_id("c");
  while (auto m = run.next_match()) {
    auto node = m->capture(c);
    if (node) out.emplace_back(node_text(*node, java));
  }
  return out;
}

using Texts = std::vector<std::string>;

TEST(QueriesTest, StandardTextPredicates) {
  const std::string java = "class A { int foo; int Bar; String baz; }";
  struct Case {
    const char* query;
    Texts expected;
  } cases[] = {
      {R"((variable_declarator name: (identifier) @c (#eq? @c "foo")))", {"foo"}},
      {R"((variable_declarator name: (identifier) @c (#not-eq? @c "foo")))", {"Bar", "baz"}},
      {R"((variable_declarator name: (identifier) @c (#match? @c "^[A-Z]")))", {"Bar"}},
      {R"((variable_declarator name: (identifier) @c (#not-match? @c "a")))", {"foo"}},
      {R"((variable_declarator name: (identifier) @c (#any-of? @c "baz" "foo")))", {"foo", "baz"}},
      {R"((variable_declarator name: (identifier) @c (#not-any-of? @c "baz" "foo")))", {"Bar"}},
      // Quantified capture: every node must satisfy #match?, none #not-match?.
      {R"((class_body (field_declaration declarator: (variable_declarator name: (identifier) @q))+ @c
           (#match? @q "^[a-z]")))",
       {}},
      // A predicate on a capture that has no node holds.
      {R"((field_declaration (modifiers)? @m declarator: (variable_declarator name: (identifier) @c))
          (#eq? @m "static"))",
       {"foo", "Bar", "baz"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(matched_texts(c.query, java), c.expected);
  }
}

TEST(QueriesTest, RegexDialect) {
  const char* query = R"(((string_fragment) @c (#match? @c "[\\s&&[^\\u0020\r\n]]")))";
  struct Case {
    std::string java;
    Texts expected;
  } cases[] = {
      {"class A { String s = \"a\tb\"; }", {"a\tb"}},
      {"class A { String s = \"a\u00a0b\"; }", {"a\u00a0b"}},
      {"class A { String s = \"a\u3000b\"; }", {"a\u3000b"}},
      {"class A { String s = \"a\u0085b\"; }", {"a\u0085b"}},
      {"class A { String s = \"a b  c\"; }", {}},
      {"class A { String s = \"\"\"\n  a b\r\n  \"\"\"; }", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.java);
    EXPECT_EQ(matched_texts(query, c.java), c.expected);
  }
  // `$` anchors only at the very end, `.` never crosses a line feed.
  EXPECT_EQ(matched_texts(R"(((line_comment) @c (#match? @c "x$")))", "// x\n//x y\nclass A {}"),
            Texts{"// x"});
  EXPECT_EQ(matched_texts(R"(((block_comment) @c (#match? @c "a.b")))", "/* a\nb */ class A {}"),
            Texts{});
}

TEST(QueriesTest, CustomPredicates) {
  const char* lt = R"((program (import_declaration (scoped_identifier) @c) .
                               (import_declaration (scoped_identifier) @d) (#lt? @d @c)))";
  EXPECT_EQ(matched_texts(lt, "import a.b.c;\nimport a.b.C;\n"), Texts{"a.b.c"});
  EXPECT_EQ(matched_texts(lt, "import a.b.C;\nimport a.b.c;\n"), Texts{});
  EXPECT_EQ(matched_texts(lt, "import a.b.C;\nimport a.b.C;\n"), Texts{});
  EXPECT_EQ(matched_texts(lt, "import a.b.Cd;\nimport a.b.C;\n"), Texts{"a.b.Cd"});
  // Names compare without their white space and comments: raw, the line
  // break and the comment would sort them before "a.b.C".
  EXPECT_EQ(matched_texts(lt, "import a.b.C;\nimport a.b.\n    D;\n"), Texts{});
  EXPECT_EQ(matched_texts(lt, "import a.b.C;\nimport a/* x */.b.D;\n"), Texts{});
  EXPECT_EQ(matched_texts(lt, "import a.b.\n    D;\nimport a.b.C;\n"), Texts{"a.b.\n    D"});

  const char* eol = R"((class_body "}" @c (#eol? @c)))";
  EXPECT_EQ(matched_texts(eol, "class A {}"), Texts{"}"});
  EXPECT_EQ(matched_texts(eol, "class A {}\n"), Texts{"}"});
  EXPECT_EQ(matched_texts(eol, "class A {}\r\n"), Texts{});

  const char* filename = R"((program (class_declaration name: (identifier) @c (#not-eq-filename? @c))))";
  const std::string java = "class Foo {}";
  EXPECT_EQ(matched_texts(filename, java, {.file_name = "src/Foo.java"}), Texts{});
  EXPECT_EQ(matched_texts(filename, java, {.file_name = "src/Bar.java"}), Texts{"Foo"});
  EXPECT_EQ(matched_texts(filename, java, {}), Texts{});
  EXPECT_EQ(matched_texts(filename, java, {.file_name = ".."}), Texts{});
}

TEST(QueriesTest, FileStem) {
  struct Case {
    const char* path;
    std::optional<std::string_view> stem;
  } cases[] = {
      {"Foo.java", "Foo"}, {"a/Foo.bar.java", "Foo.bar"}, {".java", ".java"}, {"Foo", "Foo"},
      {"..", std::nullopt}, {".", std::nullopt},      {"dir/", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_stem_for_predicate(c.path), c.stem) << c.path;
}

TEST(QueriesTest, PropertiesAndCustomTablesByPattern) {
  Query query("test", R"(
    ((identifier) @c (#set! "a.b" "one") (#set! "flag"))
    ((type_identifier) @c (#lt? @c @c) (#eol? @c))
  )");
  ASSERT_EQ(query.pattern_count(), 2u);
  struct Record {
    std::optional<std::string> ab, flag;
  };
  constexpr PropertyField<Record> kFields[] = {{"a.b", &Record::ab}, {"flag", &Record::flag}};
  std::vector<Record> records = decode_properties<Record>(query, kFields);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].ab, "one");
  EXPECT_EQ(records[0].flag, "");
  EXPECT_EQ(records[1].ab, std::nullopt);
  EXPECT_EQ(records[1].flag, std::nullopt);
  ASSERT_EQ(query.custom_predicates(1).size(), 2u);
  EXPECT_EQ(query.custom_predicates(1)[0].kind, 0u);
  EXPECT_EQ(query.custom_predicates(1)[1].kind, 1u);
  EXPECT_TRUE(query.custom_predicates(0).empty());
}

TEST(QueriesTest, PatternRowsFromNamedValuesAndFlags) {
  Query query("test", R"(
    ((identifier) @c (#set! "kind" "two") (#set! "flag" "true"))
    ((type_identifier) @c (#set! "kind" "one"))
  )");
  struct Record {
    std::optional<std::string> kind, flag;
  };
  constexpr PropertyField<Record> kFields[] = {{"kind", &Record::kind}, {"flag", &Record::flag}};
  constexpr PropertyName<int> kNames[] = {{"one", 1}, {"two", 2}};
  auto rows = decode_patterns<Record>(query, kFields, [&](uint32_t pattern, const Record& r) {
    required_property(query, pattern, "kind", r.kind);
    return std::pair(property_value<int>(query, pattern, "kind", r.kind, kNames),
                     property_flag(query, pattern, "flag", r.flag));
  });
  using Row = std::pair<std::optional<int>, bool>;
  EXPECT_EQ(rows, (std::vector<Row>{{2, true}, {1, false}}));
}

TEST(QueriesDeathTest, PropertyDecoderRejectsBrokenTables) {
  struct Record {
    std::optional<std::string> known;
  };
  constexpr PropertyField<Record> kFields[] = {{"known", &Record::known}};
  Query unknown("test", R"(((identifier) @c (#set! "known" "a") (#set! "typo" "b")))");
  EXPECT_DEATH(decode_properties<Record>(unknown, kFields), "test pattern 0: unknown property typo");
  Query twice("test", R"(((identifier) @c) ((identifier) @c (#set! "known" "a") (#set! "known" "b")))");
  EXPECT_DEATH(decode_properties<Record>(twice, kFields), "test pattern 1: property set twice: known");
  Query flags("test", R"(((identifier) @c (#set! "known" "yes")))");
  auto check = [&](auto check_value) {
    decode_patterns<Record>(flags, kFields, [&](uint32_t pattern, const Record& r) {
      check_value(pattern, r.known);
      return 0;
    });
  };
  EXPECT_DEATH(check([&](uint32_t p, const auto& v) { property_flag(flags, p, "known", v); }),
               "test pattern 0: known takes only true");
  constexpr PropertyName<int> kNames[] = {{"one", 1}};
  EXPECT_DEATH(check([&](uint32_t p, const auto& v) {
                 property_value<int>(flags, p, "known", v, kNames);
               }),
               "test pattern 0: unknown value of known: yes");
  EXPECT_DEATH(check([&](uint32_t p, const auto&) {
                 required_property(flags, p, "other", std::nullopt);
               }),
               "test pattern 0: other is required");
  Query query("test", "((identifier) @first) ((type_identifier) @second)");
  query.expect_capture(1, "second");
  EXPECT_DEATH(query.expect_capture(0, "second"), "capture 0 should be @second");
}

TEST(QueriesTest, CapturesModeDropsFailingMatchesWhole) {
  Query query("test", R"(((field_declaration type: (_) @t declarator: (variable_declarator name: (_) @n))
                           (#eq? @n "keep")))");
  const std::string java = "class A { int keep; long drop; }";
  Parser parser;
  Tree tree = *parser.parse(java);
  QueryRun run(query, tree.root(), java);
  Texts got;
  while (auto c = run.next_capture()) got.emplace_back(node_text(c->node(), java));
  EXPECT_EQ(got, (Texts{"int", "keep"}));
}

TEST(QueriesTest, ByteRangeAndCancellation) {
  const std::string java = "class A { int a; int b; int c; }";
  const char* q = "(variable_declarator name: (identifier) @c)";
  EXPECT_EQ(matched_texts(q, java, {.range = ByteRange{17, 23}}), Texts{"b"});
  CancelFlag cancel{true};
  EXPECT_EQ(matched_texts(q, java, {.cancel = &cancel}), Texts{});
}

[[gnu::noinline]] void scribble_stack() {
  volatile char bytes[8192];
  for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<char>(0xA5);
}

// Regression: the cursor kept a pointer to cursor options that lived on the
// QueryRun constructor's stack, so a long run with a cancel flag crashed.
TEST(QueriesTest, CancelFlagOutlivesTheConstructorFrame) {
  std::string java = "class A {";
  for (int i = 0; i < 2000; ++i) java += " int f" + std::to_string(i) + ";";
  java += " }";
  Query query("test", "(variable_declarator name: (identifier) @c)");
  Parser parser;
  Tree tree = *parser.parse(java);
  CancelFlag cancel{false};
  auto run = std::make_unique<QueryRun>(query, tree.root(), java, RunOptions{.cancel = &cancel});
  scribble_stack();  // reuse the stack the constructor ran on
  size_t count = 0;
  while (run->next_match()) ++count;
  EXPECT_EQ(count, 2000u);
}

TEST(QueriesTest, EmbeddedQueryCompilesOnceAcrossThreads) {
  const Query* seen[2] = {nullptr, nullptr};
  std::thread t0([&] { seen[0] = &get_query(QueryId::Imports); });
  std::thread t1([&] { seen[1] = &get_query(QueryId::Imports); });
  t0.join();
  t1.join();
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(seen[0]->pattern_count(), 3u);
}

TEST(QueriesDeathTest, BrokenQueryIsFatal) {
  EXPECT_DEATH(Query("broken", "(class_declaration"), "query should compile");
  EXPECT_DEATH(Query("unknown", "((identifier) @c (#nope? @c))"), "query should compile");
}

}  // namespace
}  // namespace vorel::support
