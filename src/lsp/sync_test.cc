#include "lsp/sync.h"

#include <gtest/gtest.h>

#include <string>

namespace vorel::lsp {
namespace {

using nlohmann::json;

constexpr auto U8 = PositionEncoding::Utf8;
constexpr auto U16 = PositionEncoding::Utf16;
constexpr auto U32 = PositionEncoding::Utf32;

ContentChange ranged(uint32_t l1, uint32_t c1, uint32_t l2, uint32_t c2, std::string text) {
  return ContentChange{LspRange{{l1, c1}, {l2, c2}}, std::move(text)};
}
ContentChange whole(std::string text) { return ContentChange{std::nullopt, std::move(text)}; }

std::string sexp(const Document& doc) {
  char* s = ts_node_string(doc.tree.root());
  std::string out = s;
  free(s);
  return out;
}

// Applies changes incrementally and checks text, version and that the tree
// equals a from-scratch parse of the result (the incremental edit was right).
TEST(ApplyChanges, EditsTextAndTreeLikeAFreshParse) {
  const std::string emoji = "\xF0\x9F\x98\x80";  // two UTF-16 units, one UTF-32 unit
  struct Case {
    const char* name;
    std::string text;
    PositionEncoding encoding;
    std::vector<ContentChange> changes;
    std::string expected;
  } cases[] = {
      {"insert", "class A {}", U16, {ranged(0, 9, 0, 9, "int x;")}, "class A {int x;}"},
      {"second range sees the first's text", "class A {}", U16,
       {ranged(0, 6, 0, 7, "Bee"), ranged(0, 8, 0, 9, "B")}, "class BeB {}"},
      {"whole document", "class A {}", U16, {whole("class B {\n}")}, "class B {\n}"},
      {"empty list keeps the text", "class A {}", U16, {}, "class A {}"},
      {"across lines with CR LF", "class A {\r\n  int x;\r\n}", U16, {ranged(0, 9, 1, 8, "")},
       "class A {\r\n}"},
      {"after an emoji in UTF-16", "class A { String s = \"" + emoji + "\"; }", U16,
       {ranged(0, 24, 0, 25, "!")}, "class A { String s = \"" + emoji + "!; }"},
      {"after an emoji in UTF-32", "class A { String s = \"" + emoji + "\"; }", U32,
       {ranged(0, 23, 0, 24, "!")}, "class A { String s = \"" + emoji + "!; }"},
      {"after an emoji in UTF-8", "class A { String s = \"" + emoji + "\"; }", U8,
       {ranged(0, 26, 0, 27, "!")}, "class A { String s = \"" + emoji + "!; }"},
      // A character past the line's end is clamped to the end of the line's
      // content, as the editor does, so the copies stay equal.
      {"end past the line end is clamped", "class A {\n  int x;\n}", U16,
       {ranged(1, 2, 1, 40, "")}, "class A {\n  \n}"},
      {"clamped before CR LF", "class A {\r\n  int x;\r\n}", U8, {ranged(1, 8, 1, 99, "// c")},
       "class A {\r\n  int x;// c\r\n}"},
      {"insert at the very end", "class A {}", U16, {ranged(0, 10, 0, 10, "\n")}, "class A {}\n"},
      // An edit of a tree with errors: reparsing it incrementally gives a
      // tree other than a fresh parse (found by the editing soak of
      // tests/lsp/soak.test.mjs, seed 20261213).
      {"a tree with errors is parsed again from scratch",
       "  public record Item(String namee, int count, long priceCents) {\n"
       "    public Item {\n"
       "    }\n"
       "  public List<Item> sorted() {\n"
       "    List<Item> out = new ArrayList<>(items.values());\n"
       "\n"
       "    out.sort(Comparator.comparing(Item::name).thenComparingLong(i -> -i.WpriceCents()));\n"
       "    return outen;",
       U8,
       {ranged(3, 24, 6, 8, "*/")},
       "  public record Item(String namee, int count, long priceCents) {\n"
       "    public Item {\n"
       "    }\n"
       "  public List<Item> sort*/sort(Comparator.comparing(Item::name).thenComparingLong(i -> "
       "-i.WpriceCents()));\n"
       "    return outen;"},
  };
  support::Parser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto current = parse_document(parser, c.text, 1);
    ASSERT_TRUE(current);
    auto changed = apply_changes(parser, **current, c.changes, c.encoding, 2);
    ASSERT_TRUE(changed) << changed.error().message();
    EXPECT_EQ((*changed)->text, c.expected);
    EXPECT_EQ((*changed)->version, 2);
    EXPECT_EQ((*changed)->lines.length(), c.expected.size());
    auto fresh = parse_document(parser, c.expected, 2);
    EXPECT_EQ(sexp(**changed), sexp(**fresh));
    EXPECT_EQ((*current)->text, c.text);  // the old snapshot is untouched
  }
}

TEST(ApplyChanges, FailuresDropTheWholeNotification) {
  const std::string emoji = "\xF0\x9F\x98\x80";
  struct Case {
    const char* name;
    std::string text;
    PositionEncoding encoding;
    std::vector<ContentChange> changes;
    std::string error;
  } cases[] = {
      {"line past the last", "a\nb", U16, {ranged(5, 0, 5, 0, "x")}, "illegal range"},
      {"reversed range", "abcd", U16, {ranged(0, 3, 0, 1, "x")}, "illegal slice"},
      {"inside a surrogate pair", emoji + "x", U16, {ranged(0, 1, 0, 3, "")}, "illegal slice"},
      {"inside a UTF-8 sequence", "\xC3\xA9x", U8, {ranged(0, 1, 0, 2, "")}, "illegal slice"},
      {"good first change, bad second", "abcd", U16,
       {ranged(0, 0, 0, 0, "zz"), ranged(9, 0, 9, 0, "")}, "illegal range"},
  };
  support::Parser parser;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto current = parse_document(parser, c.text, 1);
    auto changed = apply_changes(parser, **current, c.changes, c.encoding, 2);
    ASSERT_FALSE(changed);
    EXPECT_EQ(changed.error().message(), c.error);
  }
}

json open_params(std::string uri, std::string language, int version, std::string text) {
  return {{"textDocument",
           {{"uri", uri}, {"languageId", language}, {"version", version}, {"text", text}}}};
}

json change_params(std::string uri, int version, json changes) {
  return {{"textDocument", {{"uri", uri}, {"version", version}}}, {"contentChanges", changes}};
}

struct Fixture {
  explicit Fixture(json capabilities, std::vector<WorkspaceFolder> folder_list = {})
      : state(make_server_state({{"capabilities", capabilities}})),
        folders(folder_list),
        out_channel(support::make_channel<Outgoing>()),
        env{state, out_channel.first, tokens},
        sync{state, store, parser, folders, env} {}
  ServerState state;
  DocumentStore store;
  support::Parser parser;
  WorkspaceFolders folders;
  std::pair<OutgoingSender, support::Receiver<Outgoing>> out_channel;
  int32_t tokens = 0;
  IndexingEnv env;
  SyncContext sync;
};

std::string failure(const support::Result<std::optional<Message>>& r) {
  return r ? std::string("(success)") : r.error().joined();
}

TEST(Sync, OpenChangeCloseInPushMode) {
  Fixture f(json{{"textDocument", {{"publishDiagnostics", {{"versionSupport", true}}}}}},
            {{"file:///w", "w"}});
  auto opened = did_open(f.sync, open_params("file:///w/A.java", "java", 3, "class A {}"));
  ASSERT_TRUE(opened && *opened) << failure(opened);
  auto published = to_json(**opened);
  EXPECT_EQ(published["method"], "textDocument/publishDiagnostics");
  EXPECT_EQ(published["params"],
            json({{"uri", "file:///w/A.java"}, {"version", 3}, {"diagnostics", json::array()}}));
  auto doc = f.store.resolve("file:///w/A.java");
  ASSERT_TRUE(doc);
  EXPECT_EQ((*doc)->folder, "file:///w");

  auto changed = did_change(
      f.sync, change_params("file:///w/A.java", 4,
                            {{{"range", {{"start", {{"line", 0}, {"character", 6}}},
                                         {"end", {{"line", 0}, {"character", 7}}}}},
                              {"text", "B"}}}));
  ASSERT_TRUE(changed && *changed) << failure(changed);
  auto now = f.store.resolve("file:///w/A.java");
  EXPECT_EQ((*now)->text, "class B {}");
  EXPECT_EQ((*now)->version, 4);
  EXPECT_EQ((*now)->folder, "file:///w");
  EXPECT_EQ((*doc)->text, "class A {}");  // a job's snapshot stays as it was

  auto closed = did_close(f.sync, {{"textDocument", {{"uri", "file:///w/A.java"}}}});
  ASSERT_TRUE(closed && *closed) << failure(closed);
  EXPECT_EQ(to_json(**closed)["params"],
            json({{"uri", "file:///w/A.java"}, {"diagnostics", json::array()}}));
  EXPECT_EQ(f.store.size(), 0u);
}

TEST(Sync, PullClientsGetNothingPublished) {
  Fixture f(json{{"textDocument", {{"diagnostic", json::object()}}}});
  auto opened = did_open(f.sync, open_params("file:///A.java", "java", 1, "class A {}"));
  ASSERT_TRUE(opened);
  EXPECT_FALSE(*opened);
  auto closed = did_close(f.sync, {{"textDocument", {{"uri", "file:///A.java"}}}});
  ASSERT_TRUE(closed);
  EXPECT_FALSE(*closed);
}

TEST(Sync, PublishedVersionOnlyWithVersionSupport) {
  Fixture f(json::object());
  auto opened = did_open(f.sync, open_params("file:///A.java", "java", 1, "class A {}"));
  ASSERT_TRUE(opened && *opened);
  EXPECT_FALSE(to_json(**opened)["params"].contains("version"));
}

TEST(Sync, FailureTable) {
  Fixture f(json::object());
  const std::string uri = "file:///A.java";
  ASSERT_TRUE(did_open(f.sync, open_params(uri, "java", 1, "class A {}")));
  auto reopen = did_open(f.sync, open_params(uri, "java", 2, "class B {}"));
  EXPECT_EQ(failure(reopen), "was previously already open");
  EXPECT_EQ((*f.store.resolve(uri))->text, "class B {}");  // the replacement stays

  auto bad_change = did_change(
      f.sync, change_params(uri, 3,
                            {{{"range", {{"start", {{"line", 0}, {"character", 0}}},
                                         {"end", {{"line", 0}, {"character", 0}}}}},
                              {"text", "x"}},
                             {{"range", {{"start", {{"line", 0}, {"character", 3}}},
                                         {"end", {{"line", 0}, {"character", 1}}}}},
                              {"text", ""}}}));
  EXPECT_EQ(failure(bad_change), "illegal slice");
  EXPECT_EQ((*f.store.resolve(uri))->version, 2);
  EXPECT_EQ((*f.store.resolve(uri))->text, "class B {}");

  EXPECT_EQ(failure(did_change(f.sync, change_params("file:///other", 1, json::array()))),
            "document not open");
  EXPECT_EQ(failure(did_close(f.sync, {{"textDocument", {{"uri", "file:///other"}}}})),
            "was not previously open");
  EXPECT_EQ(failure(did_change(f.sync, {{"textDocument", {{"uri", uri}}}})),
            "missing field `version`");

  // Another language: stored without a document, changes ignored, close accepted.
  EXPECT_EQ(failure(did_open(f.sync, open_params("file:///B.java", "Java", 1, "x"))),
            "non-java language_id: Java");
  EXPECT_EQ(f.store.resolve("file:///B.java").error().message(), "non-java document: file:///B.java");
  EXPECT_EQ(failure(did_change(f.sync, change_params("file:///B.java", 2, json::array()))),
            "(success)");
  EXPECT_EQ(failure(did_close(f.sync, {{"textDocument", {{"uri", "file:///B.java"}}}})),
            "(success)");
  EXPECT_EQ(f.store.resolve("file:///nope").error().message(), "document not open: file:///nope");
}

TEST(Sync, EmptyChangeListStoresTheNewVersion) {
  Fixture f(json::object());
  ASSERT_TRUE(did_open(f.sync, open_params("file:///A.java", "java", 1, "class A {}")));
  ASSERT_TRUE(did_change(f.sync, change_params("file:///A.java", 7, json::array())));
  EXPECT_EQ((*f.store.resolve("file:///A.java"))->version, 7);
  EXPECT_EQ((*f.store.resolve("file:///A.java"))->text, "class A {}");
}

// A document nested deeper than the queries can follow is kept in step with
// the editor (its changes apply), but every feature gets one clear error.
TEST(Sync, TooDeepDocumentsAreKeptButRefused) {
  const std::string deep =
      "class D { int x = " + std::string(70'000, '(') + "1" + std::string(70'000, ')') + "; }";
  const std::string uri = "file:///D.java";
  const std::string too_deep(support::kNestedTooDeeply);
  const json pull = {{"textDocument", {{"diagnostic", json::object()}}}};
  for (const json& caps : {json::object(), pull}) {
    SCOPED_TRACE(caps.dump());
    Fixture f(caps);
    EXPECT_EQ(failure(did_open(f.sync, open_params(uri, "java", 1, deep))), too_deep);
    EXPECT_EQ(f.store.resolve(uri).error().message(), too_deep);

    auto insert = did_change(
        f.sync, change_params(uri, 2,
                              {{{"range", {{"start", {{"line", 0}, {"character", 0}}},
                                           {"end", {{"line", 0}, {"character", 0}}}}},
                                {"text", "/* c */ "}}}));
    EXPECT_EQ(failure(insert), too_deep);
    const auto* entry = f.store.find(uri);
    ASSERT_TRUE(entry != nullptr && *entry);
    EXPECT_EQ((**entry)->version, 2);
    EXPECT_EQ((**entry)->text, "/* c */ " + deep);

    EXPECT_EQ(failure(did_change(f.sync, change_params(uri, 3, {{{"text", "class D {}"}}}))),
              "(success)");
    auto doc = f.store.resolve(uri);
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)->text, "class D {}");
  }
}

TEST(WorkspaceFolders, ChangesAndPrefixLookup) {
  WorkspaceFolders folders({{"file:///a", "a"}, {"file:///ab", "ab"}});
  EXPECT_EQ(folders.find_for("file:///ab/X.java")->name, "a");  // plain byte prefix, table order
  EXPECT_EQ(folders.find_for("file:///b/X.java"), nullptr);

  auto event = [](json added, json removed) {
    return json{{"event", {{"added", added}, {"removed", removed}}}};
  };
  EXPECT_TRUE(folders.apply_change(event(json::array({{{"uri", "file:///b"}, {"name", "b"}}}),
                                         json::array({{{"uri", "file:///a"}, {"name", "a"}}}))));
  EXPECT_EQ(folders.find_for("file:///ab/X.java")->name, "ab");
  EXPECT_EQ(folders.find_for("file:///b/X.java")->name, "b");

  auto removed_twice = folders.apply_change(
      event(json::array(), json::array({{{"uri", "file:///b"}, {"name", "b"}},
                                        {{"uri", "file:///b"}, {"name", "b"}}})));
  ASSERT_FALSE(removed_twice);
  EXPECT_EQ(removed_twice.error().message(), "removed nonexistent workspace folder");
  EXPECT_EQ(folders.find_for("file:///b/X.java"), nullptr);  // the first removal stays

  auto added_twice = folders.apply_change(
      event(json::array({{{"uri", "file:///c"}, {"name", "ab"}}}), json::array()));
  ASSERT_FALSE(added_twice);
  EXPECT_EQ(added_twice.error().message(), "added existing workspace folder");
  EXPECT_EQ(folders.entries().size(), 1u);
}

}  // namespace
}  // namespace vorel::lsp
