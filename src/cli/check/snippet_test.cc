/*
 * Tests render by building messages over small Java-like sources, stripping styles with strip_ansi
 * and comparing the whole output text with the expected layout. The helper at turns a needle into
 * a byte-range annotation, message adds a fixed header ("error[r]: t", origin F.java), and plain
 * strips styles while checking for trailing blanks. A table of layout cases comes first, then
 * long-line cutting, indentation of multi-line title and footer text, and finally the raw colour
 * and hyperlink sequences.
 */
#include "cli/check/snippet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/check/terminal.h"

namespace vorel::cli {
namespace {

// One-letter aliases keep each table row of marks on a single line.
constexpr auto P = AnnotationKind::Primary;
constexpr auto C = AnnotationKind::Context;
constexpr auto V = AnnotationKind::Visible;

// Byte range of the `n`-th occurrence of `needle`.
Annotation at(std::string_view source, std::string_view needle, AnnotationKind kind,
              std::optional<std::string_view> label = std::nullopt, int n = 0) {
  std::size_t pos = source.find(needle);
  // Each search starts one byte past the previous hit, so overlapping occurrences count: needle
  // "xx" in "xxx" with n = 1 gives position 1.
  for (int i = 0; i < n; ++i) pos = source.find(needle, pos + 1);
  // EXPECT rather than ASSERT, so a missing needle is reported with its text and the test goes on.
  EXPECT_NE(pos, std::string_view::npos) << needle;
  return {pos, pos + needle.size(), kind, label};
}

Message message(std::string_view source, std::size_t first_line, std::vector<Annotation> annotations) {
  Message m;
  m.level_name = "error";
  m.id = "r";
  m.title = "t";
  // The origin is shown on every ` --> ` line of the expected outputs.
  m.snippet = {source, first_line, "F.java", std::move(annotations)};
  return m;
}

// The rendered text without styles; also checks that no line ends in blanks.
std::string plain(const Message& m) {
  std::string text = strip_ansi(render(m));
  // Only a blank directly before a line feed is caught; the gutter of empty source rows must
  // therefore end without padding.
  EXPECT_EQ(text.find(" \n"), std::string::npos) << text;
  return text;
}

TEST(SnippetTest, Layouts) {
  struct Case {
    const char* what;
    std::string source;
    std::size_t first_line;
    // Needle, annotation kind, label and which occurrence of the needle to mark.
    std::vector<std::tuple<std::string, AnnotationKind, std::optional<std::string_view>, int>> marks;
    std::string expected;
  };
  const Case cases[] = {
      {"nested multi-line ranges take one gutter column each",
       "f(a,\n  g(b,\n    c),\n  d);\n", 7,
       {{"f(a,\n  g(b,\n    c),\n  d)", P, "outer", 0}, {"g(b,\n    c)", C, "inner", 0}},
       R"(error[r]: t
  --> F.java:7:1
   |
 7 | /   f(a,
 8 | | /   g(b,
 9 | | |     c),
   | | |______- inner
10 | |     d);
   | |______^ outer
)"},
      {"the middle of a long range is folded, its rule runs through the fold",
       "x = [\n 1,\n 2,\n 3,\n 4,\n 5,\n 6,\n];\n", 1,
       {{"[\n 1,\n 2,\n 3,\n 4,\n 5,\n 6,\n]", P, std::nullopt, 0}},
       R"(error[r]: t
 --> F.java:1:5
  |
1 |   x = [
  |  _____^
2 | |  1,
3 | |  2,
4 | |  3,
... |
7 | |  6,
8 | | ];
  | |_^
)"},
      {"a position after the last line feed is shown on an empty line",
       "class A {\n", 4, {{"", P, "expected `}`", 0}},
       R"(error[r]: t
 --> F.java:5:1
  |
5 |
  | ^ expected `}`
)"},
      {"carriage returns are not shown and do not shift markers",
       "int a;\r\nint B;\r\n", 1, {{"B", P, std::nullopt, 0}, {"a", C, std::nullopt, 0}},
       R"(error[r]: t
 --> F.java:2:5
  |
1 | int a;
  |     -
2 | int B;
  |     ^
)"},
      {"a range ending after a line feed ends on that line",
       "import a.\n  b;\nclass A {}\n", 1, {{"import a.\n  b;\n", P, std::nullopt, 0}},
       R"(error[r]: t
 --> F.java:1:1
  |
1 | / import a.
2 | |   b;
  | |____^
)"},
      {"overlapping markers: the primary wins; the label reaching furthest stays inline",
       "int value = other;\n", 1,
       {{"value = other", C, "context", 0}, {"value", P, "primary", 0}},
       R"(error[r]: t
 --> F.java:1:5
  |
1 | int value = other;
  |     ^^^^^-------- context
  |     |
  |     primary
)"},
      {"visible lines need no label; a one-line gap is shown, not folded",
       "a\nb\nc\nd\ne\nf\n", 98,
       {{"a", V, std::nullopt, 0}, {"c", P, "here", 0}, {"f", V, std::nullopt, 0}},
       R"(error[r]: t
   --> F.java:100:1
    |
 98 | a
 99 | b
100 | c
    | ^ here
...
103 | f
)"},
      {"control characters are shown as pictures, never sent to the terminal",
       "s = \"\x1b[31m\x07\";\n", 1, {{"\"", P, std::nullopt, 0}},
       "error[r]: t\n"
       " --> F.java:1:5\n"
       "  |\n"
       "1 | s = \"\xE2\x90\x9B[31m\xE2\x90\x87\";\n"
       "  |     ^\n"},
  };
  for (const auto& c : cases) {
    // Names the failing case in the gtest output, since all cases share one EXPECT_EQ.
    SCOPED_TRACE(c.what);
    std::vector<Annotation> annotations;
    for (const auto& [needle, kind, label, n] : c.marks) {
      if (needle.empty()) {
        annotations.push_back({c.source.size(), c.source.size(), kind, label});
      } else {
        annotations.push_back(at(c.source, needle, kind, label, n));
      }
    }
    EXPECT_EQ(plain(message(c.source, c.first_line, annotations)), c.expected);
  }
}

TEST(SnippetTest, LongLinesAreCutAroundTheMarkers) {
  const std::string x(200, 'x');
  // Each U+4E2D is three bytes in UTF-8 and two cells wide, so byte offsets and display columns
  // differ.
  std::string wide;  // 150 characters of two cells each
  for (int i = 0; i < 150; ++i) wide += "\u4e2d";
  struct Case {
    const char* what;
    std::string source, needle;
    std::size_t length;  // of the marked range; 0: the needle's
    std::string expected;
  };
  const Case cases[] = {
      {"marker at the start: the tail is cut", "int Bad = \"" + x + "\";\n", "Bad", 0,
       "error[r]: t\n --> F.java:1:5\n  |\n1 | int Bad = \"" + std::string(122, 'x') +
           "...\n  |     ^^^\n"},
      {"marker at the end: the head is cut, a little context kept", "s = \"" + x + "\"; int Bad;\n",
       "Bad", 0,
       "error[r]: t\n --> F.java:1:213\n  |\n1 | ...xxxxxxxxx\"; int Bad;\n  |                    ^^^\n"},
      {"marker deep in a very long line: both ends are cut",
       "s = \"" + std::string(100000, 'x') + " Bad " + std::string(100000, 'y') + "\";\n", "Bad", 0,
       "error[r]: t\n --> F.java:1:100007\n  |\n1 | ..." + std::string(15, 'x') + " Bad " +
           std::string(110, 'y') + "...\n  |                    ^^^\n"},
      {"the cut falls inside a wide character: its shown half is blank",
       "s = \"" + wide + "\"; int Bad;\n", "Bad", 0,
       "error[r]: t\n --> F.java:1:163\n  |\n1 | ... \u4e2d\u4e2d\u4e2d\u4e2d\"; int Bad;\n"
       "  |                    ^^^\n"},
      {"a range wider than the window: its markers stop at the cut", "int Bad = \"" + x + x + "\";\n",
       "Bad", 250,
       "error[r]: t\n --> F.java:1:5\n  |\n1 | ...Bad = \"" + std::string(123, 'x') + "...\n  |    " +
           std::string(133, '^') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Annotation mark = at(c.source, c.needle, P);
    // A length of 250 reaches past the 140-column window, so the markers stop at the cut.
    if (c.length > 0) mark.end = mark.start + c.length;
    std::string text = plain(message(c.source, 1, {mark}));
    EXPECT_EQ(text, c.expected);
    // Every output line is at most 140 bytes. In the first case the source row is "1 | " (4) +
    // "int Bad = \"" (11) + 122 x + "..." (3) = 140.
    for (std::size_t start = 0, nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      EXPECT_LE(nl - start, 140u);
  }
}

TEST(SnippetTest, MultiLineTitleAndFooterAreIndented) {
  std::string source = "package a.\n  b;\n";
  Message m = message(source, 1, {at(source, "a.\n  b", P)});
  // Continuation lines are indented by the 10 columns of "error[r]: ", so the two leading spaces
  // of "  b;`" give 12 in all.
  m.title = "Wrapped: `package a.\n  b;`";
  // Footer continuations align after the 10 columns of "  = help: ".
  m.footers = {{Level::Help, "help", "first\nsecond"}, {Level::Help, "note", "x"}};
  EXPECT_EQ(plain(m), R"(error[r]: Wrapped: `package a.
            b;`
 --> F.java:1:9
  |
1 |   package a.
  |  _________^
2 | |   b;
  | |___^
  |
  = help: first
          second
  = note: x
)");
}

TEST(SnippetTest, StylesAndHyperlink) {
  std::string source = "int X;\n";
  Message m = message(source, 1, {at(source, "X", P, "name"), at(source, "int", C, "type")});
  // The colour follows Level::Warning (1;33) while the shown name stays "error", so colour and
  // text are chosen independently.
  m.level = Level::Warning;
  m.id_url = "https://example.org/rules#r";
  std::string styled = render(m);
  // Header in the level's colour, the identifier linked; markers coloured by role.
  EXPECT_EQ(styled.rfind("\x1b[1;33merror[\x1b]8;;https://example.org/rules#r\x1b\\r\x1b]8;;\x1b\\]", 0),
            0u) << styled;
  // The Context range over "int" yields three dashes in the secondary colour, 1;34.
  EXPECT_NE(styled.find("\x1b[1;34m---\x1b[0m"), std::string::npos) << styled;
  EXPECT_NE(styled.find("\x1b[1;33m^ name\x1b[0m"), std::string::npos) << styled;

  // Without hyperlinks no OSC sequence is emitted. strip_ansi removes OSC as well as CSI, so both
  // outputs must reduce to the same plain text.
  std::string unlinked = render(m, RenderOptions{.hyperlinks = false});
  EXPECT_EQ(unlinked.find("\x1b]"), std::string::npos);
  EXPECT_EQ(strip_ansi(unlinked), strip_ansi(styled));
}

}  // namespace
}  // namespace vorel::cli
