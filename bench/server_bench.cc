// Server latency as an editor sees it, on one 10,000-line Java file built
// from the corpus of corpus.h (set VOREL_CORPUS, e.g. to an unpacked JDK's
// java.base/java/util): the time from sending a one-character `didChange` to
// receiving its `publishDiagnostics`, and the time to resolve "Fix all".
// Both run against the real `vorel server` (the binary next to this one, or
// $VOREL_BINARY) over pipes, and each is reported next to a from-scratch
// parse of the same text measured in the same iteration (`ratio`).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "corpus.h"
#include "lsp/document.h"
#include "lsp/line_table.h"
#include "lsp/server_diagnostics.h"
#include "lsp/server_state.h"
#include "support/diagnostics.h"
#include "support/fix.h"
#include "support/organize_imports.h"
#include "support/syntax.h"

namespace vorel::bench {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kTargetLines = 10000;
constexpr std::string_view kUri = "file:///bench/Big.java";

std::size_t count_lines(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Whole corpus files concatenated: the first with its package and imports,
// the others from their first line after the last import (their types only,
// so the result stays one valid compilation unit), each taken only while the
// text stays within kTargetLines lines. Empty without a corpus.
std::string large_file() {
  std::string text;
  for (const CorpusFile& f : corpus()) {
    if (f.path.ends_with("module-info.java") || f.path.ends_with("package-info.java")) continue;
    std::size_t body = 0;
    if (!text.empty()) {
      for (std::size_t at = 0; at < f.text.size();) {
        std::size_t end = f.text.find('\n', at);
        if (end == std::string::npos) end = f.text.size();
        std::string_view line(f.text.data() + at, end - at);
        if (line.starts_with("import ") || line.starts_with("package ")) body = end + 1;
        at = end + 1;
      }
      if (body == 0 || body >= f.text.size()) continue;
    }
    std::string_view part = std::string_view(f.text).substr(body);
    if (count_lines(text) + count_lines(part) + 1 > kTargetLines) continue;
    if (!text.empty()) text += "\n";
    text += part;
  }
  if (const char* dump = std::getenv("VOREL_BENCH_DUMP")) {
    FILE* out = std::fopen(dump, "w");
    if (out != nullptr) {
      std::fwrite(text.data(), 1, text.size(), out);
      std::fclose(out);
    }
  }
  return text;
}

std::string server_binary() {
  if (const char* env = std::getenv("VOREL_BINARY")) return env;
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (self.parent_path() / "vorel").string();
}

// A `vorel server` child spoken to over pipes with Content-Length framing.
class ServerProcess {
 public:
  ServerProcess() {
    int to_child[2], from_child[2];
    if (pipe(to_child) != 0 || pipe(from_child) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_child[0], 0);
      dup2(from_child[1], 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(to_child[1]);
      close(from_child[0]);
      std::string binary = server_binary();
      execl(binary.c_str(), binary.c_str(), "server", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
  }
  ~ServerProcess() {
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ok() const { return pid_ > 0; }

  void send(const json& message) {
    std::string body = message.dump();
    std::string frame = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (std::size_t done = 0; done < frame.size();) {
      ssize_t n = write(in_, frame.data() + done, frame.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  std::optional<json> receive() {
    for (;;) {
      std::size_t header_end = buffer_.find("\r\n\r\n");
      if (header_end != std::string::npos) {
        std::size_t at = buffer_.find("Content-Length: ");
        std::size_t length = std::stoul(buffer_.substr(at + 16, header_end - at - 16));
        if (buffer_.size() >= header_end + 4 + length) {
          json message = json::parse(buffer_.substr(header_end + 4, length));
          buffer_.erase(0, header_end + 4 + length);
          return message;
        }
      }
      char chunk[65536];
      ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The next message that satisfies `accept`; others are dropped.
  template <class Accept>
  std::optional<json> receive_until(Accept accept) {
    while (auto m = receive())
      if (accept(*m)) return m;
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

bool is_publish(const json& m) {
  return m.value("method", "") == "textDocument/publishDiagnostics";
}

// `text` with fixable findings added. Mode 1: every long literal written
// with a lower-case suffix and three imports out of order after the package
// line, so that "Fix all" yields many separate edits. Mode 2: in addition the
// first of those imports wrapped after its first dot, so that its unwrap edit
// overlaps the organize edit and "Fix all" loops over a private copy instead.
std::string with_fixes(std::string text, int mode) {
  if (mode == 0) return text;
  for (std::size_t i = 1; i < text.size(); ++i)
    if (text[i] == 'L' && text[i - 1] >= '0' && text[i - 1] <= '9' &&
        (i + 1 == text.size() || !std::isalnum(static_cast<unsigned char>(text[i + 1]))))
      text[i] = 'l';
  std::size_t package = text.find("\npackage ");
  if (package == std::string::npos) return text;
  std::size_t after = text.find('\n', package + 1) + 1;
  text.insert(after, std::string(mode == 2 ? "import java.\n    util.function.Function;\n"
                                           : "import java.util.function.Function;\n") +
                         "import java.io.Serializable;\nimport java.io.IOException;\n");
  return text;
}

// Starts a push-mode server with `text` open; none when the server cannot run.
std::unique_ptr<ServerProcess> open_server(const std::string& text) {
  auto server = std::make_unique<ServerProcess>();
  if (!server->ok()) return nullptr;
  server->send({{"jsonrpc", "2.0"},
                {"id", 1},
                {"method", "initialize"},
                {"params",
                 {{"processId", nullptr},
                  {"rootUri", nullptr},
                  {"capabilities",
                   {{"general", {{"positionEncodings", {"utf-8"}}}},
                    {"textDocument",
                     {{"codeAction",
                       {{"dataSupport", true},
                        {"resolveSupport", {{"properties", {"edit"}}}}}}}}}}}}});
  if (!server->receive_until([](const json& m) { return m.contains("id"); })) return nullptr;
  server->send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  server->send({{"jsonrpc", "2.0"},
                {"method", "textDocument/didOpen"},
                {"params",
                 {{"textDocument",
                   {{"uri", kUri}, {"languageId", "java"}, {"version", 1}, {"text", text}}}}}});
  if (!server->receive_until(is_publish)) return nullptr;
  return server;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double parse_seconds(support::Parser& parser, const std::string& text) {
  auto start = Clock::now();
  parser.reset();
  auto tree = parser.parse(text);
  benchmark::DoNotOptimize(tree);
  return seconds_since(start);
}

// The wall time of one didChange (a character typed into the middle line, or
// removed again) until its publishDiagnostics arrives; the iteration time.
void BM_DidChangeToPublish(benchmark::State& state) {
  std::string text = large_file();
  if (text.empty()) return state.SkipWithError("no corpus: set VOREL_CORPUS");
  auto server = open_server(text);
  if (!server) return state.SkipWithError("vorel server did not start");
  support::Parser parser;
  std::size_t line = count_lines(text) / 2;
  int32_t version = 1;
  double change_total = 0, parse_total = 0;
  for (auto _ : state) {
    bool insert = version % 2 == 1;
    json range{{"start", {{"line", line}, {"character", 0}}},
               {"end", {{"line", line}, {"character", insert ? 0 : 1}}}};
    json change{{"jsonrpc", "2.0"},
                {"method", "textDocument/didChange"},
                {"params",
                 {{"textDocument", {{"uri", kUri}, {"version", ++version}}},
                  {"contentChanges", {{{"range", range}, {"text", insert ? " " : ""}}}}}}};
    auto start = Clock::now();
    server->send(change);
    if (!server->receive_until(is_publish)) return state.SkipWithError("no publishDiagnostics");
    double elapsed = seconds_since(start);
    state.SetIterationTime(elapsed);
    change_total += elapsed;
    parse_total += parse_seconds(parser, text);
  }
  state.counters["lines"] = static_cast<double>(count_lines(text));
  state.counters["parse_ms"] = parse_total * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = change_total / parse_total;
}
BENCHMARK(BM_DidChangeToPublish)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The wall time of resolving "Fix all" on the unchanged file.
void BM_ResolveFixAll(benchmark::State& state) {
  std::string text = with_fixes(large_file(), static_cast<int>(state.range(0)));
  if (text.empty()) return state.SkipWithError("no corpus: set VOREL_CORPUS");
  auto server = open_server(text);
  if (!server) return state.SkipWithError("vorel server did not start");
  support::Parser parser;
  int id = 100;
  double resolve_total = 0, parse_total = 0;
  std::size_t edits = 0;
  for (auto _ : state) {
    json request{{"jsonrpc", "2.0"},
                 {"id", ++id},
                 {"method", "codeAction/resolve"},
                 {"params",
                  {{"title", "Fix all"},
                   {"kind", "source.fixAll"},
                   {"data", {{"uri", kUri}, {"version", 1}}}}}};
    auto start = Clock::now();
    server->send(request);
    auto answer = server->receive_until(
        [id](const json& m) { return m.contains("id") && m["id"] == id && !m.contains("method"); });
    if (!answer || !answer->contains("result")) return state.SkipWithError("resolve failed");
    double elapsed = seconds_since(start);
    state.SetIterationTime(elapsed);
    resolve_total += elapsed;
    parse_total += parse_seconds(parser, text);
    const json& result = (*answer)["result"];
    edits = result.contains("edit") ? result["edit"]["changes"][std::string(kUri)].size() : 0;
    if (state.range(0) == 1 && edits < 2) return state.SkipWithError("expected separate edits");
    if (state.range(0) == 2 && edits != 1) return state.SkipWithError("expected one edit");
  }
  state.counters["edits"] = static_cast<double>(edits);
  state.counters["parse_ms"] = parse_total * 1e3 / static_cast<double>(state.iterations());
  state.counters["ratio"] = resolve_total / parse_total;
}
// Argument: 0 the file as it is, 1 with separate fixes, 2 with overlapping ones.
BENCHMARK(BM_ResolveFixAll)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2);

// Where a didChange's time goes, in process and on one thread: the text copy
// and edit, the line table, the tree edit plus incremental reparse, the rule
// engine, and mapping plus serialising the diagnostics. Each step's mean time
// is a counter, as a ratio to the from-scratch parse of the same run.
void BM_DidChangeSteps(benchmark::State& state) {
  std::string text = large_file();
  if (text.empty()) return state.SkipWithError("no corpus: set VOREL_CORPUS");
  support::Parser parser;
  auto doc = *lsp::parse_document(parser, text, 1);
  lsp::ServerState server_state = lsp::make_server_state(json{{"capabilities", json::object()}});
  std::size_t middle = text.size() / 2;
  while (text[middle] != '\n') ++middle;
  double copy = 0, lines = 0, reparse = 0, rules = 0, message = 0, parse = 0;
  auto lap = [](Clock::time_point& t) {
    double s = seconds_since(t);
    t = Clock::now();
    return s;
  };
  for (auto _ : state) {
    auto t = Clock::now();
    std::string next = doc->text;
    next.insert(middle + 1, " ");
    support::Tree tree = doc->tree.copy();
    copy += lap(t);
    auto table = lsp::LineTable::build(next);
    lines += lap(t);
    auto at = lsp::locate_offset(*table, static_cast<uint32_t>(middle + 1));
    TSInputEdit edit{static_cast<uint32_t>(middle + 1), static_cast<uint32_t>(middle + 1),
                     static_cast<uint32_t>(middle + 2), {at->line, at->column},
                     {at->line, at->column}, {at->line, at->column + 1}};
    ts_tree_edit(tree.get(), &edit);
    parser.reset();
    support::Tree reparsed(ts_parser_parse_string(parser.get(), tree.get(), next.data(),
                                                  static_cast<uint32_t>(next.size())));
    reparse += lap(t);
    auto findings = support::evaluate(reparsed, next, support::never_cancelled(), {});
    rules += lap(t);
    json list = json::array();
    for (const auto& f : *findings)
      list.push_back(*lsp::to_diagnostic(f, {}, lsp::PositionEncoding::Utf16, *table, kUri));
    std::string wire = json{{"uri", kUri}, {"diagnostics", list}}.dump();
    benchmark::DoNotOptimize(wire);
    message += lap(t);
    parse += parse_seconds(parser, text);
  }
  auto ratio = [&](double step) { return step / parse; };
  state.counters["parse_ms"] = parse * 1e3 / static_cast<double>(state.iterations());
  state.counters["copy"] = ratio(copy);
  state.counters["lines"] = ratio(lines);
  state.counters["reparse"] = ratio(reparse);
  state.counters["rules"] = ratio(rules);
  state.counters["message"] = ratio(message);
}
BENCHMARK(BM_DidChangeSteps)->Unit(benchmark::kMillisecond)->Iterations(20);

// Where a "Fix all" resolve's time goes, in process: the rule engine on the
// document's tree, then `fix_all` (computing the fixes, and with overlaps the
// passes over a private copy). Argument as for BM_ResolveFixAll.
void BM_FixAllSteps(benchmark::State& state) {
  std::string text = with_fixes(large_file(), static_cast<int>(state.range(0)));
  if (text.empty()) return state.SkipWithError("no corpus: set VOREL_CORPUS");
  support::Parser parser;
  support::Tree tree = *parser.parse(text);
  double rules = 0, fixes = 0, parse = 0, organize = 0;
  for (auto _ : state) {
    auto t = Clock::now();
    auto organized = support::organize_imports(tree, text);
    benchmark::DoNotOptimize(organized);
    organize += seconds_since(t);
    t = Clock::now();
    auto findings = support::evaluate(tree, text, support::never_cancelled(), {});
    rules += seconds_since(t);
    t = Clock::now();
    auto edits = support::fix_all(tree, text, *findings, {});
    benchmark::DoNotOptimize(edits);
    fixes += seconds_since(t);
    parse += parse_seconds(parser, text);
  }
  state.counters["parse_ms"] = parse * 1e3 / static_cast<double>(state.iterations());
  state.counters["rules"] = rules / parse;
  state.counters["fix_all"] = fixes / parse;
  state.counters["one_organize"] = organize / parse;
}
BENCHMARK(BM_FixAllSteps)->Unit(benchmark::kMillisecond)->Iterations(10)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
}  // namespace vorel::bench
