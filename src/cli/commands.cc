#include "cli/commands.h"

#include <cstring>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "support/result.h"
#include "version.h"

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

// Everything the subcommands' options write into while CLI11 parses.
struct Parsed {
  CheckCommand check;
  std::string format_name = "full";
  std::string stdin_filename;
  CLI::Option* stdin_option = nullptr;
  AnalyzeCommand analyze;
  ServerCommand server;
  int port = 0;
  CLI::Option* socket_option = nullptr;
  std::string help_topic;
};

void define_check(CLI::App& app, Parsed& p) {
  app.add_option("FILES", p.check.files, kFilesHelp)->type_name("");
  app.add_flag("--fix", p.check.fix, "Apply fixes automatically");
  std::vector<std::string> format_names;
  for (const auto& f : kFormats) format_names.push_back(f.name);
  app.add_option("--output-format", p.format_name, possible_values_help())
      ->type_name("<FMT>")
      ->check(CLI::IsMember(format_names))
      ->default_str("full");
  p.stdin_option = app.add_option("--stdin-filename", p.stdin_filename, "Name of file when passing via stdin")
                       ->type_name("<STDIN_FILENAME>");
}

void define_analyze(CLI::App& app, Parsed& p) {
  app.add_option("FILES", p.analyze.files, kFilesHelp)->type_name("");
}

void define_server(CLI::App& app, Parsed& p) {
  app.add_flag("--stdio", p.server.stdio, "Use standard I/O streams (default)");
  p.socket_option = app.add_option("--socket", p.port, "Listen on loopback TCP socket")
                        ->type_name("<PORT>")
                        ->check(CLI::Range(0, 65535));
}

// clap-style `help [COMMAND]`.
void define_help(CLI::App& app, Parsed& p) {
  app.add_option("COMMAND", p.help_topic, "The subcommand whose help to print")->type_name("");
}

Command check_command(Parsed& p) {
  for (const auto& f : kFormats)
    if (p.format_name == f.name) p.check.output_format = f.format;
  if (p.stdin_option->count() > 0) p.check.stdin_filename = p.stdin_filename;
  return p.check;
}
Command analyze_command(Parsed& p) { return p.analyze; }
Command server_command(Parsed& p) {
  if (p.socket_option->count() > 0) p.server.socket = static_cast<uint16_t>(p.port);
  return p.server;
}

// The subcommands in help order: options, and the command built once parsed
// (none for `help`, which prints instead).
struct Subcommand {
  const char* name;
  const char* description;
  void (*define)(CLI::App& app, Parsed& p);
  Command (*finish)(Parsed& p);
};
const Subcommand kSubcommands[] = {
    {"check", "Run checks on the given files or directories", define_check, check_command},
    {"analyze", "Analyze java code", define_analyze, analyze_command},
    {"server", "Run the language server", define_server, server_command},
    {"help", "Print this message or the help of the given subcommand(s)", define_help, nullptr},
};

bool is_subcommand(std::string_view name) {
  for (const Subcommand& sub : kSubcommands)
    if (name == sub.name) return true;
  return false;
}

// `vorel help [COMMAND]`: the exit status after printing.
int print_help(CLI::App& app, const std::string& topic_name) {
  CLI::App* topic = &app;
  if (!topic_name.empty()) {
    try {
      topic = app.get_subcommand(topic_name);
    } catch (const CLI::Error&) {
      std::cerr << "error: unrecognized subcommand '" << topic_name << "'\n";
      return 2;
    }
  }
  // Subcommand usage lines name the program too: "vorel check ...".
  // App::help() would describe the selected `help` subcommand itself.
  std::cout << (topic == &app ? app.get_formatter()->make_help(&app, "vorel", CLI::AppFormatMode::Normal)
                              : topic->help("vorel"));
  return 0;
}

}  // namespace

ParseOutcome parse_command_line(int argc, const char* const* argv) {
  bool long_help = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0) long_help = true;

  CLI::App app(kAbout, "vorel");
  app.formatter(std::make_shared<HelpFormatter>(long_help));
  app.set_version_flag("-V,--version", std::string("vorel ") + kVersion);
  app.require_subcommand(1);
  app.failure_message(usage_failure);

  Parsed parsed;
  std::vector<CLI::App*> apps;
  for (const Subcommand& sub : kSubcommands) {
    CLI::App* sub_app = app.add_subcommand(sub.name, sub.description);
    sub.define(*sub_app, parsed);
    sub_app->failure_message(usage_failure);
    apps.push_back(sub_app);
  }

  // CLI11 would report a misspelt subcommand as a missing one.
  if (argc > 1 && argv[1][0] != '-' && !is_subcommand(argv[1])) {
    std::cerr << usage_text(&app, "unrecognized subcommand '" + std::string(argv[1]) + "'") << std::flush;
    return 2;
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e, std::cout, std::cerr);
    return code == 0 ? 0 : 2;
  }

  for (std::size_t k = 0; k < apps.size(); ++k) {
    if (!apps[k]->parsed()) continue;
    if (kSubcommands[k].finish == nullptr) return print_help(app, parsed.help_topic);
    return kSubcommands[k].finish(parsed);
  }
  support::panic("a subcommand should be parsed");
}

}  // namespace vorel::cli
