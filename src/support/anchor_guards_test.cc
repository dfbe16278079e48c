// A guard's premise against the grammar: every anchor of the query that is
// not itself of a guarded kind can only be reached, going up through the
// kinds that may hold it (node-types.json), by passing entered kinds until a
// guarded one (or the root); and every guarded node holds its word.
#include "support/anchor_guards.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/build_paths.h"
#include "support/file_io.h"

namespace vorel::support {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// For each node kind, the kinds whose nodes may have it as a child.
std::map<std::string, std::set<std::string>> parents_from_node_types() {
  json types = json::parse(
      expect(read_file(fs::path(test::source_dir()) / "grammar/src/node-types.json"), "node types"));
  std::map<std::string, std::vector<std::string>> subtypes;
  for (const json& t : types)
    if (t.contains("subtypes"))
      for (const json& s : t["subtypes"]) subtypes[t["type"]].push_back(s["type"]);
  std::map<std::string, std::set<std::string>> parents;
  for (const json& t : types) {
    std::deque<std::string> children;
    const json fields = t.value("fields", json::object());
    for (const auto& [name, field] : fields.items())
      for (const json& c : field["types"]) children.push_back(c["type"]);
    if (t.contains("children"))
      for (const json& c : t["children"]["types"]) children.push_back(c["type"]);
    while (!children.empty()) {  // supertypes stand for their subtypes
      std::string child = children.front();
      children.pop_front();
      if (auto it = subtypes.find(child); it != subtypes.end())
        children.insert(children.end(), it->second.begin(), it->second.end());
      else
        parents[child].insert(t["type"].get<std::string>());
    }
  }
  return parents;
}

// The queries run with a guard.
constexpr QueryId kGuarded[] = {QueryId::DocumentSymbols, QueryId::FoldingRange};

TEST(AnchorGuardsTest, EveryAnchorLiesUnderAGuardThroughEnteredKinds) {
  auto parents = parents_from_node_types();
  for (QueryId id : kGuarded) {
    SCOPED_TRACE(get_query(id).name());
    const AnchorGuard* guard = anchor_guard(id);
    ASSERT_NE(guard, nullptr);
    std::set<std::string> guarded, entered(guard->entered.begin(), guard->entered.end());
    for (const AnchorGuard::Keyword& k : guard->guarded) guarded.insert(std::string(k.kind));
    const StartTable& table = start_table(id);
    EXPECT_TRUE(table.any_kind().empty()) << "a wildcard pattern can begin anywhere";
    EXPECT_TRUE(table.at(static_cast<TSSymbol>(-1)).empty()) << "a pattern begins at ERROR";
    size_t anchors = 0;
    for (uint32_t slot = 0; slot + 1 < table.slot_count(); ++slot) {
      if (table.at(static_cast<TSSymbol>(slot)).empty()) continue;
      ++anchors;
      std::string kind = ts_language_symbol_name(java_language(), static_cast<TSSymbol>(slot));
      // A kind no node holds, but the root, is an extra (a comment): it may
      // stand anywhere, so only its own word can guard it.
      if (kind != "program" && parents[kind].empty()) {
        EXPECT_TRUE(guarded.contains(kind)) << kind << " may stand anywhere";
      }
      // Up from the anchor to a guard, each kind on the way entered.
      std::deque<std::string> up{kind};
      std::set<std::string> seen{kind};
      while (!up.empty()) {
        std::string below = up.front();
        up.pop_front();
        if (guarded.contains(below)) continue;
        if (below != kind) {
          EXPECT_TRUE(entered.contains(below)) << below << " may hold " << kind << " unguarded";
        }
        for (const std::string& parent : parents[below])
          if (seen.insert(parent).second) up.push_back(parent);
      }
    }
    EXPECT_GT(anchors, 3u);
  }
}

TEST(AnchorGuardsTest, GuardedNodesHoldTheirWords) {
  std::string text =
      "// a line\n"
      "import a.B;\n"
      "/* a block */\n"
      "@interface A { int v(); }\n"
      "class T<X> extends U implements I {\n"
      "  enum E { A { void f() {} } }\n"
      "  interface J {}\n"
      "  record R(int a) {}\n"
      "  Object o = new Object() {};\n"
      "  T t = outer.new T();\n"
      "}\n";
  Parser parser;
  auto tree = parser.parse(text);
  ASSERT_TRUE(tree);
  ASSERT_FALSE(ts_node_has_error(tree->root()));
  for (QueryId id : kGuarded) {
    const AnchorGuard* guard = anchor_guard(id);
    ASSERT_NE(guard, nullptr);
    std::set<std::string> found;
    TSTreeCursor cursor = ts_tree_cursor_new(tree->root());
    for (bool more = true; more;) {
      TSNode node = ts_tree_cursor_current_node(&cursor);
      for (const AnchorGuard::Keyword& k : guard->guarded) {
        if (node_kind(node) != k.kind) continue;
        found.insert(std::string(k.kind));
        EXPECT_NE(node_text(node, text).find(k.word), std::string_view::npos) << k.kind;
      }
      more = ts_tree_cursor_goto_first_child(&cursor);
      while (!more && !(more = ts_tree_cursor_goto_next_sibling(&cursor)))
        if (!ts_tree_cursor_goto_parent(&cursor)) break;
    }
    ts_tree_cursor_delete(&cursor);
    EXPECT_EQ(found.size(), guard->guarded.size());  // every guarded kind is in the text
  }
}

}  // namespace
}  // namespace vorel::support
