// The anchored runs against the whole-tree query cursor they replace: for the
// rule fixtures, a few committed files written to mix the patterns (nested
// blocks and declarations, imports, escapes, syntax errors) and, when
// VOREL_CORPUS names a directory of Java sources, every file in it, the
// matches of every query served anchored must equal the cursor's in order,
// capture by capture, and the findings field by field. Order matters beyond
// the rules: locals resolve a name to the declaration met first, and document
// symbols nest by the order their matches arrive.
#include "support/anchors.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/build_paths.h"
#include "support/diagnostics.h"
#include "support/diagnostics_query.h"
#include "support/file_io.h"
#include "support/tree_sitter_internals.h"
#include "support/rules.h"

namespace vorel::support {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> java_files(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".java") out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

// Every query the server and the checker run anchored.
constexpr QueryId kAnchoredQueries[] = {QueryId::Diagnostics, QueryId::Locals,
                                        QueryId::DocumentSymbols, QueryId::SemanticTokens,
                                        QueryId::FoldingRange};

// The oracle: one cursor over the whole tree.
MatchList whole_tree_matches(const Query& query, TSNode root, std::string_view source,
                             const RunOptions& options = {}) {
  QueryRun run(query, root, source, options);
  MatchList out;
  while (auto m = run.next_match()) out.push(*m);
  return out;
}

MatchList whole_tree_matches(TSNode root, std::string_view source, const RunOptions& options,
                             QueryId id = QueryId::Diagnostics) {
  return whole_tree_matches(get_query(id), root, source, options);
}

// Calls `visit` with every beginning of a pattern at a node kind (ERROR's
// included), kind by kind.
template <class Visit>
void for_each_start(const StartTable& table, Visit visit) {
  for (uint32_t slot = 0; slot < table.slot_count(); ++slot) {
    TSSymbol s = slot + 1 == table.slot_count() ? static_cast<TSSymbol>(-1) : static_cast<TSSymbol>(slot);
    for (const StartTable::Start& start : table.at(s)) visit(start);
  }
}

std::string describe(const Match& m, std::string_view source, QueryId id) {
  std::string out = id == QueryId::Diagnostics ? rule_at(m.pattern).name
                                               : "pattern " + std::to_string(m.pattern);
  for (const TSQueryCapture& c : m.captures) {
    TSPoint p = ts_node_start_point(c.node);
    out += " @" + std::to_string(c.index) + "=" + std::to_string(p.row + 1) + ":" +
           std::to_string(p.column + 1) + "'" + std::string(node_text(c.node, source).substr(0, 24)) + "'";
  }
  return out;
}

std::string describe(const MatchList& list, std::string_view source,
                     QueryId id = QueryId::Diagnostics) {
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) out += describe(list.match(i), source, id) + "\n";
  return out;
}

// Anchored runs of a custom query over `text`, walked in each of `parts`
// parts, give the cursor's matches, of which there are some.
void expect_like_cursor(const Query& query, const StartTable& table, const std::string& text,
                        std::initializer_list<uint32_t> parts) {
  Parser parser;
  auto tree = parser.parse(text);
  ASSERT_TRUE(tree);
  std::vector<uint8_t> all(query.pattern_count(), 1);
  MatchList want = whole_tree_matches(query, tree->root(), text);
  EXPECT_GT(want.size(), 0u);
  for (uint32_t n : parts) {
    MatchList got = run_anchored(query, table, *tree, text, all, {.parts = n});
    EXPECT_EQ(describe(got, text, QueryId::Locals), describe(want, text, QueryId::Locals));
  }
}

bool same_matches(const MatchList& a, const MatchList& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    Match x = a.match(i), y = b.match(i);
    if (x.pattern != y.pattern || x.captures.size() != y.captures.size()) return false;
    for (size_t k = 0; k < x.captures.size(); ++k)
      if (x.captures[k].index != y.captures[k].index ||
          !ts_node_eq(x.captures[k].node, y.captures[k].node))
        return false;
  }
  return true;
}

void expect_same_findings(const std::vector<Finding>& got, const std::vector<Finding>& want,
                          const std::string& where) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(where + " finding " + std::to_string(i));
    EXPECT_EQ(got[i].rule, want[i].rule);
    EXPECT_EQ(got[i].range, want[i].range);
    EXPECT_EQ(got[i].title, want[i].title);
    EXPECT_EQ(got[i].help, want[i].help);
    EXPECT_EQ(got[i].label, want[i].label);
    EXPECT_EQ(got[i].context, want[i].context);
    EXPECT_EQ(got[i].visible, want[i].visible);
    EXPECT_EQ(got[i].scope, want[i].scope);
  }
}

// Matches seen per anchored query, so that a comparison of two empty lists
// cannot pass for coverage; the last count is of files split in two.
using MatchCounts = std::array<size_t, std::size(kAnchoredQueries) + 1>;

// Compares one file both ways; returns false (after reporting) on a difference.
bool check_file(Parser& parser, const fs::path& path, const std::string& text,
                MatchCounts* counts = nullptr) {
  auto tree = parser.parse(text);
  if (!tree) return true;  // nothing to compare
  TSNode root = tree->root();
  std::string name = path.filename().string();
  RunOptions options;
  options.file_name = name;
  MatchList want = whole_tree_matches(root, text, options);

  // With the text's live patterns, as `evaluate` runs, and with every pattern
  // live, so that anchors the text filter would skip are exercised too.
  std::vector<uint8_t> live = live_diagnostic_patterns(root, text);
  std::vector<uint8_t> all(live.size(), 1);
  const StartTable& starts = start_table(QueryId::Diagnostics);
  MatchList got_live = run_anchored(get_query(QueryId::Diagnostics), starts, *tree, text, live, options);
  MatchList got_all = run_anchored(get_query(QueryId::Diagnostics), starts, *tree, text, all, options);
  bool ok = true;
  if (!same_matches(got_all, want)) {
    ADD_FAILURE() << path << " (every pattern live)\nanchored:\n"
                  << describe(got_all, text) << "whole tree:\n" << describe(want, text);
    ok = false;
  }
  if (!same_matches(got_live, want)) {
    ADD_FAILURE() << path << " (live patterns)\nanchored:\n"
                  << describe(got_live, text) << "whole tree:\n" << describe(want, text);
    ok = false;
  }
  // The other anchored queries run with every pattern live, as in production.
  if (counts != nullptr) (*counts)[0] += want.size();
  for (size_t q = 1; q < std::size(kAnchoredQueries); ++q) {
    QueryId id = kAnchoredQueries[q];
    MatchList cursor = whole_tree_matches(root, text, options, id);
    if (counts != nullptr) (*counts)[q] += cursor.size();
    MatchList anchored = run_anchored(id, *tree, text, options);
    if (!same_matches(anchored, cursor)) {
      ADD_FAILURE() << path << " (" << get_query(id).name() << ")\nanchored:\n"
                    << describe(anchored, text, id) << "whole tree:\n" << describe(cursor, text, id);
      ok = false;
    }
  }

  // One walk shared by every anchored query gives each the matches of a run
  // of its own.
  std::vector<MatchList> together = run_anchored_together(kAnchoredQueries, *tree, text, options);
  for (size_t q = 0; q < std::size(kAnchoredQueries); ++q) {
    QueryId id = kAnchoredQueries[q];
    MatchList alone = run_anchored(id, *tree, text, options);
    if (!same_matches(together[q], alone)) {
      ADD_FAILURE() << path << " (" << get_query(id).name() << ", shared walk)\nshared:\n"
                    << describe(together[q], text, id) << "alone:\n" << describe(alone, text, id);
      ok = false;
    }
  }

  // Walks split into parts, each part on a thread of its own, give the same
  // matches: each query alone, the rules with the text's live patterns, and
  // the shared walk.
  for (uint32_t parts : {2u, 3u, 7u}) {
    RunOptions split = options;
    split.parts = parts;
    std::string how = " (" + std::to_string(split_walk(*tree, parts).size() + 1) + " parts of " +
                      std::to_string(parts) + ")";
    if (counts != nullptr && parts == 2 && split_walk(*tree, parts).size() == 1) ++counts->back();
    MatchList split_live =
        run_anchored(get_query(QueryId::Diagnostics), starts, *tree, text, live, split);
    if (!same_matches(split_live, got_live)) {
      ADD_FAILURE() << path << how << "\nsplit:\n" << describe(split_live, text) << "one walk:\n"
                    << describe(got_live, text);
      ok = false;
    }
    std::vector<MatchList> split_together = run_anchored_together(kAnchoredQueries, *tree, text, split);
    for (size_t q = 0; q < std::size(kAnchoredQueries); ++q) {
      QueryId id = kAnchoredQueries[q];
      MatchList alone = run_anchored(id, *tree, text, split);
      for (const MatchList* got : {&alone, &split_together[q]}) {
        if (same_matches(*got, together[q])) continue;
        ADD_FAILURE() << path << " (" << get_query(id).name() << ")" << how << "\nsplit:\n"
                      << describe(*got, text, id) << "one walk:\n" << describe(together[q], text, id);
        ok = false;
      }
    }
  }

  for (bool snippets : {false, true}) {
    EvaluateOptions eval{.snippet_context = snippets, .file_path = name};
    auto expected = findings_from_matches(want, root, text, eval);
    auto actual = evaluate(*tree, text, never_cancelled(), eval);
    EXPECT_EQ(actual.has_value(), expected.has_value()) << path;
    if (actual && expected) expect_same_findings(*actual, *expected, path.string());
  }
  return ok;
}

TEST(AnchoredRunsTest, EqualWholeTreeCursorOnFixturesAndSamples) {
  std::vector<fs::path> files =
      java_files(fs::path(test::source_dir()) / "tests/e2e/fixtures/rules");
  std::vector<fs::path> samples =
      java_files(fs::path(test::source_dir()) / "tests/support/differential");
  ASSERT_GE(samples.size(), 5u);
  ASSERT_GE(files.size(), 40u);
  files.insert(files.end(), samples.begin(), samples.end());
  Parser parser;
  MatchCounts counts{};
  for (const fs::path& path : files)
    check_file(parser, path, expect(read_file(path), "test file"), &counts);
  for (size_t q = 0; q < std::size(kAnchoredQueries); ++q)
    EXPECT_GT(counts[q], 0u) << get_query(kAnchoredQueries[q]).name();
  EXPECT_GE(counts.back(), files.size() / 2) << "files split in two";
}

// Split walks where matches begin before a cut and complete after it: a
// block of locals, runs of comments and of imports, and a syntax error, each
// large enough that the cuts fall inside it.
TEST(AnchoredRunsTest, SplitWalksKeepMatchesAcrossTheCuts) {
  std::string block = "class Big {\n  void m() {\n";
  std::string body = "class Body {\n";
  std::string imports;
  for (int i = 0; i < 300; ++i) {
    std::string n = std::to_string(i);
    block += "    int a" + n + " = a" + std::to_string(i / 2) + " + 1; // c\n    // d\n";
    if (i % 3 == 0) block += "    { int b" + n + " = a" + n + "; }\n";
    body += "  // one\n  // two\n  /** doc\n   * " + n + " */\n  int f" + n + " = 1;\n";
    imports += "import p" + std::to_string(299 - i) + ".Q;\n// between\n";
  }
  block += "  }\n}\n";
  body += "}\n";
  std::string broken = block;
  broken.insert(broken.size() / 2, "int = (;\n");
  Parser parser;
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"Block.java", block},
                                   {"Body.java", body},
                                   {"Imports.java", "// license\n// more\n" + imports + body},
                                   {"Broken.java", broken}}) {
    auto tree = parser.parse(text);
    ASSERT_TRUE(tree);
    ASSERT_EQ(split_walk(*tree, 7).size(), 6u) << name;
    EXPECT_TRUE(check_file(parser, name, text)) << name;
  }
}

TEST(AnchoredRunsTest, EqualWholeTreeCursorOnCorpus) {
  const char* corpus = std::getenv("VOREL_CORPUS");
  if (corpus == nullptr) GTEST_SKIP() << "set VOREL_CORPUS to a directory of Java sources";
  std::vector<fs::path> files = java_files(corpus);
  ASSERT_FALSE(files.empty()) << corpus;
  Parser parser;
  size_t failed = 0;
  for (const fs::path& path : files) {
    if (!check_file(parser, path, expect(read_file(path), "test file"))) ++failed;
    if (failed >= 5) break;  // enough to read
  }
  EXPECT_EQ(failed, 0u);
}

// Inner anchors complete matches before and at the same node as outer ones:
// the order rule (completing node, then outer anchor first) decides here.
TEST(AnchoredRunsTest, NestedAnchorsKeepCursorOrder) {
  std::string text =
      "class T {\n"
      "  void m() {\n"
      "    { int A = 1, Bé = 2; }\n"
      "    try { } catch (Exception Ignored_) { }\n"
      "  }\n"
      "}\n";
  Parser parser;
  auto tree = parser.parse(text);
  ASSERT_TRUE(tree);
  RunOptions options;
  MatchList want = whole_tree_matches(tree->root(), text, options);
  std::vector<uint8_t> all(get_query(QueryId::Diagnostics).pattern_count(), 1);
  MatchList got = run_anchored(get_query(QueryId::Diagnostics), start_table(QueryId::Diagnostics),
                               *tree, text, all, options);
  EXPECT_EQ(describe(got, text), describe(want, text));
  // The block's pair, the local's name and the identifier's own pattern all
  // complete at `Bé`: outer anchors first.
  std::string order = describe(got, text);
  EXPECT_LT(order.find("multiple-declaration"), order.rfind("uppercase-local"));
  EXPECT_LT(order.rfind("uppercase-local"), order.rfind("unicode-identifier"));
}

// Runs of siblings (imports, `///` lines, a file's leading comments) are
// matched from their parent and come out when the run can no longer grow:
// after the matches at its last node, before those at the next one, by
// depth and pattern index there. Each case is a file of its own.
TEST(AnchoredRunsTest, RunsOfSiblingsKeepCursorOrder) {
  const char* const kCases[] = {
      // Leading comments ending in a doc comment, then the package alone.
      "/*\n * License\n */\n/**\n * Package doc\n */\npackage p;\n",
      // An import run followed by the class's doc comment.
      "import a.B;\nimport a.C;\n/**\n * Doc\n */\nclass T {}\n",
      // A `///` run followed by a doc comment, inside a class; a run of
      // `//` lines in a block around a nested block with its own run.
      "class T {\n  /// Section\n  /// more\n  /**\n   * Doc\n   */\n  void m() {\n"
      "    // a\n    // b\n    {\n      // c\n    }\n    // d\n  }\n}\n",
      // Two runs split by a block comment, the second ending with the file.
      "class T {}\n/// one\n/// two\n/* split */\n/// three\n",
  };
  Parser parser;
  for (const char* text : kCases) {
    auto tree = parser.parse(text);
    ASSERT_TRUE(tree);
    MatchList want = whole_tree_matches(tree->root(), text, {}, QueryId::FoldingRange);
    MatchList got = run_anchored(QueryId::FoldingRange, *tree, text, {});
    EXPECT_GT(want.size(), 1u) << text;
    EXPECT_EQ(describe(got, text, QueryId::FoldingRange),
              describe(want, text, QueryId::FoldingRange))
        << text;
  }
}

TEST(AnchoredRunsTest, CancelledRunReturnsAPrefixOfTheCursorOrder) {
  std::string text = "class T {\n";
  for (int i = 0; i < 20000; ++i) text += "  int F" + std::to_string(i) + " = 1l;\n";
  text += "}\n";
  Parser parser;
  auto tree = parser.parse(text);
  ASSERT_TRUE(tree);
  auto all = evaluate(*tree, text, never_cancelled(), {});
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 40000u);

  auto expect_prefix = [&](const std::vector<Finding>& part) {
    ASSERT_LE(part.size(), all->size());
    for (size_t i = 0; i < part.size(); ++i) ASSERT_EQ(part[i].range, (*all)[i].range) << i;
  };
  // Set before the run: it stops at once.
  CancelFlag set{true};
  auto none = evaluate(*tree, text, set, {});
  ASSERT_TRUE(none);
  EXPECT_LT(none->size(), 100u);
  expect_prefix(*none);
  // Set by another thread at some point of the run: whatever was gathered is
  // the beginning of the full list.
  for (int delay_us : {200, 1000, 3000}) {
    CancelFlag cancel{false};
    std::thread setter([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
      cancel.store(true);
    });
    auto part = evaluate(*tree, text, cancel, {});
    setter.join();
    ASSERT_TRUE(part);
    expect_prefix(*part);
  }
}

// The walk over tree-sitter's internals against the public tree cursor:
// same nodes (ids), parents, depths and pre-order indices, hidden nodes and aliased
// nodes included, and only the kinds asked for unless told to hand over all.
TEST(AnchoredRunsTest, InternalWalkVisitsWhatTheTreeCursorVisits) {
  Parser parser;
  const fs::path samples = fs::path(test::source_dir()) / "tests/support/differential";
  for (const fs::path& path : java_files(samples)) {
    std::string text = expect(read_file(path), "test file");
    auto tree = parser.parse(text);
    ASSERT_TRUE(tree);
    struct Seen {
      const void* id;
      const void* parent;  // the visible parent's id, null for the root
      uint32_t depth, order;
      TSSymbol symbol;
      bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> want;
    std::vector<uint32_t> starts, ends, descendants;  // by pre-order index
    std::vector<bool> errors;
    TSTreeCursor cursor = ts_tree_cursor_new(tree->root());
    uint32_t depth = 0, order = 0;
    std::vector<const void*> ancestors;  // ids, the root first
    for (bool done = false; !done;) {
      TSNode node = ts_tree_cursor_current_node(&cursor);
      want.push_back({node.id, ancestors.empty() ? nullptr : ancestors.back(), depth, order++,
                      ts_node_symbol(node)});
      starts.push_back(ts_node_start_byte(node));
      ends.push_back(ts_node_end_byte(node));
      errors.push_back(ts_node_has_error(node));
      descendants.push_back(ts_node_descendant_count(node));
      if (ts_tree_cursor_goto_first_child(&cursor)) {
        ancestors.push_back(node.id);
        ++depth;
        continue;
      }
      while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
        if (!ts_tree_cursor_goto_parent(&cursor)) {
          done = true;
          break;
        }
        ancestors.pop_back();
        --depth;
      }
    }
    ts_tree_cursor_delete(&cursor);

    uint32_t symbols = ts_language_symbol_count(java_language());
    // The walk between two cuts (null: the start, the end).
    auto walk = [&](const std::vector<uint8_t>& kinds, bool all, const VorelCut* from = nullptr,
                    const VorelCut* to = nullptr, const SubtreeSkip* skip = nullptr) {
      std::vector<Seen> seen;
      VorelWalkFilter filter{kinds.data(), symbols, false, &all, 1u << 30};
      if (skip != nullptr) {
        filter.skippable = skip->kinds.data();
        filter.marks = skip->marks.data();
        filter.mark_count = static_cast<uint32_t>(skip->marks.size());
      }
      vorel_walk_between(tree->get(), from, to, &filter,
                         [](void* out, TSNode node, TSNode parent, uint32_t d, uint32_t o) {
                           static_cast<std::vector<Seen>*>(out)->push_back(
                               {node.id, parent.id, d, o, ts_node_symbol(node)});
                           return true;
                         },
                         &seen);
      return seen;
    };
    const std::vector<uint8_t> none(symbols + 1, 0);
    EXPECT_TRUE(walk(none, true) == want) << path;

    TSSymbol identifier = ts_language_symbol_for_name(java_language(), "identifier", 10, true);
    std::vector<uint8_t> only(symbols + 1, 0);
    only[identifier] = 1;
    std::vector<Seen> identifiers;
    for (const Seen& s : want)
      if (s.symbol == identifier || s.order == 0) identifiers.push_back(s);  // the root always
    EXPECT_TRUE(walk(only, false) == identifiers) << path;

    // Split at cuts, the parts walked one after the other are the whole
    // walk; the cut's ancestors are the nodes before it whose subtrees go
    // on past it, and the nodes before it are those starting before its byte.
    const uint32_t total = static_cast<uint32_t>(want.size());
    std::vector<VorelCut> cuts;
    for (uint32_t k = 1; k < 4; ++k) {
      VorelCut cut;
      if (!vorel_find_cut(tree->get(), total * k / 4, total / 64, &cut)) continue;
      if (cuts.empty() || cut.order > cuts.back().order) cuts.push_back(cut);
    }
    ASSERT_GE(cuts.size(), 2u) << path;
    std::vector<Seen> joined;
    for (size_t k = 0; k <= cuts.size(); ++k) {
      std::vector<Seen> part =
          walk(none, true, k == 0 ? nullptr : &cuts[k - 1], k == cuts.size() ? nullptr : &cuts[k]);
      joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(joined == want) << path;

    // Stepping over subtrees: a node with descendants, no error and no mark
    // (here a `return`) in its text is visited, what is below it is not, and
    // the nodes after it keep their pre-order indices; a walk that needs
    // every node steps over nothing. Split at the cuts, the parts enter the
    // subtrees their cuts lie in: they visit those nodes and the others, in
    // order, each as the whole walk does.
    const std::vector<uint8_t> every(symbols + 1, 1);
    const std::string_view words[] = {"return"};
    const std::vector<uint8_t> skippable = kinds_except({});
    SubtreeSkip skip{skippable, word_offsets(text, words)};
    std::vector<Seen> kept;
    for (uint32_t o = 0, until = 0; o < total; ++o) {
      if (o < until) continue;
      kept.push_back(want[o]);
      bool marked = std::any_of(skip.marks.begin(), skip.marks.end(),
                                [&](uint32_t m) { return m >= starts[o] && m < ends[o]; });
      if (o > 0 && !errors[o] && !marked) until = o + descendants[o];
    }
    ASSERT_LT(kept.size(), want.size()) << path;
    EXPECT_TRUE(walk(every, false, nullptr, nullptr, &skip) == kept) << path;
    EXPECT_TRUE(walk(every, true, nullptr, nullptr, &skip) == want) << path;
    std::vector<Seen> joined_kept;
    for (size_t k = 0; k <= cuts.size(); ++k) {
      std::vector<Seen> part = walk(every, false, k == 0 ? nullptr : &cuts[k - 1],
                                    k == cuts.size() ? nullptr : &cuts[k], &skip);
      joined_kept.insert(joined_kept.end(), part.begin(), part.end());
    }
    bool in_order = true;
    for (size_t k = 0; k < joined_kept.size(); ++k) {
      const Seen& s = joined_kept[k];
      in_order &= s.order < total && want[s.order] == s &&
                  (k == 0 || joined_kept[k - 1].order < s.order);
    }
    EXPECT_TRUE(in_order) << path;
    EXPECT_TRUE(std::includes(joined_kept.begin(), joined_kept.end(), kept.begin(), kept.end(),
                              [](const Seen& a, const Seen& b) { return a.order < b.order; }))
        << path;

    for (const VorelCut& cut : cuts) {
      SCOPED_TRACE(path.string() + " cut at " + std::to_string(cut.order));
      ASSERT_LT(cut.order, total);
      std::vector<VorelVisited> listed(VOREL_MAX_CUT_DEPTH + 1);
      listed.resize(vorel_cut_ancestors(tree->get(), &cut, listed.data(),
                                        static_cast<uint32_t>(listed.size())));
      std::vector<Seen> ancestors, enclosing;
      for (const VorelVisited& a : listed)
        ancestors.push_back({a.node.id, a.parent.id, a.depth, a.order, ts_node_symbol(a.node)});
      for (const Seen& s : want)
        if (s.order < cut.order && s.order + descendants[s.order] > cut.order) enclosing.push_back(s);
      EXPECT_TRUE(ancestors == enclosing);
      for (const Seen& s : want)
        EXPECT_EQ(s.order < cut.order, starts[s.order] < cut.start_byte) << s.order;
    }
  }
}

// The children the tree search tries are the tree cursor's, with the field
// the cursor reports (for an extra such as a comment, the cursor's query
// status also looks through hidden wrappers, which the plain field getter
// does not: those are left to the differential tests).
TEST(AnchoredRunsTest, ChildrenAreTheTreeCursorsChildren) {
  Parser parser;
  const fs::path samples = fs::path(test::source_dir()) / "tests/support/differential";
  size_t with_field = 0;
  for (const fs::path& path : java_files(samples)) {
    std::string text = expect(read_file(path), "test file");
    auto tree = parser.parse(text);
    ASSERT_TRUE(tree);
    std::vector<TSNode> stack{tree->root()};
    std::vector<VorelChild> got(4);
    while (!stack.empty()) {
      TSNode node = stack.back();
      stack.pop_back();
      uint32_t count = vorel_children(node, got.data(), static_cast<uint32_t>(got.size()));
      if (count > got.size()) {
        got.resize(count);
        ASSERT_EQ(vorel_children(node, got.data(), count), count);
      }
      TSTreeCursor cursor = ts_tree_cursor_new(node);
      uint32_t i = 0;
      for (bool more = ts_tree_cursor_goto_first_child(&cursor); more;
           more = ts_tree_cursor_goto_next_sibling(&cursor), ++i) {
        TSNode child = ts_tree_cursor_current_node(&cursor);
        ASSERT_LT(i, count) << path << " " << ts_node_type(node);
        EXPECT_TRUE(ts_node_eq(got[i].node, child)) << path << " " << ts_node_type(node);
        EXPECT_EQ(ts_node_start_byte(got[i].node), ts_node_start_byte(child));
        EXPECT_EQ(got[i].symbol, ts_node_symbol(child));
        EXPECT_EQ(got[i].named, ts_node_is_named(child));
        if (!ts_node_is_extra(child)) {
          EXPECT_EQ(got[i].field, ts_tree_cursor_current_field_id(&cursor)) << ts_node_type(child);
        }
        with_field += got[i].field != 0;
        stack.push_back(child);
      }
      EXPECT_EQ(i, count) << path << " " << ts_node_type(node);
      ts_tree_cursor_delete(&cursor);
    }
  }
  EXPECT_GT(with_field, 100u);
}

// Patterns that are plain trees are matched without a cursor: every way of
// matching, in the cursor's order, once per list of captures, and the
// cursor's own answer for a node with more children than the search's budget.
TEST(AnchoredRunsTest, TreePatternsMatchLikeTheCursor) {
  std::string many_locals = "class T { void m() {";
  for (int i = 0; i < 5000; ++i) many_locals += " int a" + std::to_string(i) + ";";
  many_locals += " } }";
  // Each call waits for a later declaration: more partial matches at once
  // than the cursor keeps.
  std::string many_statements = "class T { void m() {";
  for (int i = 0; i < 100; ++i) many_statements += " f(); int a" + std::to_string(i) + ";";
  many_statements += " } }";
  std::string many_calls = "class T { void m() {";
  for (int i = 0; i < 400; ++i) many_calls += " f();";
  many_calls += " int x; } }";
  struct Case {
    const char* what;
    const char* query;
    std::string text;
  };
  const Case kCases[] = {
      {"a repeated field gives one match per declarator",
       "(local_variable_declaration type: (_) @t declarator: (variable_declarator name: (identifier) @n))",
       "class T { void m() { int a, b = 1, c; } }"},
      {"an uncaptured step met twice gives one match",
       R"((method_declaration (modifiers "static") name: (identifier) @n))",
       "class T { static static void f() {} static void g() {} void h() {} }"},
      {"uncaptured earlier siblings give each capture list once",
       "(block (expression_statement) (local_variable_declaration) @d)",
       "class T { void m() { a(); b(); int x; c(); int y; int z; } }"},
      {"captured siblings give every pair, in the cursor's order",
       "(block (expression_statement) @e (local_variable_declaration) @d)",
       "class T { void m() { a(); b(); int x; c(); int y; } }"},
      {"wildcards: any child, named children with comments, never ERROR",
       "(modifiers _ @m) (argument_list (_) @a) (class_body (_) @b)",
       "class T { @Deprecated public static final int X = f(a, /* c */ b); int ) ; }"},
      {"a choice of kinds for a childless node, with and without a field",
       "(spread_parameter [(integral_type) (type_identifier) (generic_type)] @t "
       "  (variable_declarator name: (identifier) @n)) "
       "(formal_parameter type: [(integral_type) (array_type)] @t name: (identifier) @n)",
       "class T { void f(final int... a) {} void g(List<String>... b) {} void h(String... c) {} "
       "void i(int d, int[] e, String f) {} }"},
      {"captures at every depth and a predicate",
       R"((method_invocation object: (field_access field: (identifier) @f) @o name: (identifier) @n
          (#match? @f "^[A-Z]")))",
       "class T { void m() { a.B.c(); a.b.c(); A.B.c(x.Y.z()); } }"},
      {"an optional child is taken wherever one matches, and left out where none does",
       "(method_declaration (modifiers)? @m type: (_) @t name: (identifier) @n)",
       "class T { public static void f() {} void g() {} <U> U h() { return null; } "
       "@A int i() { return 0; } }"},
      {"an optional last child under a field",
       "(formal_parameter type: (_) @t dimensions: (dimensions)? @d)",
       "class T { void f(long c[], int d, int e[][], String... s) {} }"},
      {"an uncaptured optional child adds nothing",
       "(class_declaration (modifiers)? name: (identifier) @n)",
       "class T { public class A {} class B {} @X static class C {} }"},
      {"an optional child that several children match gives a match for each",
       "(block (line_comment)? @c (local_variable_declaration) @d)",
       "class T { void m() {\n// a\n// b\nint x;\nint y;\n}\nvoid n() { int z; } }"},
      {"optional children side by side are left to the cursor",
       "(method_declaration (modifiers)? @m type_parameters: (type_parameters)? @p type: (_) @t) "
       "(formal_parameter name: (identifier) @n)",
       "class T { public <U> void f(int a) {} <U> void g() {} public void h() {} void i() {} }"},
      {"a supertype matches the nodes it wraps, not the other children",
       R"((spread_parameter (_unannotated_type) @t "..." (variable_declarator name: (identifier) @n)))",
       "class T { void f(final int... a) {} void g(List<String>... b) {} "
       "void h(String @A ... c) {} void i(int[]... d) {} }"},
      {"an anchor takes the first named child only, passing over anonymous ones",
       "(local_variable_declaration . type: (_) @t declarator: (variable_declarator name: (identifier) @n)) "
       R"((class_declaration "class" . name: (identifier) @c))",
       "class T { void m() { int a; final int b; @A int c; var d = 1; } }"},
      {"anchors between siblings pair a node with the next named one; a comment counts",
       "(block (local_variable_declaration type: (_) . (variable_declarator name: (identifier) @a) "
       "  . (variable_declarator name: (identifier) @b)))",
       "class T { void m() { int a, b, c; int d; int e /* x */, f; int g, // y\n h; } }"},
      {"an anchor after an optional step takes the named child right before it, or none",
       "(field_declaration (modifiers)? @m . type: (_) @t) "
       "(local_variable_declaration (modifiers)? . type: (_) @u)",
       "class T { public int a; int b; @A static int c; static /* x */ int e; "
       "void f() { final int g; int h; final /* y */ int i; } }"},
      {"a negated field rules out nodes with a child in it",
       "(field_declaration declarator: (variable_declarator name: (identifier) @n !dimensions)) "
       "(formal_parameters (formal_parameter name: (identifier) @p !dimensions))",
       "class T { int a[], b; void f(int c[], int d) {} }"},
      {"a supertype among many children gets the cursor's answer",
       "(block (statement) @s)", many_statements},
      {"a node past the search's budget gets the cursor's answer",
       "(block (local_variable_declaration declarator: (variable_declarator name: (identifier) @n)))",
       many_locals},
      {"more ways of matching than the cursor keeps get the cursor's answer",
       "(block (expression_statement) @e (local_variable_declaration) @d)", many_calls},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Query query("test", c.query);
    StartTable table(query);
    bool tree_pattern = false;
    for_each_start(table, [&](const StartTable::Start& start) { tree_pattern |= start.tree >= 0; });
    EXPECT_TRUE(tree_pattern);
    expect_like_cursor(query, table, c.text, {1});
  }
}

// Runs of siblings of one kind are found without the cursor; a query with
// any other run leaves them all to it. Both ways match the cursor.
TEST(AnchoredRunsTest, RunsOfOneKindMatchLikeTheCursor) {
  std::string comments =
      "import a.B;\n// between\nimport a.C;\n\nimport a.D;\n"
      "class T {\n  // a\n  // b\n\n  // c\n  /* split */\n  /// d\n  /// e\n  int x; // f\n"
      "  void m() {\n    /// g\n    // h\n    /// i\n    { // j\n    }\n    // k\n  }\n}\n// l\n";
  struct Case {
    const char* query;
    bool plain;  // every run is of one kind
    std::string text;
  };
  const Case kCases[] = {
      {"((line_comment)+ @c)", true, comments},
      {R"(((line_comment)+ @c (#match? @c "^///")) ((import_declaration)+ @i))", true, comments},
      {"((line_comment)+ @c . (field_declaration) @f) ((import_declaration)+ @i)", false, comments},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.query);
    Query query("test", c.query);
    StartTable table(query);
    bool all_plain = true;
    for_each_start(table, [&](const StartTable::Start& start) {
      if (start.sibling_run) all_plain &= start.plain_run;
    });
    EXPECT_EQ(all_plain, c.plain);
    expect_like_cursor(query, table, c.text, {1, 2});
  }
}

// The guarded runs (outline, folds) step over what holds no anchor and still
// find every match: in bodies whose declarations' keywords lie outside them,
// behind `new`, in an enum constant's body, at the top of a file, next to
// syntax errors, comments and runs of them anywhere, in walks split into
// parts.
TEST(AnchoredRunsTest, GuardedRunsMatchLikeTheCursor) {
  const char* const kCases[] = {
      "enum E {\n  A {\n    void f() { int x = 1; }\n    int g;\n  },\n  B;\n"
      "  void h() { if (true) { return; } }\n}\n",
      "class T {\n  void m() {\n    Object o = new Object() {\n      int size() { return 0; }\n"
      "    };\n    record R(int a) { R { } }\n    interface I { int K = 1; }\n  }\n"
      "  @interface A { int v() default 1; }\n}\n",
      "void main() { System.out.println(1); }\nint twice(int x) { return 2 * x; }\n",
      "class T {\n  void m() { int x = ; }\n  void n() { return; }\n  class U { void o() {} }\n}\n",
      "// license\nimport a.B;\nimport a.C;\nclass T {\n  T() {\n    x = 1;\n  }\n"
      "  static {\n    y();\n  }\n  void m() {\n    int a = 1 /* one */;\n    /// b\n    /// c\n"
      "    if (a > 0) {\n      a++;\n    }\n  }\n  /**\n   * Doc.\n   */\n  int n() {\n    return 2;\n  }\n"
      "  void k() {\n    /// d\n    /// e\n    k();\n  }\n"
      "  void p() {\n    /**\n     * inner\n     */\n    p();\n  }\n}\n",
  };
  Parser parser;
  const QueryId kGuarded[] = {QueryId::DocumentSymbols, QueryId::FoldingRange};
  std::array<size_t, std::size(kGuarded)> found{};
  for (const char* text : kCases) {
    SCOPED_TRACE(text);
    auto tree = parser.parse(text);
    ASSERT_TRUE(tree);
    for (size_t q = 0; q < std::size(kGuarded); ++q) {
      const QueryId id = kGuarded[q];
      MatchList want = whole_tree_matches(tree->root(), text, {}, id);
      found[q] += want.size();
      for (uint32_t parts : {1u, 2u}) {
        MatchList got = run_anchored(id, *tree, text, {.parts = parts});
        EXPECT_EQ(describe(got, text, id), describe(want, text, id));
      }
    }
  }
  for (size_t count : found) EXPECT_GT(count, 5u);
}

// The places of words are every place a word begins, found sixteen bytes at
// a time and in the tail, overlapping or not, of two letters or more; a
// one-letter word is searched for one place at a time.
TEST(AnchoredRunsTest, WordOffsetsAreEveryPlaceAWordBegins) {
  const char* const kPieces[] = {"cl", "class", "ne", "new", "enu", "enum", "ewe", " ", "x", "/", "*"};
  std::string text;
  uint32_t seed = 7;
  for (int i = 0; i < 600; ++i) {
    seed = seed * 1103515245 + 12345;
    text += kPieces[(seed >> 16) % std::size(kPieces)];
  }
  text += "class";  // a word ending the text
  for (std::vector<std::string_view> words :
       {std::vector<std::string_view>{"class", "new", "enum", "ewe"}, {"ne"}, {"new", "newe"},
        {"//", "/*", "new"}, {"x"}}) {
    std::vector<uint32_t> want;
    for (size_t at = 0; at < text.size(); ++at)
      for (std::string_view w : words)
        if (std::string_view(text).substr(at).starts_with(w)) {
          want.push_back(static_cast<uint32_t>(at));
          break;
        }
    EXPECT_GT(want.size(), 10u);
    EXPECT_EQ(word_offsets(text, words), want) << words[0];
    EXPECT_TRUE(word_offsets("", words).empty());
  }
}

// A kind whose patterns all require one of a few texts is ruled out by one
// lookup of short or long texts; beside a pattern without keys, its keyed
// patterns are still tested one by one.
TEST(AnchoredRunsTest, KeyedPatternsMatchLikeTheCursor) {
  const char* const kKeyed = R"(((identifier) @x (#any-of? @x "ab" "a_much_longer_name")))";
  const std::string text = "class a_much_longer_name { int ab, abc, zed, a_much_longer_nam; }\n";
  {
    Query query("test", kKeyed);
    StartTable table(query);
    TSSymbol identifier = ts_language_symbol_for_name(java_language(), "identifier", 10, true);
    EXPECT_TRUE(table.only_keyed(identifier));
    for (const char* key : {"ab", "a_much_longer_name"}) EXPECT_TRUE(table.is_key(identifier, key));
    for (const char* other : {"abc", "a", "a_much_longer_nam", ""}) EXPECT_FALSE(table.is_key(identifier, other));
    expect_like_cursor(query, table, text, {1});
  }
  Query mixed("test", std::string(kKeyed) + R"(((identifier) @y (#match? @y "^z")))");
  StartTable table(mixed);
  EXPECT_FALSE(table.only_keyed(ts_language_symbol_for_name(java_language(), "identifier", 10, true)));
  expect_like_cursor(mixed, table, text, {1});
}

// The start table reads tree-sitter's internal query layout, which only the
// pinned runtime release is known to have.
TEST(AnchoredRunsTest, RuntimeIsThePinnedRelease) {
  std::string lock =
      expect(read_file(fs::path(test::source_dir()) / "package-lock.json"), "test file");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(lock, m,
                                std::regex(R"re("node_modules/tree-sitter":\s*\{\s*"version":\s*"([^"]+)")re")))
      << "package-lock.json should pin tree-sitter";
  EXPECT_EQ(m[1].str(), VOREL_PINNED_TREE_SITTER_VERSION)
      << "tree-sitter changed: re-read query.c's QueryStep and PatternEntry against "
         "src/support/tree_sitter_internals.c, then update VOREL_PINNED_TREE_SITTER_VERSION";
}

// What the table says about the rule query, in terms of the query itself.
TEST(AnchoredRunsTest, StartTableFollowsTheQuery) {
  const Query& query = get_query(QueryId::Diagnostics);
  const StartTable& table = start_table(QueryId::Diagnostics);
  auto symbol = [](const char* name) {
    return ts_language_symbol_for_name(java_language(), name, static_cast<uint32_t>(strlen(name)), true);
  };
  auto patterns_at = [&](const char* name) {
    std::vector<std::string> out;
    for (const auto& s : table.at(symbol(name))) out.push_back(rule_at(s.pattern).name);
    return out;
  };
  // An alternation at the root gives one beginning per kind.
  for (const char* kind : {"character_literal", "string_fragment", "multiline_string_fragment"})
    EXPECT_EQ(patterns_at(kind), std::vector<std::string>{"literal-special-space"}) << kind;
  EXPECT_EQ(patterns_at("identifier"),
            (std::vector<std::string>{"dollar-identifier", "unicode-identifier"}));
  EXPECT_TRUE(patterns_at("expression_statement").empty());
  // ERROR has its own slot; MISSING begins at any node the parser inserted.
  ASSERT_EQ(table.at(static_cast<TSSymbol>(-1)).size(), 1u);
  EXPECT_EQ(table.at(static_cast<TSSymbol>(-1))[0].pattern, 0u);
  ASSERT_EQ(table.any_kind().size(), 1u);
  EXPECT_TRUE(table.any_kind()[0].missing_only);
  EXPECT_EQ(table.any_kind()[0].pattern, 1u);
  // Escape rules accept a few texts each: any other escape is ruled out by
  // one lookup.
  bool keyed = false;
  for (const auto& s : table.at(symbol("escape_sequence"))) keyed = keyed || s.keyed;
  EXPECT_TRUE(keyed);
  EXPECT_TRUE(table.is_key(symbol("escape_sequence"), "\\012"));
  EXPECT_FALSE(table.is_key(symbol("escape_sequence"), "\\u0080"));
  // A run of siblings at the top of a pattern begins at its first node.
  const StartTable& folds = start_table(QueryId::FoldingRange);
  for (const char* kind : {"import_declaration", "line_comment"}) {
    bool run = false;
    for (const auto& s : folds.at(symbol(kind))) run = run || s.sibling_run;
    EXPECT_TRUE(run) << kind;
  }

  // Every pattern begins somewhere, and one-node patterns are told apart.
  std::vector<int> seen(query.pattern_count(), 0);
  for_each_start(table, [&](const StartTable::Start& start) {
    ++seen[start.pattern];
    const std::string& name = rule_at(start.pattern).name;
    bool one_node = name == "syntax-error" || name == "literal-special-space" ||
                    name == "dollar-identifier" || name == "unicode-identifier" ||
                    name == "lowercase-long-literal" || name == "wrapped-import" ||
                    start.symbol == symbol("escape_sequence");
    EXPECT_EQ(start.single_node, one_node) << name;
    // The one node of each of these patterns is captured as `error`.
    if (one_node) {
      EXPECT_EQ(start.capture_count, 1u) << name;
      EXPECT_EQ(start.captures[0], 0u) << name;
    }
  });
  for (const auto& start : table.any_kind()) ++seen[start.pattern];
  for (uint32_t p = 0; p < query.pattern_count(); ++p) EXPECT_GE(seen[p], 1) << rule_at(p).name;
}

}  // namespace
}  // namespace vorel::support
