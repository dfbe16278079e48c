#include "cli/check/terminal.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorel::cli {
namespace {

TEST(StripAnsiTest, RemovesCsiAndOscSequences) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"plain text\n", "plain text\n"},
      {"\x1b[1;31merror\x1b[0m: x", "error: x"},
      {"\x1b[0m\x1b[38;5;9mred\x1b[m", "red"},
      {"\x1b]8;;https://e.x/#r\x1b\\rule\x1b]8;;\x1b\\", "rule"},  // ST-terminated hyperlink
      {"a\x1b]0;title\x07" "b", "ab"},                             // BEL-terminated
      {"\xC3\xA9\x1b[1m\xE6\x97\xA5\x1b[0m", "\xC3\xA9\xE6\x97\xA5"},  // UTF-8 untouched
      {"cut \x1b[1;3", "cut "},          // unfinished CSI
      {"cut \x1b]8;;http://", "cut "},   // unfinished OSC
      {"end\x1b", "end"},
      {"keep \x1b" "c", "keep \x1b" "c"},  // not CSI or OSC: left alone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(strip_ansi(c.in), c.out);
  }
}

TEST(SupportsColorTest, EnvironmentConventions) {
  using Env = std::map<std::string, std::string>;
  struct Case {
    const char* what;
    Env env;
    bool terminal;
    bool color;
  };
  const Case cases[] = {
      {"terminal", {{"TERM", "xterm-256color"}}, true, true},
      {"pipe", {{"TERM", "xterm"}}, false, false},
      {"NO_COLOR wins over everything", {{"TERM", "xterm"}, {"NO_COLOR", "1"}, {"CLICOLOR_FORCE", "1"}}, true, false},
      {"empty NO_COLOR is ignored", {{"TERM", "xterm"}, {"NO_COLOR", ""}}, true, true},
      {"CLICOLOR_FORCE on a pipe", {{"CLICOLOR_FORCE", "1"}}, false, true},
      {"CLICOLOR_FORCE=0 forces nothing", {{"CLICOLOR_FORCE", "0"}}, false, false},
      {"CLICOLOR=0", {{"TERM", "xterm"}, {"CLICOLOR", "0"}}, true, false},
      {"dumb terminal", {{"TERM", "dumb"}}, true, false},
      {"no TERM", {}, true, false},
      {"no TERM but CLICOLOR asks", {{"CLICOLOR", "1"}}, true, true},
      {"CLICOLOR does not reach a pipe", {{"TERM", "xterm"}, {"CLICOLOR", "1"}}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto lookup = [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(supports_color(lookup, c.terminal), c.color);
  }
}

}  // namespace
}  // namespace vorel::cli
