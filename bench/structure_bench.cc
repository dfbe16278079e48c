// Structure requests (document symbols, folding ranges, selection ranges,
// document highlight) measured as a client sees them: a round trip to a
// running `vorel server` over its standard I/O, beside a from-scratch parse
// of the same file in this process and the round trip of a request the
// server rejects at once (the floor of any request). Inputs: a generated
// 10,000-line file, and $VOREL_BENCH_LARGEST (default: the JDK's largest
// source file unpacked to /tmp/structure-bench/IBM964.java) when it exists.
// The server binary is $VOREL_BINARY, else the one built beside this tree.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/document_symbols.h"
#include "lsp/folding_range.h"
#include "support/queries.h"
#include "support/syntax.h"

namespace vorel::bench {
namespace {

using nlohmann::json;

// About 10,000 lines of ordinary code: documented fields and methods with
// loops, try/catch, switches, anonymous and nested classes.
std::string generated_file() {
  std::string out =
      "/*\n * Copyright (c) generated.\n * Licensed for benchmarks.\n */\npackage bench.gen;\n\n"
      "import java.util.ArrayList;\nimport java.util.List;\nimport java.util.Map;\n\n"
      "public class Generated {\n";
  int lines = 11;
  for (int i = 0; lines < 9990; ++i) {
    std::string n = std::to_string(i);
    out += "  /**\n   * Computes value " + n + ".\n   *\n   * @param input the input\n   */\n"
           "  private static final int LIMIT_" + n + " = " + n + ";\n"
           "  public int compute" + n + "(int input, String[] names, List<String> out) {\n"
           "    int total = input + LIMIT_" + n + ";\n"
           "    for (String name : names) {\n"
           "      if (name.isEmpty()) {\n        continue;\n      } else {\n"
           "        out.add(name + total);\n      }\n    }\n"
           "    try {\n      total += Integer.parseInt(names[0]);\n"
           "    } catch (NumberFormatException e) {\n      total = -1;\n"
           "    } finally {\n      out.add(\"done\");\n    }\n"
           "    switch (input) {\n      case 1 -> total++;\n      case 2 -> total--;\n"
           "      default -> total *= 2;\n    }\n"
           "    Runnable r = new Runnable() {\n      public void run() {\n"
           "        System.out.println(\"" + n + "\");\n      }\n    };\n"
           "    r.run();\n    return total;\n  }\n\n";
    lines += 37;
    if (i % 10 == 9) {
      out += "  static class Nested" + n + " {\n    int a, b;\n    Nested" + n +
             "(int a) {\n      this.a = a;\n    }\n  }\n\n";
      lines += 7;
    }
  }
  out += "}\n";
  return out;
}

std::optional<std::string> read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string largest_path() {
  const char* env = std::getenv("VOREL_BENCH_LARGEST");
  return env != nullptr ? env : "/tmp/structure-bench/IBM964.java";
}

std::string binary_path() {
  const char* env = std::getenv("VOREL_BINARY");
  return env != nullptr ? env : VOREL_BINARY;
}

// A minimal LSP client over the server's standard I/O.
class Client {
 public:
  Client() {
    int to_server[2], from_server[2];
    if (pipe(to_server) != 0 || pipe(from_server) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(to_server[0], 0);
      dup2(from_server[1], 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(to_server[1]);
      close(from_server[0]);
      std::string bin = binary_path();
      execl(bin.c_str(), bin.c_str(), "server", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(to_server[0]);
    close(from_server[1]);
    out_ = fdopen(to_server[1], "w");
    in_ = fdopen(from_server[0], "r");
  }
  ~Client() {
    request("shutdown", nullptr);
    notify("exit", nullptr);
    fclose(out_);
    fclose(in_);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  void notify(const std::string& method, json params) {
    send({{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
  }

  // The response to a new request; notifications in between are dropped.
  json request(const std::string& method, json params) {
    int id = ++next_id_;
    send({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    for (;;) {
      json message = receive();
      if (message.is_null()) std::abort();
      if (message.contains("id") && message["id"] == id && !message.contains("method"))
        return message;
    }
  }

 private:
  void send(const json& message) {
    std::string body = message.dump();
    std::fprintf(out_, "Content-Length: %zu\r\n\r\n", body.size());
    std::fwrite(body.data(), 1, body.size(), out_);
    std::fflush(out_);
  }

  json receive() {
    size_t length = 0;
    char line[256];
    while (std::fgets(line, sizeof line, in_) != nullptr) {
      if (std::string_view(line) == "\r\n") break;
      std::sscanf(line, "Content-Length: %zu", &length);
    }
    std::string body(length, '\0');
    if (std::fread(body.data(), 1, length, in_) != length) return nullptr;
    return json::parse(body);
  }

  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  int next_id_ = 0;
};

const char* kUri = "file:///bench/Bench.java";

// Opens `text` in a fresh server with hierarchical symbols.
std::unique_ptr<Client> open_server(const std::string& text) {
  auto client = std::make_unique<Client>();
  client->request("initialize",
                  {{"processId", nullptr},
                   {"rootUri", nullptr},
                   {"capabilities",
                    {{"textDocument",
                      {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}},
                       {"diagnostic", json::object()}}}}}});
  client->notify("initialized", json::object());
  client->notify("textDocument/didOpen",
                 {{"textDocument",
                   {{"uri", kUri}, {"languageId", "java"}, {"version", 1}, {"text", text}}}});
  // The first answered request proves the document is stored.
  client->request("textDocument/foldingRange", {{"textDocument", {{"uri", kUri}}}});
  return client;
}

// A position in the middle of the file: on the first `catch` past the middle
// when there is one, else on the middle line's first non-blank character.
json middle_position(const std::string& text) {
  size_t at = text.find("catch", text.size() / 2);
  if (at == std::string::npos) {
    at = text.find('\n', text.size() / 2) + 1;
    while (at < text.size() && text[at] == ' ') ++at;
  }
  uint32_t line = 0;
  size_t start = 0;
  for (size_t i = 0; i < at; ++i)
    if (text[i] == '\n') {
      ++line;
      start = i + 1;
    }
  return {{"line", line}, {"character", at - start + 1}};
}

const std::string& input(int which) {
  static const std::string generated = generated_file();
  static const std::string largest = read_text(largest_path()).value_or("");
  return which == 0 ? generated : largest;
}

void set_label(benchmark::State& state, int which) {
  const std::string& text = input(which);
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  state.SetLabel((which == 0 ? std::string("generated ") : largest_path() + " ") +
                 std::to_string(lines) + " lines");
}

void BM_StructureParse(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  if (text.empty()) return state.SkipWithError("no input file");
  support::Parser parser;
  for (auto _ : state) {
    parser.reset();
    auto tree = parser.parse(text);
    benchmark::DoNotOptimize(tree);
  }
  set_label(state, static_cast<int>(state.range(0)));
}

// The features alone, in process, on a parsed snapshot (and the symbols
// handler up to its JSON text): how much of a round trip is the query, how
// much the answer's JSON and how much the transport.
void BM_StructureFeature(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  if (text.empty()) return state.SkipWithError("no input file");
  support::Parser parser;
  auto doc = support::expect(lsp::parse_document(parser, text, 1), "bench document");
  lsp::ServerState server_state = lsp::make_server_state(
      {{"capabilities",
        {{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}}}});
  json params = {{"textDocument", {{"uri", kUri}}}};
  for (auto _ : state) {
    if (state.range(1) == 0) {
      auto outline = lsp::document_symbols(*doc, support::never_cancelled());
      benchmark::DoNotOptimize(outline);
    } else if (state.range(1) == 2) {
      auto answer = lsp::handle_document_symbols(
          {doc, server_state, params, support::never_cancelled(), {}, nullptr, kUri});
      benchmark::DoNotOptimize(answer->text);
    } else {
      auto folds = lsp::folding_ranges(*doc, support::never_cancelled());
      benchmark::DoNotOptimize(folds);
    }
  }
  static const char* const kWhat[] = {"symbols", "folding", "symbols as JSON text"};
  state.SetLabel(std::string(kWhat[state.range(1)]) + " on " +
                 (state.range(0) == 0 ? "generated" : "largest"));
}
BENCHMARK(BM_StructureFeature)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

enum Method { Symbols, Folding, Selection, Highlight, Rejected };

void BM_StructureRequest(benchmark::State& state) {
  int which = static_cast<int>(state.range(0));
  const std::string& text = input(which);
  if (text.empty()) return state.SkipWithError("no input file");
  auto client = open_server(text);
  json doc = {{"uri", kUri}};
  json position = middle_position(text);
  std::string method;
  json params;
  switch (static_cast<Method>(state.range(1))) {
    case Symbols: method = "textDocument/documentSymbol"; params = {{"textDocument", doc}}; break;
    case Folding: method = "textDocument/foldingRange"; params = {{"textDocument", doc}}; break;
    case Selection:
      method = "textDocument/selectionRange";
      params = {{"textDocument", doc}, {"positions", json::array({position})}};
      break;
    case Highlight:
      method = "textDocument/documentHighlight";
      params = {{"textDocument", doc}, {"position", position}};
      break;
    case Rejected: method = "textDocument/completion"; params = {{"textDocument", doc}}; break;
  }
  for (auto _ : state) {
    json reply = client->request(method, params);
    benchmark::DoNotOptimize(reply);
  }
  state.counters["answer_bytes"] =
      static_cast<double>(client->request(method, params).dump().size());
  state.SetLabel(method + " on " + (which == 0 ? "generated" : "largest"));
}

// The walk every whole-tree query pays: one pattern that matches nothing in
// these inputs (a module declaration), over the same trees.
void BM_StructureQueryFloor(benchmark::State& state) {
  const std::string& text = input(static_cast<int>(state.range(0)));
  if (text.empty()) return state.SkipWithError("no input file");
  support::Parser parser;
  auto tree = support::expect(parser.parse(text), "bench tree");
  support::Query query("floor", "(module_declaration) @x");
  for (auto _ : state) {
    support::QueryRun run(query, tree.root(), text);
    int matches = 0;
    while (run.next_match()) ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.SetLabel(state.range(0) == 0 ? "generated" : "largest");
}
BENCHMARK(BM_StructureQueryFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: input (0 generated, 1 largest JDK file), method.
BENCHMARK(BM_StructureParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StructureRequest)
    ->ArgsProduct({{0, 1}, {Symbols, Folding, Selection, Highlight, Rejected}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace vorel::bench
