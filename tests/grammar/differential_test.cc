// Our grammar against the published tree-sitter-java 0.23.5 parser it extends:
// every file that uses none of the constructs our grammar added must give the
// same tree from both, node by node (kind, field, byte range, missing flag),
// and so must damaged copies of it (cut short, a span spliced out, a stray
// bracket inserted), which exercise error recovery. The committed samples run
// always; VOREL_CORPUS (directories separated by ':', e.g. unpacked JDK
// sources) adds every Java file below them.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <tree_sitter/api.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "support/build_paths.h"
#include "support/file_io.h"
#include "support/syntax.h"

extern "C" const TSLanguage* tree_sitter_java(void);

namespace vorel::support {
namespace {

namespace fs = std::filesystem;

// One parser per language, reused for every text.
class LanguageParser {
 public:
  explicit LanguageParser(const TSLanguage* language) : parser_(ts_parser_new()) {
    EXPECT_TRUE(ts_parser_set_language(parser_, language));
  }
  ~LanguageParser() { ts_parser_delete(parser_); }
  LanguageParser(const LanguageParser&) = delete;
  LanguageParser& operator=(const LanguageParser&) = delete;
  TSTree* parse(std::string_view text) {
    return ts_parser_parse_string(parser_, nullptr, text.data(), static_cast<uint32_t>(text.size()));
  }

 private:
  TSParser* parser_;
};

struct TreeOwner {
  TSTree* tree;
  ~TreeOwner() { ts_tree_delete(tree); }
};

struct NodeRecord {
  std::string_view kind;  // static strings of the language
  std::string_view field;
  uint32_t start = 0;
  uint32_t end = 0;
  bool missing = false;
  bool operator==(const NodeRecord&) const = default;
};

// Calls `visit(node, field)` on every node in document order, without
// recursion, until it returns false.
template <class Visit>
void for_each_node(TSTree* tree, const Visit& visit) {
  TSTreeCursor cursor = ts_tree_cursor_new(ts_tree_root_node(tree));
  for (;;) {
    const char* field = ts_tree_cursor_current_field_name(&cursor);
    if (!visit(ts_tree_cursor_current_node(&cursor), field ? field : "")) break;
    if (ts_tree_cursor_goto_first_child(&cursor)) continue;
    bool done = false;
    while (!ts_tree_cursor_goto_next_sibling(&cursor)) {
      if (!ts_tree_cursor_goto_parent(&cursor)) {
        done = true;
        break;
      }
    }
    if (done) break;
  }
  ts_tree_cursor_delete(&cursor);
}

std::vector<NodeRecord> flatten(TSTree* tree) {
  std::vector<NodeRecord> out;
  for_each_node(tree, [&](TSNode node, std::string_view field) {
    out.push_back({ts_node_type(node), field, ts_node_start_byte(node), ts_node_end_byte(node),
                   ts_node_is_missing(node)});
    return true;
  });
  return out;
}

bool all_code_points(std::string_view text, bool (*accept)(UChar32, bool first)) {
  int32_t i = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  bool first = true;
  while (i < static_cast<int32_t>(text.size())) {
    UChar32 c;
    U8_NEXT(bytes, i, static_cast<int32_t>(text.size()), c);
    if (c < 0 || !accept(c, first)) return false;
    first = false;
  }
  return true;
}

// The characters the published grammar's identifier accepts.
bool published_identifier_char(UChar32 c, bool first) {
  if (c == '$' || c == '_') return true;
  if (first) return u_hasBinaryProperty(c, UCHAR_XID_START);
  return c == 0xA2 || u_hasBinaryProperty(c, UCHAR_XID_CONTINUE);
}

bool is_comment(TSNode node) {
  std::string_view kind = ts_node_type(node);
  return kind == "line_comment" || kind == "block_comment";
}

// Whether the tree of our grammar holds one of the constructs the published
// grammar does not parse; such a file may legitimately parse differently.
bool uses_new_construct(TSTree* tree, std::string_view text) {
  bool found = false;
  for_each_node(tree, [&](TSNode node, std::string_view) {
    std::string_view kind = ts_node_type(node);
    std::string_view node_text = text.substr(ts_node_start_byte(node),
                                             ts_node_end_byte(node) - ts_node_start_byte(node));
    uint32_t count = ts_node_child_count(node);
    if (kind == "switch_label") {
      int patterns = 0;
      for (uint32_t i = 0; i < count; ++i)
        if (std::string_view(ts_node_type(ts_node_child(node, i))) == "pattern") ++patterns;
      found = patterns > 1;
    } else if (kind == "import_declaration") {
      for (uint32_t i = 0; i < count; ++i) {
        TSNode child = ts_node_child(node, i);
        if (!ts_node_is_named(child) && std::string_view(ts_node_type(child)) == "module") found = true;
      }
    } else if (kind == "constructor_body") {
      bool statement_seen = false;
      for (uint32_t i = 0; i < count; ++i) {
        TSNode child = ts_node_child(node, i);
        if (!ts_node_is_named(child) || is_comment(child)) continue;
        if (std::string_view(ts_node_type(child)) == "explicit_constructor_invocation") {
          found = statement_seen;
          break;
        }
        statement_seen = true;
      }
    } else if (kind == "spread_parameter") {
      bool annotation_seen = false;
      for (uint32_t i = 0; i < count; ++i) {
        std::string_view child = ts_node_type(ts_node_child(node, i));
        if (child == "...") {
          found = annotation_seen;
          break;
        }
        annotation_seen = child == "annotation" || child == "marker_annotation";
      }
    } else if (kind == "record_pattern") {
      found = std::string_view(ts_node_type(ts_node_child(node, 0))) == "scoped_type_identifier";
    } else if (kind == "dimensions") {
      // `String @A [] @B ... xs`: the var-arity annotations end the dimensions.
      for (uint32_t i = count; i-- > 0;) {
        TSNode child = ts_node_child(node, i);
        if (is_comment(child)) continue;
        std::string_view last = ts_node_type(child);
        found = last == "annotation" || last == "marker_annotation";
        break;
      }
    } else if (kind == "decimal_integer_literal" || kind == "hex_integer_literal" ||
               kind == "octal_integer_literal" || kind == "binary_integer_literal" ||
               kind == "decimal_floating_point_literal" || kind == "hex_floating_point_literal") {
      found = node_text.find("__") != std::string_view::npos || node_text.starts_with("0_");
    } else if (kind == "identifier" || kind == "type_identifier") {
      found = !all_code_points(node_text, published_identifier_char);
    }
    return !found;
  });
  return found;
}

std::string describe(const NodeRecord& r) {
  std::ostringstream out;
  out << r.kind << (r.field.empty() ? "" : " field ") << r.field << " [" << r.start << ", "
      << r.end << ")" << (r.missing ? " MISSING" : "");
  return out.str();
}

// Empty when the trees agree, else where they first part.
std::string first_difference(const std::vector<NodeRecord>& published,
                             const std::vector<NodeRecord>& ours) {
  size_t n = std::min(published.size(), ours.size());
  for (size_t i = 0; i < n; ++i) {
    if (!(published[i] == ours[i]))
      return "node " + std::to_string(i) + ": published " + describe(published[i]) + ", ours " +
             describe(ours[i]);
  }
  if (published.size() != ours.size())
    return "published has " + std::to_string(published.size()) + " nodes, ours " +
           std::to_string(ours.size());
  return {};
}

// Damaged copies of a text: cut short, a span spliced out, a stray token in.
std::vector<std::string> damaged_copies(const std::string& text, std::mt19937& random) {
  if (text.size() < 8) return {};
  auto at = [&](size_t limit) { return std::uniform_int_distribution<size_t>(0, limit - 1)(random); };
  static constexpr std::string_view kStray[] = {"{", "}", "(", ")", "[", "]", ";", "<", ">",
                                                "@", "...", "\"", "'", "/*", ",", "->"};
  std::vector<std::string> out;
  out.push_back(text.substr(0, at(text.size())));
  size_t from = at(text.size());
  out.push_back(text.substr(0, from) + text.substr(std::min(text.size(), from + 1 + at(64))));
  size_t where = at(text.size());
  out.push_back(text.substr(0, where) + std::string(kStray[at(std::size(kStray))]) +
                text.substr(where));
  return out;
}

struct Tally {
  size_t texts = 0;
  size_t identical = 0;
  size_t exempt = 0;
  size_t damaged_texts = 0;
  size_t damaged_differing = 0;   // of which differ without a new construct
  size_t original_differing = 0;  // undamaged texts that differ without one
  std::vector<std::string> failures;
};

void compare(LanguageParser& published, LanguageParser& ours, const std::string& name,
             const std::string& text, bool damaged, Tally& tally) {
  ++tally.texts;
  if (damaged) ++tally.damaged_texts;
  TreeOwner old_tree{published.parse(text)};
  TreeOwner new_tree{ours.parse(text)};
  ASSERT_NE(old_tree.tree, nullptr);
  ASSERT_NE(new_tree.tree, nullptr);
  std::string difference = first_difference(flatten(old_tree.tree), flatten(new_tree.tree));
  if (difference.empty()) {
    ++tally.identical;
  } else if (uses_new_construct(new_tree.tree, text)) {
    ++tally.exempt;
  } else {
    ++(damaged ? tally.damaged_differing : tally.original_differing);
    if (tally.failures.size() < 10) tally.failures.push_back(name + ": " + difference);
  }
}

std::vector<fs::path> java_files(const fs::path& root) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && it->path().extension() == ".java") out.push_back(it->path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

Tally compare_files(const std::vector<fs::path>& files) {
  LanguageParser published(tree_sitter_java());
  LanguageParser ours(java_language());
  std::mt19937 random(25);
  Tally tally;
  for (const fs::path& path : files) {
    std::string text = expect(read_file(path), "test file");
    compare(published, ours, path.string(), text, false, tally);
    int copy = 0;
    for (const std::string& damaged : damaged_copies(text, random))
      compare(published, ours, path.string() + " (damaged copy " + std::to_string(++copy) + ")",
              damaged, true, tally);
  }
  return tally;
}

std::string report(const Tally& tally) {
  std::string out = std::to_string(tally.texts) + " texts, " + std::to_string(tally.identical) +
                    " identical, " + std::to_string(tally.exempt) + " with new constructs, " +
                    std::to_string(tally.damaged_differing) + " of " +
                    std::to_string(tally.damaged_texts) + " damaged copies recovered differently";
  for (const std::string& failure : tally.failures) out += "\n  " + failure;
  return out;
}

TEST(GrammarDifferentialTest, SameTreesAsPublishedParserOnSamples) {
  std::vector<fs::path> files =
      java_files(fs::path(test::source_dir()) / "tests/support/differential");
  std::vector<fs::path> rules =
      java_files(fs::path(test::source_dir()) / "tests/e2e/fixtures/rules");
  files.insert(files.end(), rules.begin(), rules.end());
  ASSERT_GE(files.size(), 45u);
  Tally tally = compare_files(files);
  EXPECT_TRUE(tally.failures.empty()) << report(tally);
  EXPECT_GT(tally.identical, 3 * files.size()) << report(tally);
}

TEST(GrammarDifferentialTest, SameTreesAsPublishedParserOnCorpus) {
  const char* corpus = std::getenv("VOREL_CORPUS");
  if (corpus == nullptr) GTEST_SKIP() << "set VOREL_CORPUS to directories of Java sources";
  std::vector<fs::path> files;
  std::string_view roots = corpus;
  while (!roots.empty()) {
    size_t colon = roots.find(':');
    std::string root(roots.substr(0, colon));
    roots = colon == std::string_view::npos ? std::string_view() : roots.substr(colon + 1);
    if (root.empty()) continue;
    std::vector<fs::path> found = java_files(root);
    EXPECT_FALSE(found.empty()) << root;
    files.insert(files.end(), found.begin(), found.end());
  }
  Tally tally = compare_files(files);
  // Every undamaged file parses the same. Error recovery follows the parse
  // tables, which every grammar change reshapes, so a damaged copy may come
  // out differently (a stray `...` is one token now where the published
  // parser saw `.`): few may, and they are listed.
  EXPECT_EQ(tally.original_differing, 0u) << report(tally);
  EXPECT_LE(tally.damaged_differing * 1000, tally.damaged_texts) << report(tally);
  std::cout << "[ grammar  ] " << report(tally) << "\n";
}

// The detector that exempts files must see each construct, or the corpus test
// would excuse nothing (or everything).
TEST(GrammarDifferentialTest, NewConstructsAreRecognised) {
  LanguageParser ours(java_language());
  const std::string with[] = {
      "class A { int f(Object o) { return switch (o) { case Integer _, Long _ -> 1; default -> 0; }; } }",
      "import module java.base;\nclass A {}",
      "class A { A(int x) { if (x < 0) throw new IllegalArgumentException(); super(); } }",
      "class A { void f(String @NonNull ... args) {} }",
      "class A { void f(String @A [] @B ... args) {} }",
      "class A { int i = 0_17; }",
      "class A { int a\u200Bb; }",
      "class A { void f(Object o) { if (o instanceof A.B(var x)) {} } }",
  };
  for (const std::string& text : with) {
    TreeOwner tree{ours.parse(text)};
    EXPECT_TRUE(uses_new_construct(tree.tree, text)) << text;
  }
  const std::string without[] = {
      "import module.Foo;\nclass A { A() { super(); f(); } void g(String... a) { int i = 017; } }",
      "class A { int f(Object o) { return switch (o) { case Integer i -> 1; default -> 0; }; } }",
  };
  for (const std::string& text : without) {
    TreeOwner tree{ours.parse(text)};
    EXPECT_FALSE(uses_new_construct(tree.tree, text)) << text;
  }
}

}  // namespace
}  // namespace vorel::support
