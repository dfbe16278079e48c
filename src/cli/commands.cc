#include "cli/commands.h"

#include <cstring>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

namespace vorel::cli {

namespace {

constexpr const char* kAbout = "Fast Java language server";
constexpr const char* kFilesHelp =
    "List of files or directories to check\n\nUse `-` for standard input. [default: CWD]";

struct FormatValue {
  const char* name;
  const char* help;
  OutputFormat format;
};
const FormatValue kFormats[] = {
    {"full", "Cargo-style format", OutputFormat::Full},
    {"concise", "Grep-style format", OutputFormat::Concise},
};

// Option descriptions hold the long help; `-h` shows only their first
// paragraph, `--help` all of it.
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(bool long_help) : long_help_(long_help) { column_width(34); }
  std::string make_option_desc(const CLI::Option* opt) const override {
    std::string desc = opt->get_description();
    if (long_help_) return desc;
    return desc.substr(0, desc.find("\n\n"));
  }

 private:
  bool long_help_;
};

std::string possible_values_help() {
  std::string out = "Diagnostic error format\n\nPossible values:";
  for (const auto& f : kFormats) out += std::string("\n  - ") + f.name + ": " + f.help;
  return out;
}

std::string usage_text(const CLI::App* app, const std::string& message) {
  std::string name = app->get_name();
  for (const CLI::App* p = app->get_parent(); p != nullptr; p = p->get_parent())
    name = p->get_name() + " " + name;
  return "error: " + message + "\n\nUsage: " + name +
         (app->get_parent() ? " [OPTIONS]" : " [OPTIONS] <COMMAND>") +
         "\n\nFor more information, try '--help'.\n";
}

std::string usage_failure(const CLI::App* app, const CLI::Error& e) {
  return usage_text(app, e.what());
}

}  // namespace

ParseOutcome parse_command_line(int argc, const char* const* argv) {
  bool long_help = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) long_help = true;

  CLI::App app(kAbout, "vorel");
  app.formatter(std::make_shared<HelpFormatter>(long_help));
  app.set_version_flag("-V,--version", std::string("vorel ") + VOREL_VERSION);
  app.require_subcommand(1);
  app.failure_message(usage_failure);

  CheckCommand check;
  std::string format_name = "full";
  CLI::App* check_app = app.add_subcommand("check", "Run checks on the given files or directories");
  check_app->add_option("FILES", check.files, kFilesHelp)->type_name("");
  check_app->add_flag("--fix", check.fix, "Apply fixes automatically");
  std::vector<std::string> format_names;
  for (const auto& f : kFormats) format_names.push_back(f.name);
  check_app->add_option("--output-format", format_name, possible_values_help())
      ->type_name("<FMT>")
      ->check(CLI::IsMember(format_names))
      ->default_str("full");
  std::string stdin_filename;
  CLI::Option* stdin_opt =
      check_app->add_option("--stdin-filename", stdin_filename, "Name of file when passing via stdin")
          ->type_name("<STDIN_FILENAME>");

  AnalyzeCommand analyze;
  CLI::App* analyze_app = app.add_subcommand("analyze", "Analyze java code");
  analyze_app->add_option("FILES", analyze.files, kFilesHelp)->type_name("");

  ServerCommand server;
  int port = 0;
  CLI::App* server_app = app.add_subcommand("server", "Run the language server");
  server_app->add_flag("--stdio", server.stdio, "Use standard I/O streams (default)");
  CLI::Option* socket_opt =
      server_app->add_option("--socket", port, "Listen on loopback TCP socket")
          ->type_name("<PORT>")
          ->check(CLI::Range(0, 65535));

  // clap-style `help [COMMAND]`.
  std::string help_topic;
  CLI::App* help_app =
      app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
  help_app->add_option("COMMAND", help_topic, "The subcommand whose help to print")->type_name("");

  for (CLI::App* sub : {check_app, analyze_app, server_app, help_app}) sub->failure_message(usage_failure);

  // CLI11 would report a misspelt subcommand as a missing one.
  if (argc > 1 && argv[1][0] != '-') {
    std::string_view first = argv[1];
    bool known = false;
    for (const CLI::App* sub : {check_app, analyze_app, server_app, help_app})
      known = known || sub->get_name() == first;
    if (!known) {
      std::cerr << usage_text(&app, "unrecognized subcommand '" + std::string(first) + "'")
                << std::flush;
      return 2;
    }
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e, std::cout, std::cerr);
    return code == 0 ? 0 : 2;
  }

  if (help_app->parsed()) {
    CLI::App* topic = &app;
    if (!help_topic.empty()) {
      try {
        topic = app.get_subcommand(help_topic);
      } catch (const CLI::Error&) {
        std::cerr << "error: unrecognized subcommand '" << help_topic << "'\n";
        return 2;
      }
    }
    // Subcommand usage lines name the program too: "vorel check ...".
    // App::help() would describe the selected `help` subcommand itself.
    std::cout << (topic == &app ? app.get_formatter()->make_help(&app, "vorel",
                                                                  CLI::AppFormatMode::Normal)
                                : topic->help("vorel"));
    return 0;
  }
  if (check_app->parsed()) {
    for (const auto& f : kFormats)
      if (format_name == f.name) check.output_format = f.format;
    if (stdin_opt->count() > 0) check.stdin_filename = stdin_filename;
    return Command(check);
  }
  if (analyze_app->parsed()) return Command(analyze);
  if (socket_opt->count() > 0) server.socket = static_cast<uint16_t>(port);
  return Command(server);
}

}  // namespace vorel::cli
