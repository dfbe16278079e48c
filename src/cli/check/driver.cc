#include "cli/check/driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "cli/check/counters.h"
#include "cli/check/gitattributes.h"
#include "cli/check/output.h"
#include "cli/check/report.h"
#include "cli/check/terminal.h"
#include "support/walk.h"
#include "support/channel.h"
#include "support/diagnostics.h"
#include "support/file_io.h"
#include "support/fix.h"
#include "support/syntax.h"
#include "support/text.h"

namespace vorel::cli {

namespace {

using support::Result;
using support::Visitor;
using support::WalkEntry;
using support::WalkState;
using support::write_all;

struct Settings {
  OutputFormat format;
  bool fix;
  std::optional<std::string> stdin_name;
  bool stderr_color = false;
};

// Whether a failed check is the input's fault rather than ours: it is then
// told as a plain file error, never as an "internal error".
std::optional<std::string> input_problem(const support::Error& error, std::string_view source) {
  if (error.message() == support::kNestedTooDeeply) return error.message();
  if (!support::is_valid_utf8(source)) return "not valid UTF-8";
  return std::nullopt;
}

// A file named on the command line: a regular file, or a pipe read as asked
// (`vorel check <(git show HEAD:A.java)`). A device or socket is never read:
// /dev/zero would never end.
Result<std::string> read_named(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode))
    return support::fail(std::string(support::kNotRegularFile));
  return support::read_file(path);
}

// Per-thread state of the walk: its own parser and counters. The counters
// travel to the main thread once, when the walk drops the worker.
class CheckWorker : public Visitor {
 public:
  CheckWorker(const Settings& settings, support::Sender<std::string> messages,
              support::Sender<CheckCounters> counters)
      : settings_(settings), messages_(std::move(messages)), counter_sender_(std::move(counters)) {}

  ~CheckWorker() override { (void)counter_sender_.send(counters_); }

  WalkState error(const support::Error& error) override {
    support::write_error_line("file error: " + support::printable(error.joined()));
    bump(counters_.errors);
    return WalkState::Skip;
  }

  WalkState visit(const WalkEntry& entry) override {
    if (entry.is_dir) return WalkState::Continue;
    // Paths come from the file system, so they may hold terminal escapes.
    std::string display = entry.is_stdin ? "<stdin>" : support::printable(entry.path);
    std::optional<std::string_view> rule_path;
    if (entry.is_stdin) {
      if (settings_.stdin_name) rule_path = *settings_.stdin_name;
    } else {
      rule_path = entry.path;
    }
    auto result = check_one(entry, display, rule_path);
    if (result) return WalkState::Continue;
    if (channel_closed_) return WalkState::Quit;
    support::write_error_line("internal error: " + display + " " +
                              support::printable(result.error().joined()));
    bump(counters_.errors);
    return WalkState::Continue;
  }

 private:
  Result<> check_one(const WalkEntry& entry, const std::string& display,
                     std::optional<std::string_view> rule_path) {
    auto text = entry.is_stdin ? support::read_fd(0) : read_named(entry.path);
    if (!text) {
      if (text.error().message() != support::kNotRegularFile) return support::fail(text.error());
      support::write_error_line("file error: " + display + ": " + text.error().message());
      bump(counters_.errors);
      return {};
    }
    support::EvaluateOptions options{settings_.format == OutputFormat::Full, rule_path};
    std::vector<support::Finding> findings;
    std::string source = std::move(*text);
    // `check --fix -` is a filter: standard output carries exactly the
    // resulting text, fixed or not, so the findings go to standard error.
    const bool filter = settings_.fix && entry.is_stdin;
    auto file_error = [&](std::string_view what) -> Result<> {
      support::write_error_line("file error: " + display + ": " + std::string(what));
      bump(counters_.errors);
      if (filter) return write_all(1, source);
      return {};
    };
    if (!settings_.fix) {
      auto checked = support::check_text(parser_, source, options);
      if (!checked) {
        if (auto problem = input_problem(checked.error(), source)) return file_error(*problem);
        return support::fail(checked.error());
      }
      findings = std::move(checked->findings);
    } else {
      auto fixed = support::fix_loop(parser_, source, options);
      if (!fixed) {
        if (auto problem = input_problem(fixed.error(), source)) return file_error(*problem);
        // An editor pipes its buffer through us: never hand it back empty.
        if (filter) (void)write_all(1, source);
        return support::fail(fixed.error());
      }
      findings = std::move(fixed->findings);
      if (filter) {
        if (auto written = write_all(1, fixed->text); !written) return written;
        if (fixed->applied > 0) bump(counters_.fixed, fixed->applied);
        source = std::move(fixed->text);
      } else if (fixed->applied > 0) {
        auto written = support::replace_file(entry.path, fixed->text);
        if (written) {
          bump(counters_.fixed, fixed->applied);
          source = std::move(fixed->text);
        } else {
          // The file keeps its old text, so report what that text holds.
          support::write_error_line("file error: " + display + ": cannot write the fixed file: " +
                                    support::printable(written.error().joined()));
          bump(counters_.errors);
          auto checked = support::check_text(parser_, source, options);
          if (!checked) return support::fail(checked.error());
          findings = std::move(checked->findings);
        }
      } else {
        source = std::move(fixed->text);
      }
    }
    SendText send = [this](std::string text) -> Result<> {
      auto sent = messages_.send(std::move(text));
      if (!sent) channel_closed_ = true;
      return sent;
    };
    if (filter) {
      send = [this](std::string text) -> Result<> {
        if (!settings_.stderr_color) text = strip_ansi(text);
        return write_all(2, text);
      };
    }
    return report_file(counters_, display, source, findings, settings_.format, send);
  }

  const Settings& settings_;
  support::Sender<std::string> messages_;
  support::Sender<CheckCounters> counter_sender_;
  support::Parser parser_;
  CheckCounters counters_;
  bool channel_closed_ = false;
};

}  // namespace

support::Result<> run_check(const CheckCommand& command) {
  auto start = std::chrono::steady_clock::now();

  std::vector<std::string> paths = command.files;
  if (paths.empty()) paths.push_back(".");

  auto overrides = generated_file_exclusions(paths.front());
  if (!overrides) return support::fail(overrides.error());

  support::WalkOptions walk;
  walk.roots = paths;
  walk.types = {"*.java"};
  walk.overrides = std::move(*overrides);

  Settings settings{command.output_format, command.fix, command.stdin_filename,
                    stream_supports_color(2)};
  // Plain variables rather than structured bindings: the factory lambda
  // captures the senders.
  auto messages = support::make_channel<std::string>();
  auto counters = support::make_channel<CheckCounters>();
  support::Sender<std::string>& message_tx = messages.first;
  support::Sender<CheckCounters>& counter_tx = counters.first;
  support::Receiver<CheckCounters>& counter_rx = counters.second;

  OutputThread::Filter filter;
  if (!stream_supports_color(1)) filter = [](std::string_view s) { return strip_ansi(s); };
  OutputThread output(std::move(messages.second), std::move(filter));

  auto walked = support::walk_parallel(walk, [&]() -> std::unique_ptr<Visitor> {
    return std::make_unique<CheckWorker>(settings, message_tx, counter_tx);
  });
  message_tx.release();
  auto written = output.join();
  counter_tx.release();
  if (!walked) return support::fail(walked.error());
  if (!written) return support::fail(written.error());

  CheckCounters total;
  while (auto c = counter_rx.recv()) total += *c;
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  Summary summary = summary_line(total, elapsed);
  if (!summary.success) return support::fail(std::move(summary.text));
  support::write_error_line(summary.text);
  return {};
}

}  // namespace vorel::cli
