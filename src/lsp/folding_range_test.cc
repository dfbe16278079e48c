#include "lsp/folding_range.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/annotated.h"
#include "support/request.h"
#include "support/test_document.h"

namespace vorel::lsp {
namespace {

using testing::test_document;
using nlohmann::json;
using testing::Annotated;
using testing::MarkedSpan;

json request(const DocumentRef& doc, PositionEncoding encoding) {
  auto got = testing::call_handler(handle_folding_range, doc, encoding, json::object());
  EXPECT_TRUE(got.has_value()) << got.error().joined();
  return got ? *got : json::array();
}

// Folds drawn back into the code as ⟦kind¦...⟧, from UTF-8 positions.
std::string drawn(const Annotated& src) {
  auto doc = test_document(src.code());
  std::vector<MarkedSpan> spans;
  for (const json& f : request(doc, PositionEncoding::Utf8)) {
    auto start = line_start_offset(doc->lines, f["startLine"]);
    auto end = line_start_offset(doc->lines, f["endLine"]);
    if (!start || !end) return "fold outside the text: " + f.dump();
    spans.push_back({*start + f["startCharacter"].get<uint32_t>(),
                     *end + f["endCharacter"].get<uint32_t>(), f["kind"]});
  }
  return testing::render(src.code(), spans);
}

TEST(FoldingRange, FoldsAsMarked) {
  // A fold that keeps its first line visible starts at the next line's start.
  const char* const cases[] = {
      // License header: a block comment and the `//` lines after it.
      "/*\n⟦comment¦ * Copyright\n * License\n */\n// one\n// two⟧\npackage a;\n",
      // Imports fold by adjacent runs; a comment ends a run.
      "package a;\n⟦imports¦import a.A;\nimport a.B;\nimport static a.C.d;⟧\n// x\n"
      "⟦imports¦import a.E;⟧\nclass X {}\n",
      // Documentation comments: only with a line break right after `/**`.
      "class X {\n  /** One line. */\n  int a;\n  /**\n⟦comment¦   * Folded.\n   */⟧\n  int b;\n"
      "  /** Summary\n   * not folded */\n  int c;\n  /**   \n⟦comment¦   x */⟧\n  int d;\n}\n",
      // `///` runs fold; a run holding `///x` or `////` does not.
      "class X {\n  ⟦comment¦/// Summary\n  ///\n  /// more⟧\n  int a;\n  /// a\n  ///x\n  int b;\n"
      "  //// c\n  int c;\n}\n",
      // Multi-line bodies of methods, constructors, compact constructors and
      // static initializers; one-line bodies and other blocks stay open.
      "class X {\n  X() ⟦region¦{\n  }⟧\n  void f() { }\n  void g() ⟦region¦{\n    for (;;) {\n"
      "    }\n    Runnable r = () -> {\n    };\n  }⟧\n  static ⟦region¦{\n  }⟧\n  {\n  }\n"
      "  record R(int x) { R ⟦region¦{\n  }⟧ }\n  class In {\n  }\n}\n",
      "class Empty {}\n",
  };
  for (const char* marked : cases) {
    SCOPED_TRACE(marked);
    Annotated src(marked);
    EXPECT_EQ(drawn(src), marked);
  }
}

TEST(FoldingRange, PositionsInEveryEncoding) {
  // Non-ASCII text moves the end characters differently per encoding.
  Annotated src("/*\n⟦ * Ünïcode 😀 */⟧\nclass X {\n  void f() ⟦{ String s = \"😀\";\n  }⟧\n}\n");
  auto doc = test_document(src.code());
  for (PositionEncoding encoding :
       {PositionEncoding::Utf8, PositionEncoding::Utf16, PositionEncoding::Utf32}) {
    SCOPED_TRACE(std::string(wire_name(encoding)));
    auto want = src.lsp_ranges(encoding);
    json expected = json::array();
    const char* kinds[] = {"comment", "region"};
    for (size_t i = 0; i < want.size(); ++i)
      expected.push_back({{"startLine", want[i].start.line},
                          {"startCharacter", want[i].start.character},
                          {"endLine", want[i].end.line},
                          {"endCharacter", want[i].end.character},
                          {"kind", kinds[i]}});
    EXPECT_EQ(request(doc, encoding), expected);
  }
}

TEST(FoldingRange, OneLineHeaderIsSentAsComputed) {
  // The fold starts on the line after its only line: start line 1, end line 0.
  auto doc = test_document("// header\nclass A {}\n");
  json expected = json::array({{{"startLine", 1},
                                {"startCharacter", 0},
                                {"endLine", 0},
                                {"endCharacter", 9},
                                {"kind", "comment"}}});
  EXPECT_EQ(request(doc, PositionEncoding::Utf16), expected);
}

}  // namespace
}  // namespace vorel::lsp
