#include "support/message_template.h"

#include <gtest/gtest.h>

namespace vorel::support {
namespace {

TEST(MessageTemplateTest, Fill) {
  struct Case {
    const char* templ;
    const char* text;
    const char* kind;
    const char* expected;
  } cases[] = {
      {"Syntax error", "x", "ERROR", "Syntax error"},
      {"Missing `{node.kind}`", "", ";", "Missing `;`"},
      {"Move `{node.text}` to separate `{node.text}.java` file", "Bar", "identifier",
       "Move `Bar` to separate `Bar.java` file"},
      {"{node.text}{node.kind}", "a", "b", "ab"},
      // Inserted text is not scanned again.
      {"<{node.text}>", "{node.kind}", "identifier", "<{node.kind}>"},
      {"<{node.kind}>", "t", "{node.text}", "<{node.text}>"},
      // Other braces and partial placeholders stay as written.
      {"{ {node} {node.tex {node.text", "t", "k", "{ {node} {node.tex {node.text"},
      {"{{node.text}}", "t", "k", "{t}"},
      {"", "t", "k", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templ);
    EXPECT_EQ(fill_template(c.templ, c.text, c.kind), c.expected);
  }
}

}  // namespace
}  // namespace vorel::support
