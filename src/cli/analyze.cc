#include "cli/analyze.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/workspace_index.h"
#include "support/file_io.h"
#include "support/text.h"

namespace vorel::cli {

namespace {

std::string json_string(const std::string& text) {
  // Names come from UTF-8 or lossily converted text; replace keeps a stray
  // byte from ever throwing.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

support::Result<> run_analyze(const AnalyzeCommand& command) {
  auto start = std::chrono::steady_clock::now();
  std::vector<std::string> roots = command.files;
  if (roots.empty()) roots.push_back(".");
  auto index = lsp::scan_workspace(roots, support::write_error_line);
  if (!index) return support::fail(std::move(index.error()));
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  std::fprintf(stderr, "Success: analyzed in %lld ms\n", static_cast<long long>(ms.count()));

  // Checked before anything is written, so a bad path leaves no half-written
  // document behind.
  for (const auto& entry : index->names)
    if (!support::is_valid_utf8(entry.second)) return support::fail("path contains invalid UTF-8 characters");

  std::string out = "{\n  \"names\": {";
  bool first = true;
  for (const auto& [name, path] : index->names) {
    out += first ? "\n    " : ",\n    ";
    first = false;
    out += json_string(name);
    out += ": ";
    out += json_string(path);
  }
  out += first ? "}\n}" : "\n  }\n}";
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return support::fail(support::Error(support::os_error_text(errno)).context("cannot write the name table"));
  return {};
}

}  // namespace vorel::cli
