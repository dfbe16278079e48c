/*
 * Tests hint computation through inlay_hints and through the two LSP handlers. Most construct
 * cases are written as source with the expected labels drawn as «…» at each hint's place. undraw
 * strips the marks to get the source to parse, draw splices the computed labels back in, and the
 * two strings must match. Query shape, label shortening and request mode are checked separately.
 * InlayHintFixture calls handle_inlay_hint and handle_inlay_hint_resolve with JSON params shaped
 * as a client sends them, checking positions per encoding, the lazy-then-resolve round trip and
 * the error messages.
 */
#include "lsp/inlay_hints.h"

#include <gtest/gtest.h>

#include "support/annotated.h"
#include "support/test_document.h"
#include "support/text.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using nlohmann::json;

// The code with every hint's label drawn as «label» where the editor shows it.
std::string draw(std::string_view code, const std::vector<InlayHint>& hints) {
  // Each hint becomes an insert at the end byte of its anchor, where the editor shows it.
  std::vector<std::pair<uint32_t, std::string>> inserts;
  for (const InlayHint& h : hints) inserts.emplace_back(h.anchor.end_byte, h.label);
  // stable_sort keeps hints at the same byte in the order inlay_hints returned them, so the
  // drawing follows match order.
  std::stable_sort(inserts.begin(), inserts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string out;
  size_t next = 0;
  for (const auto& [at, label] : inserts) {
    out.append(code.substr(next, at - next));
    // « and » are two bytes each in UTF-8, which undraw relies on when it skips them.
    out += "\u00AB" + label + "\u00BB";
    next = at;
  }
  out.append(code.substr(next));
  return out;
}

// Removes the «…» marks again, giving the source the hints were drawn on.
std::string undraw(std::string_view drawn) {
  std::string out;
  for (size_t i = 0; i < drawn.size();) {
    if (drawn.compare(i, 2, "\u00AB") == 0) {
      // Jumps past the closing », whose UTF-8 length is the 2 added; each « is assumed to have a
      // matching ».
      i = drawn.find("\u00BB", i) + 2;
      continue;
    }
    out += drawn[i++];
  }
  return out;
}

// The span covers the whole text, so every hint in the document is returned; a failed call records
// a test failure and yields no hints.
std::vector<InlayHint> all_hints(const Document& doc, HintMode mode = HintMode::Eager) {
  auto hints = inlay_hints(doc, {0, static_cast<uint32_t>(doc.text.size())}, mode,
                           support::never_cancelled());
  EXPECT_TRUE(hints) << hints.error().message();
  return hints ? *hints : std::vector<InlayHint>{};
}

TEST(InlayHints, ClosingBraceLabelsPerConstruct) {
  // Each case is the source with the expected hints drawn in.
  const char* cases[] = {
      "class A {\n  void foo(int a) {\n    a++;\n  }\u00AB// foo()\u00BB\n}\u00AB// class A\u00BB\n",
      "class A {\n  A() {\n  }\u00AB// A()\u00BB\n}\u00AB// class A\u00BB",
      "void f() {\n  if (x > 0) {\n    y();\n  }\u00AB// if x > 0\u00BB\n  else {\n    z();\n"
      "  }\u00AB// else\u00BB\n}\u00AB// f()\u00BB\n",
      // The consequence's `}` is followed by " else", so only the else block gets a hint.
      "void f() {\n  if (x) {\n  } else {\n  }\u00AB// else\u00BB\n}\u00AB// f()\u00BB\n",
      "void f() {\n  try (var in = open(path)) {\n    read(in);\n  }\u00AB// try in = …\u00BB\n"
      "}\u00AB// f()\u00BB\n",
      "void f() {\n  try {\n    g();\n  }\u00AB// try\u00BB\n  catch (IOException | RuntimeException e) {\n"
      "  }\u00AB// catch IOException | RuntimeException\u00BB\n  finally {\n"
      "  }\u00AB// finally\u00BB\n}\u00AB// f()\u00BB\n",
      "void f() {\n  synchronized (lock) {\n  }\u00AB// synchronized (lock)\u00BB\n}\u00AB// f()\u00BB\n",
      "void f() {\n  while (i < n) {\n  }\u00AB// while i < n\u00BB\n}\u00AB// f()\u00BB\n",
      "void f() {\n  for (int i = 0; i < n; i++) {\n  }\u00AB// for i < n\u00BB\n"
      "  for (;;) {\n  }\u00AB// for\u00BB\n}\u00AB// f()\u00BB\n",
      "void f() {\n  for (String s : names) {\n  }\u00AB// for s : names\u00BB\n}\u00AB// f()\u00BB\n",
      "void f() {\n  switch (k) {\n    case 1: break;\n  }\u00AB// switch k\u00BB\n}\u00AB// f()\u00BB\n",
      "enum E {\n  A {\n  }\u00AB\u00BB,\n  B {\n  }\u00AB// B\u00BB\n}\u00AB// enum E\u00BB\n",
      "class A {\n  static {\n  }\u00AB// static {}\u00BB\n}\u00AB// class A\u00BB\n",
      "record R(int x) {\n  R {\n  }\u00AB// R()\u00BB\n}\u00AB// record R\u00BB\n",
      "@interface Note {\n  int value();\n}\u00AB// @interface Note\u00BB\n",
      "interface I {\n  void f();\n}\u00AB// interface I\u00BB\n",
      "class A {\n  int[] xs = {\n    1, 2,\n  };\u00AB\u00BB\n}\u00AB// class A\u00BB\n",
      "class A {\n  int[] xs = {\n    1, 2,\n  }\u00AB// xs =\u00BB\n  ;\n}\u00AB// class A\u00BB\n",
      "module com.example.app {\n  requires java.base;\n}\u00AB// module com.example.app\u00BB\n",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    std::string drawn = c;
    // "«»" marks a place where no hint may appear; drop it from the expectation.
    for (size_t at; (at = drawn.find("\u00AB\u00BB")) != std::string::npos;) drawn.erase(at, 4);
    // undraw drops both filled and empty marks, leaving the plain source that is parsed.
    auto doc = test_document(undraw(c));
    EXPECT_EQ(draw(doc->text, all_hints(*doc)), drawn);
  }
}

TEST(InlayHints, NoHintWhereTheBraceDoesNotEndItsLineOrTheBlockOneLine) {
  const char* cases[] = {
      "class A {\n  void f() { if (x) { y(); } }\n",  // one-line blocks
      "class A {\n  void f() {\n  } \n",               // a space after the brace
      "class A {\n  void f() {\n  } // done\n",        // a comment after it
      "class A {\r\n  void f() {\r\n  }\r\n",          // a carriage return after it
      "class A {\n  void f() {\n  }}",                 // another brace after it
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    auto doc = test_document(c);
    auto hints = all_hints(*doc);
    // Only the label "// f()" is ruled out; any other hints in these partial sources are not
    // checked.
    for (const InlayHint& h : hints) EXPECT_NE(h.label, "// f()");
  }
}

TEST(InlayHints, DiamondTypeArguments) {
  const char* cases[] = {
      "class A {\n  void f() {\n    Map<String, Integer> m = new HashMap<\u00ABString,Integer\u00BB>();\n"
      "  }\u00AB// f()\u00BB\n}\u00AB// class A\u00BB\n",
      "class A { Map<String, List<Integer>> m = new HashMap<\u00ABString,List<Integer>\u00BB>(); }",
      "class A { Map<java.lang.String, Long> m = new TreeMap<\u00ABjava.lang.String,Long\u00BB>(), "
      "n = new TreeMap<\u00ABjava.lang.String,Long\u00BB>(); }",
      // Arguments already written, or no declared arguments to copy: nothing.
      "class A { Map<String, Integer> m = new HashMap<String, Integer>(); }",
      "class A { Map m = new HashMap<>(); }",
      "class A { void f() { var m = new HashMap<>(); } }",
  };
  for (const char* c : cases) {
    SCOPED_TRACE(c);
    auto doc = test_document(undraw(c));
    // These cases have no empty marks, so the drawing is compared with the case exactly as
    // written.
    EXPECT_EQ(draw(doc->text, all_hints(*doc)), c);
  }
}

TEST(InlayHints, DiamondHintHasNoPaddingNoLocationAndInsertsItsLabel) {
  auto doc = test_document("class A { Map<String, Integer> m = new HashMap<>(); }");
  auto hints = all_hints(*doc);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_FALSE(hints[0].pad_left);
  EXPECT_FALSE(hints[0].location);
  // The edit text equals the label with no leading space, since pad_left is false.
  EXPECT_EQ(hints[0].edit_text, "String,Integer");
}

// Every closing-brace pattern checks that its `}` ends the line; the diamond
// patterns check nothing.
TEST(InlayHints, QueryShape) {
  const support::Query& query = support::get_query(support::QueryId::InlayHints);
  // The index split below assumes 25 patterns, with the two diamond patterns last at indices 23
  // and 24.
  ASSERT_EQ(query.pattern_count(), 25u);
  uint32_t position = query.capture_id("position");
  EXPECT_EQ(position, 2u);
  for (uint32_t pattern = 0; pattern < query.pattern_count(); ++pattern) {
    SCOPED_TRACE(pattern);
    auto custom = query.custom_predicates(pattern);
    if (pattern >= 23) {
      EXPECT_TRUE(custom.empty());
      EXPECT_TRUE(query.properties(pattern).empty());
      continue;
    }
    ASSERT_EQ(custom.size(), 1u);
    // Patterns 0 to 22 each carry exactly one custom predicate, an Eol check whose first argument
    // is the position capture, id 2.
    EXPECT_EQ(custom[0].kind, static_cast<uint32_t>(support::CustomPredicateKind::Eol));
    EXPECT_EQ(custom[0].first, position);
  }
  EXPECT_EQ(support::get_query(support::QueryId::Hover).pattern_count(), 30u);
}

TEST(InlayHints, ShortenLabel) {
  std::string a59(59, 'a');
  struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"// if x > 0", "// if x > 0"},
      {"// if a &&\n        b", "// if a &&…"},
      {"// if a &&\r\n        b", "// if a &&…"},
      {"// foo(a,  b)", "// foo(a,…"},
      // The line break is cut first, so the spaces after it do not count.
      {"// if a\n  && b", "// if a…"},
      {std::string(60, 'x'), std::string(60, 'x')},
      {std::string(61, 'x'), std::string(59, 'x') + "…"},
      {a59 + "é", a59 + "…"},
      // Byte 59 is the second byte of é: the cut backs off to its start.
      {std::string(58, 'a') + "é" + "bbb", std::string(58, 'a') + "…"},
      {std::string(57, 'a') + "\U0001F600" + "b", std::string(57, 'a') + "…"},
  };
  // Traced case: 57 'a', a four-byte emoji and 'b' make 62 bytes, over 60. Byte 59 lies inside the
  // emoji, which occupies bytes 57 to 60, so the cut backs off to 57 and yields 57 'a' plus "…".
  // With a59 + "é" (61 bytes), é starts at byte 59, so the cut lands on 59.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    std::string got = shorten_label(c.in);
    EXPECT_EQ(got, c.out);
    EXPECT_TRUE(support::is_valid_utf8(got));
    // The bound is 59 kept bytes plus the three-byte ellipsis.
    EXPECT_LE(got.size(), 62u);
  }
}

TEST(InlayHints, LongAndMultiLineConditionsKeepTheWholeTextInTheEdit) {
  // The condition is 27 + 4 + 29 = 60 bytes, so "// if " followed by it is 66 bytes, over the
  // 60-byte limit.
  std::string long_condition = "someRatherLongConditionName && anotherQuiteLongConditionName";
  auto doc = test_document("void f() {\n  if (" + long_condition +
                           ") {\n  }\n  if (a &&\n      b) {\n  }\n}");
  auto hints = all_hints(*doc);
  // Hints come in match order: both if blocks first, then f.
  ASSERT_EQ(hints.size(), 3u);
  std::string full = "// if " + long_condition;
  // The label keeps the first 59 of the 66 bytes and adds the ellipsis.
  EXPECT_EQ(hints[0].label, full.substr(0, 59) + "…");
  // The edit keeps all 66 bytes, after the space that padding adds.
  EXPECT_EQ(hints[0].edit_text, " " + full);
  EXPECT_EQ(hints[1].label, "// if a &&…");
  // The multi-line condition keeps its line break and indentation in the edit, while the label
  // stops at the break.
  EXPECT_EQ(hints[1].edit_text, " // if a &&\n      b");
  EXPECT_EQ(hints[2].label, "// f()");
}

TEST(InlayHints, LazyModeLeavesEditsAndLocationsOut) {
  auto doc = test_document("class A {\n  void foo() {\n  }\n}\n");
  auto eager = all_hints(*doc, HintMode::Eager);
  // Both runs must find the same hints in the same order; only location and edit_text differ
  // between them.
  auto lazy = all_hints(*doc, HintMode::Lazy);
  ASSERT_EQ(eager.size(), 2u);
  ASSERT_EQ(lazy.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lazy[i].label, eager[i].label);
    EXPECT_EQ(lazy[i].anchor, eager[i].anchor);
    EXPECT_TRUE(eager[i].location);
    EXPECT_TRUE(eager[i].edit_text);
    EXPECT_FALSE(lazy[i].location);
    EXPECT_FALSE(lazy[i].edit_text);
  }
  // The method hint links to the name `foo`, the class hint to `A`.
  EXPECT_EQ(doc->text.substr(eager[0].location->start_byte, 3), "foo");
  EXPECT_EQ(doc->text.substr(eager[1].location->start_byte, 1), "A");
}

TEST(InlayHints, OnlyHintsTouchingTheSpan) {
  // The range named "span" runs from `void g` to just after g's `}`, and the point named "f" sits
  // just after f's `}`.
  testing::Annotated src(
      "class A {\n  void f() {\n  }‸f¦\n  ⟦span¦void g() {\n  }⟧\n  void h() {\n  }\n}\n");
  auto doc = test_document(src.code());
  auto span = src.range("span");
  // f's `}` ends before `void g`, and h's `}` lies after the span, so neither touches it.
  auto hints = inlay_hints(*doc, {span.start, span.end}, HintMode::Eager,
                           support::never_cancelled());
  ASSERT_TRUE(hints);
  std::vector<std::string> labels;
  for (const InlayHint& h : *hints) labels.push_back(h.label);
  // The class's `}` lies outside the span, so its hint is not computed.
  EXPECT_EQ(labels, std::vector<std::string>{"// g()"});

  // A span ending exactly at a hint's `}` still sees it.
  uint32_t f_end = src.point("f");
  // The span covers the two spaces and the `}` before f_end, ending exactly where that `}` ends.
  hints = inlay_hints(*doc, {f_end - 3, f_end}, HintMode::Eager, support::never_cancelled());
  ASSERT_TRUE(hints);
  ASSERT_EQ(hints->size(), 1u);
  EXPECT_EQ((*hints)[0].label, "// f()");
}

TEST(InlayHints, InvalidUtf8InACapturedTextFailsTheRequest) {
  // The 0xff byte sits inside the if condition that the if block's label captures, and a lone 0xff
  // is never valid UTF-8.
  auto doc = test_document("class A {\n  void f() {\n    if (x == \"\xff\") {\n    }\n  }\n}\n");
  auto hints = inlay_hints(*doc, {0, static_cast<uint32_t>(doc->text.size())}, HintMode::Eager,
                           support::never_cancelled());
  ASSERT_FALSE(hints);
  EXPECT_EQ(hints.error().message(), "invalid utf-8");
}

TEST(InlayHints, RequestModeFromResolveSupport) {
  // Lazy needs textEdits together with a location entry, written either "label.location" or
  // "location". Either one alone, an empty list or no list at all gives eager.
  struct {
    json properties;
    HintMode mode;
  } cases[] = {
      {json{"textEdits", "label.location"}, HintMode::Lazy},
      {json{"location", "tooltip", "textEdits"}, HintMode::Lazy},
      {json{"textEdits"}, HintMode::Eager},
      {json{"label.location", "tooltip"}, HintMode::Eager},
      {json::array(), HintMode::Eager},
      {json(nullptr), HintMode::Eager},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.properties.dump());
    json caps = {{"textDocument", {{"inlayHint", {{"resolveSupport", json::object()}}}}}};
    // A null entry leaves properties out, so resolveSupport stays an empty object.
    if (!c.properties.is_null())
      caps["textDocument"]["inlayHint"]["resolveSupport"]["properties"] = c.properties;
    EXPECT_EQ(request_mode(make_server_state(json{{"capabilities", caps}})), c.mode);
  }
  // A client that sends no capabilities at all also gets eager.
  EXPECT_EQ(request_mode(make_server_state(json::object())), HintMode::Eager);
}

// Drives the two handlers the way the dispatcher does.
struct InlayHintFixture {
  DocumentRef doc;
  ServerState state;
  // Never set, so no request in these tests is cancelled.
  support::CancelFlag cancel{false};

  // Documents default to version 7, which the expected data objects repeat.
  InlayHintFixture(std::string text, json capabilities, int32_t version = 7)
      : doc(test_document(std::move(text), version)),
        state(make_server_state(json{{"capabilities", std::move(capabilities)}})) {}

  support::Result<json> hints(json range) {
    json params = {{"textDocument", {{"uri", "file:///A.java"}}}, {"range", std::move(range)}};
    return handle_inlay_hint({doc, state, params, cancel, {}, nullptr, "file:///A.java"});
  }
  support::Result<json> resolve(const json& hint) {
    // The resolve params are the hint object itself, as a client sends it back.
    return handle_inlay_hint_resolve({doc, state, hint, cancel});
  }
};

json position(uint32_t line, uint32_t character) {
  return {{"line", line}, {"character", character}};
}
json range(uint32_t l0, uint32_t c0, uint32_t l1, uint32_t c1) {
  return {{"start", position(l0, c0)}, {"end", position(l1, c1)}};
}

TEST(InlayHintHandlers, EagerHintsAsTheWireCarriesThem) {
  InlayHintFixture f("class A {\n  void foo(int a) {\n    a++;\n  }\n}\n", json::object());
  // Range (0,0)-(5,0) covers the whole text, including the empty line after the last newline.
  auto got = f.hints(range(0, 0, 5, 0));
  ASSERT_TRUE(got) << got.error().message();
  json data = {{"uri", "file:///A.java"}, {"version", 7}};
  json method = {
      {"position", position(3, 3)},
      {"label",
       {{{"value", "// foo()"},
         {"location", {{"uri", "file:///A.java"}, {"range", range(1, 7, 1, 10)}}}}}},
      {"textEdits", {{{"range", range(3, 3, 3, 3)}, {"newText", " // foo()"}}}},
      {"paddingLeft", true},
      {"data", data}};
  ASSERT_EQ(got->size(), 2u);
  EXPECT_EQ((*got)[0], method);
  EXPECT_EQ((*got)[1]["label"][0]["value"], "// class A");
  EXPECT_EQ((*got)[1]["position"], position(4, 1));
}

TEST(InlayHintHandlers, PositionsFollowTheNegotiatedEncoding) {
  // é is one UTF-16 unit and two UTF-8 bytes, 𝑥 two units and four bytes.
  std::string code = "class A { Map<String, Integer> é𝑥 = new HashMap<>(); }";
  // The `<` ends at byte 52: 31 bytes before é, 2 for é, 4 for 𝑥 and 15 for " = new HashMap<".
  // Counting é and 𝑥 as 1 and 2 UTF-16 units gives 49, and as one code point each gives 48.
  for (auto [encoding, character] : {std::pair{"utf-8", 52u}, {"utf-16", 49u}, {"utf-32", 48u}}) {
    SCOPED_TRACE(encoding);
    // Each client in the loop lists a single position encoding.
    InlayHintFixture f(code, json{{"general", {{"positionEncodings", {encoding}}}}});
    auto got = f.hints(range(0, 0, 0, 200));
    ASSERT_TRUE(got) << got.error().message();
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ((*got)[0]["position"], position(0, character));
    EXPECT_EQ((*got)[0]["label"], json::array({{{"value", "String,Integer"}}}));
    // Diamond hints have pad_left false, so paddingLeft is absent, and their label has no
    // location.
    EXPECT_FALSE((*got)[0].contains("paddingLeft"));
    EXPECT_EQ((*got)[0]["textEdits"][0]["newText"], "String,Integer");
  }
}

TEST(InlayHintHandlers, LazyClientResolvesTheSameHintInFull) {
  // The client resolves both textEdits and location, so the first request runs lazy.
  json caps = {{"textDocument",
                {{"inlayHint", {{"resolveSupport", {{"properties", {"textEdits", "location"}}}}}}}}};
  InlayHintFixture f("class A {\n  void foo(int a) {\n  }\n}\n", caps);
  auto lazy = f.hints(range(0, 0, 4, 0));
  ASSERT_TRUE(lazy) << lazy.error().message();
  ASSERT_EQ(lazy->size(), 2u);
  const json& hint = (*lazy)[0];
  // The lazy hint carries neither an edit nor a label location until it is resolved.
  EXPECT_FALSE(hint.contains("textEdits"));
  EXPECT_FALSE(hint["label"][0].contains("location"));

  auto resolved = f.resolve(hint);
  ASSERT_TRUE(resolved) << resolved.error().message();
  // Resolve must answer at the same position and echo the same data, since the document is still
  // at version 7.
  EXPECT_EQ((*resolved)["position"], hint["position"]);
  EXPECT_EQ((*resolved)["label"][0]["value"], "// foo()");
  EXPECT_EQ((*resolved)["label"][0]["location"]["range"], range(1, 7, 1, 10));
  EXPECT_EQ((*resolved)["textEdits"][0]["newText"], " // foo()");
  EXPECT_EQ((*resolved)["data"], hint["data"]);
}

// Resolving the method's hint after an edit joined its `}` with the class's
// answered the class's hint, one character further on.
TEST(InlayHintHandlers, ResolveNeverAnswersAHintAtAnotherPosition) {
  InlayHintFixture f("class A {\n  void foo() {\n  }}\n", json::object());
  json data = {{"uri", "file:///A.java"}, {"version", 7}};
  auto method = f.resolve({{"position", position(2, 3)}, {"data", data}});
  ASSERT_FALSE(method);
  EXPECT_EQ(method.error().message(), "matching inlay hint");
  // At 4 the class's hint ends exactly at the position and is answered.
  auto cls = f.resolve({{"position", position(2, 4)}, {"data", data}});
  ASSERT_TRUE(cls) << cls.error().message();
  EXPECT_EQ((*cls)["label"][0]["value"], "// class A");
}

TEST(InlayHintHandlers, Failures) {
  InlayHintFixture f("class A {\n  void foo() {\n  }\n}\n// \u00E9\n", json::object());
  json data = {{"uri", "file:///A.java"}, {"version", 7}};
  // Every request runs while cases is built, in order, before the loop checks the results.
  // Position (1,5) lies in "  void foo() {", where no hint ends.
  struct {
    const char* what;
    support::Result<json> got;
    std::string error;
  } cases[] = {
      {"resolve where no hint is any more",
       f.resolve({{"position", position(1, 5)}, {"data", data}}), "matching inlay hint"},
      {"resolve past the last line", f.resolve({{"position", position(9, 0)}, {"data", data}}),
       "valid offset"},
      // Past a two-byte character the UTF-16 character overflows the byte column.
      {"resolve with an overflowing character",
       f.resolve({{"position", position(4, UINT32_MAX)}, {"data", data}}), "valid position"},
      {"resolve without data", f.resolve({{"position", position(2, 3)}}),
       "data should be preserved"},
      {"resolve without a position", f.resolve({{"data", data}}), "missing field `position`"},
      {"range past the last line", f.hints(range(0, 0, 9, 0)), "valid range"},
      {"reversed range", f.hints(range(3, 0, 0, 0)), "valid range"},
  };
  // Each case must fail with exactly its expected message, which ties these strings to the
  // handlers' error texts.
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.got);
    EXPECT_EQ(c.got.error().message(), c.error);
  }
}

}  // namespace
}  // namespace vorel::lsp
