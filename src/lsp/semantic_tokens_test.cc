#include "lsp/semantic_tokens.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lsp/capabilities.h"
#include "lsp/services.h"
#include "support/request.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using nlohmann::json;

support::Result<TokenList> tokens_of(const Document& doc, PositionEncoding encoding,
                                     std::optional<support::ByteRange> span = std::nullopt) {
  auto locals = build_locals(doc.tree, doc.text, support::never_cancelled());
  if (!locals) return support::fail(std::move(locals.error()));
  return semantic_tokens(doc, doc.tree, *locals, encoding, span,
                         support::never_cancelled());
}

// Tokens drawn as `text:type+modifier...`, separated by spaces, decoded from
// the relative UTF-8 positions back into the text.
std::string describe(const Document& doc, const TokenList& tokens) {
  std::string out;
  uint32_t line = 0, start = 0;
  for (const SemanticToken& t : tokens) {
    line += t.delta_line;
    start = t.delta_line == 0 ? start + t.delta_start : t.delta_start;
    uint32_t offset = *line_start_offset(doc.lines, line) + start;
    if (!out.empty()) out += ' ';
    out += doc.text.substr(offset, t.length);
    out += ':';
    out += kTokenTypes[t.type];
    for (std::size_t bit = 0; bit < kTokenModifiers.size(); ++bit)
      if (t.modifiers & (1u << bit)) out += "+" + std::string(kTokenModifiers[bit]);
  }
  return out;
}

TEST(SemanticTokens, TypesAndModifiersFromTheQueryAndTheLocals) {
  struct Case {
    const char* code;
    const char* tokens;
  };
  const Case cases[] = {
      // `static` among a method's modifiers is one modifier token
      {"class A { public static void f(int x) { g(x); } }",
       "class:keyword A:type+definition public:modifier static:modifier "
       "void:type+defaultLibrary f:method+definition+static int:type+defaultLibrary "
       "x:parameter+definition g:method x:parameter"},
      // a parameter inside its method, the field of the same name outside
      {"class A { int x; void f(int x) { x = 1; } void g() { x++; this.x--; } }",
       "class:keyword A:type+definition int:type+defaultLibrary x:property+definition "
       "void:type+defaultLibrary f:method+definition int:type+defaultLibrary "
       "x:parameter+definition x:parameter+modification void:type+defaultLibrary "
       "g:method+definition x:property+modification this:variable+defaultLibrary+readonly "
       "x:property+modification"},
      // `var`, a generic type and `new`
      {"class A { void f() { var list = new ArrayList<String>(); } }",
       "class:keyword A:type+definition void:type+defaultLibrary f:method+definition "
       "var:type+defaultLibrary list:variable+definition new:operator ArrayList:type "
       "String:type"},
      // a constant by naming convention
      {"class A { static final int MAX_SIZE = 1; }",
       "class:keyword A:type+definition static:modifier final:modifier "
       "int:type+defaultLibrary MAX_SIZE:property+definition+readonly+static"},
      // a capitalised receiver is a type and its method static
      {"class A { void f() { String.valueOf(x); } }",
       "class:keyword A:type+definition void:type+defaultLibrary f:method+definition "
       "String:type valueOf:method+static x:property"},
      // a qualified annotation with arguments: the whole name is a decorator too
      {"@java.lang.SuppressWarnings(\"x\") class A {}",
       "@:decorator java:namespace java.lang.SuppressWarnings:decorator lang:namespace "
       "SuppressWarnings:type class:keyword A:type+definition"},
      // a qualified marker annotation: only its last name is a decorator
      {"@java.lang.Override class A {}",
       "@:decorator java:namespace lang:namespace Override:decorator class:keyword "
       "A:type+definition"},
      // type parameters in scope, locals and flow-scoped bindings
      {"class A<T> { T f(Object o) { if (o instanceof T t) return t; return null; } }",
       "class:keyword A:type+definition T:typeParameter+definition T:typeParameter "
       "f:method+definition Object:type o:parameter+definition if:keyword o:parameter "
       "instanceof:operator T:typeParameter t:variable+definition return:keyword "
       "t:variable return:keyword"},
      // `int x = x;`: the initialiser is the member
      {"class A { int x; void f() { int x = x; } }",
       "class:keyword A:type+definition int:type+defaultLibrary x:property+definition "
       "void:type+defaultLibrary f:method+definition int:type+defaultLibrary "
       "x:variable+definition x:property"},
      // labels, lambdas and method references
      {"class A { void f() { l: for (;;) break l; run(v -> v); run(A::new); } }",
       "class:keyword A:type+definition void:type+defaultLibrary f:method+definition "
       "l:label for:keyword break:keyword l:label run:method v:parameter+definition "
       "v:parameter run:method A:type new:method+defaultLibrary"},
      // record components are properties
      {"record R(int a) { int b() { return a; } }",
       "record:keyword R:type+definition int:type+defaultLibrary a:property+definition "
       "int:type+defaultLibrary b:method+definition return:keyword a:property"},
      // a static import names a member of a package's type
      {"import static java.util.Objects.requireNonNull;",
       "import:keyword static:keyword java:namespace util:namespace Objects:type "
       "requireNonNull:method+static"},
      // an empty document
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    DocumentRef doc = test_document(c.code);
    auto tokens = tokens_of(*doc, PositionEncoding::Utf8);
    ASSERT_TRUE(tokens) << tokens.error().joined();
    EXPECT_EQ(describe(*doc, *tokens), c.tokens);
  }
}

TEST(SemanticTokens, PositionsInEachEncoding) {
  // `ö` is 2 UTF-8 bytes and 1 UTF-16 unit; `😀` is 4 bytes, 2 units, 1 code point.
  DocumentRef doc = test_document("class A {\n  String s = \"😀ö\"; int y;\n}");
  struct Case {
    PositionEncoding encoding;
    uint32_t int_delta_start;  // from `s` over the string literal to `int`
  };
  const Case cases[] = {{PositionEncoding::Utf8, 14}, {PositionEncoding::Utf16, 11},
                        {PositionEncoding::Utf32, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(wire_name(c.encoding)));
    auto tokens = tokens_of(*doc, c.encoding);
    ASSERT_TRUE(tokens) << tokens.error().joined();
    ASSERT_EQ(tokens->size(), 6u);  // class A String s int y
    EXPECT_EQ((*tokens)[2], (SemanticToken{1, 2, 6, 9, 0}));  // String, next line
    EXPECT_EQ((*tokens)[3], (SemanticToken{0, 7, 1, 8, 2}));  // s: property+definition
    EXPECT_EQ((*tokens)[4], (SemanticToken{0, c.int_delta_start, 3, 9, 1}));
    EXPECT_EQ((*tokens)[5], (SemanticToken{0, 4, 1, 8, 2}));
  }
}

// A large file's tokens are built in two halves at once; joined, they are the
// tokens one builder gives (the range request's, over the whole file). On
// one long line the joint token's start is measured from the token before
// it on the same line; with a method per line, from the line's start.
TEST(SemanticTokens, TokensBuiltInHalvesJoinLikeOneBuild) {
  for (const char* line_end : {" ", "\n"}) {
    std::string text = "class A {";
    for (int i = 0; i < 2000; ++i) {
      std::string n = std::to_string(i);
      text += "  int f" + n + "(int a, String s) { int b = a + f" + n + "(b, s); s.x = \"ö\"; ";
      text += i % 3 == 0 ? "/* a comment */ " : "";
      text += "return b; }" + std::string(line_end);
    }
    text += "}\n";
    DocumentRef doc = test_document(text);
    ASSERT_GE(doc->text.size(), 2 * kBytesPerWalkPart);
    for (PositionEncoding encoding : {PositionEncoding::Utf8, PositionEncoding::Utf16}) {
      auto whole = tokens_of(*doc, encoding);
      auto one_build =
          tokens_of(*doc, encoding, support::ByteRange{0, static_cast<uint32_t>(text.size())});
      ASSERT_TRUE(whole && one_build);
      ASSERT_GT(whole->size(), 20000u);
      EXPECT_TRUE(*whole == *one_build);
    }
  }
}

TEST(SemanticTokens, MultiLineNodesAreNotTokens) {
  // The qualified annotation name spans two lines; it gets no token of its
  // own instead of a negative length that would fail the request.
  DocumentRef doc = test_document("@java.lang\n    .SuppressWarnings(\"x\") class A {}");
  auto tokens = tokens_of(*doc, PositionEncoding::Utf16);
  ASSERT_TRUE(tokens) << tokens.error().joined();
  EXPECT_EQ(describe(*doc, *tokens),
            "@:decorator java:namespace lang:namespace SuppressWarnings:type class:keyword "
            "A:type+definition");
}

// A connection with one open document, for the handlers.
struct Connection {
  ServerState state = make_server_state(json{{"capabilities", json::object()}});
  ConnectionServices services;

  support::Result<json> request(RawRequestHandler handler, const DocumentRef& doc, json params) {
    params["textDocument"] = {{"uri", "file:///A.java"}};
    return testing::as_json(handler(RequestContext{.document = doc,
                                                   .state = state,
                                                   .params = params,
                                                   .cancel = support::never_cancelled(),
                                                   .services = &services}));
  }
  json full(const DocumentRef& doc) {
    return support::expect(request(handle_semantic_tokens_full, doc, json::object()), "full");
  }
  json delta(const DocumentRef& doc, const json& previous_id) {
    return support::expect(
        request(handle_semantic_tokens_delta, doc, {{"previousResultId", previous_id}}), "delta");
  }
};

TEST(SemanticTokensHandlers, FullThenDelta) {
  Connection c;
  DocumentRef doc = test_document("class A { void f(int x) { g(x); h(x); } }");
  json first = c.full(doc);
  ASSERT_TRUE(first["resultId"].is_string());
  EXPECT_EQ(first["resultId"].get<std::string>().size(), 64u);
  EXPECT_EQ(first["data"].size() % 5, 0u);
  EXPECT_EQ(c.full(doc), first);  // unchanged: same id, same data

  // Unchanged document: no edits and the same id again.
  json same = c.delta(doc, first["resultId"]);
  EXPECT_EQ(same, (json{{"resultId", first["resultId"]}, {"edits", json::array()}}));

  // One token changes in the middle (the argument `x` of `g` becomes the
  // member `q`): one five-number edit.
  DocumentRef changed = test_document("class A { void f(int x) { g(q); h(x); } }", 2);
  json edit = c.delta(changed, first["resultId"]);
  ASSERT_EQ(edit["edits"].size(), 1u);
  const json& e = edit["edits"][0];
  EXPECT_EQ(e["deleteCount"], 5);
  EXPECT_EQ(e["data"].size(), 5u);
  // The edit turns the old array into the new one.
  std::vector<uint32_t> patched = first["data"].get<std::vector<uint32_t>>();
  uint32_t start = e["start"];
  EXPECT_EQ(start % 5, 0u);
  patched.erase(patched.begin() + start, patched.begin() + start + e["deleteCount"].get<uint32_t>());
  auto data = e["data"].get<std::vector<uint32_t>>();
  patched.insert(patched.begin() + start, data.begin(), data.end());
  EXPECT_EQ(json(patched), c.full(changed)["data"]);
  EXPECT_EQ(edit["resultId"], c.full(changed)["resultId"]);

  // The last token removed: an edit at the last token deleting it.
  DocumentRef shorter = test_document("class A { void f(int x) { g(x); h(); } }", 3);
  json removed = c.delta(shorter, first["resultId"]);
  std::size_t old_numbers = first["data"].size();
  EXPECT_EQ(removed["edits"], (json::array({{{"start", old_numbers - 5},
                                             {"deleteCount", 5},
                                             {"data", json::array()}}})));
}

TEST(SemanticTokensHandlers, UnknownOrEvictedIdGetsTheFullResult) {
  Connection c;
  DocumentRef doc = test_document("class A {}");
  json unknown = c.delta(doc, "no such id");
  EXPECT_EQ(unknown, c.full(doc));

  std::string old_id = c.full(doc)["resultId"];
  for (int i = 0; i < 16; ++i)
    c.full(test_document("class B" + std::to_string(i) + " { int f" + std::string(i, 'x') + "; }"));
  json evicted = c.delta(doc, old_id);
  ASSERT_TRUE(evicted.contains("data"));
  EXPECT_FALSE(evicted.contains("edits"));
  EXPECT_EQ(evicted["resultId"], old_id);  // the same content hashes the same
}

TEST(SemanticTokensHandlers, TwoDocumentsWithEqualTokensShareAnId) {
  Connection c;
  json a = c.full(test_document("class A { int x; }"));
  json b = c.full(test_document("class B { int y; }"));
  EXPECT_EQ(a["resultId"], b["resultId"]);
  EXPECT_EQ(c.delta(test_document("class A { int x; }"), b["resultId"])["edits"], json::array());
}

TEST(SemanticTokensHandlers, RangeOnlyTouchingNodesNothingRemembered) {
  Connection c;
  DocumentRef doc = test_document("class A {\n  int x;\n  int y;\n  int z;\n}");
  json params = {{"range", {{"start", {{"line", 2}, {"character", 0}}},
                            {"end", {{"line", 2}, {"character", 8}}}}}};
  auto got = c.request(handle_semantic_tokens_range, doc, params);
  ASSERT_TRUE(got) << got.error().joined();
  EXPECT_FALSE(got->contains("resultId"));
  // `int y` of line 2, the first relative to line 0, character 0; the class
  // and its body touch the range but are no tokens themselves.
  EXPECT_EQ((*got)["data"], (json{2, 2, 3, 9, 1, 0, 4, 1, 8, 2}));

  json beyond = {{"range", {{"start", {{"line", 9}, {"character", 0}}},
                            {"end", {{"line", 9}, {"character", 1}}}}}};
  json reversed = {{"range", {{"start", {{"line", 2}, {"character", 8}}},
                              {"end", {{"line", 1}, {"character", 0}}}}}};
  for (const json& bad_params : {beyond, reversed}) {
    auto bad = c.request(handle_semantic_tokens_range, doc, bad_params);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().joined(), "valid range");
  }
}

}  // namespace
}  // namespace vorel::lsp
