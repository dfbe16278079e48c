#include "lsp/workspace_symbols.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "lsp/uri.h"
#include "support/text.h"

namespace vorel::lsp {

namespace {

// Candidates examined between two looks at the cancellation flag.
constexpr std::size_t kCancelCheckInterval = 128;

// Appends the folded characters of `text`.
void fold_text(std::string_view text, std::u32string& out) {
  for (std::size_t at = 0; at < text.size();) {
    auto cp = support::decode_utf8(text, at);
    out += fold_case(cp.value_or(U'\uFFFD'));
  }
}

// The extension of a path's last component equals "java" in any case. A
// leading dot starts a hidden name, not an extension.
bool is_java_source(std::string_view path) {
  std::size_t slash = path.find_last_of("/\\");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = file.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view ext = file.substr(dot + 1);
  if (ext.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i)
    if ((ext[i] | 0x20) != "java"[i]) return false;
  return true;
}

}  // namespace

std::u32string fold_case(char32_t c) {
  if (c < 0xC0) return std::u32string(1, c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  UChar in[2];
  int32_t in_length = 0;
  UBool error = false;
  U16_APPEND(in, in_length, 2, static_cast<UChar32>(c), error);
  if (error) return std::u32string(1, c);
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  int32_t out_length = u_strToLower(out, 8, in, in_length, "", &status);
  if (U_FAILURE(status)) return std::u32string(1, c);
  std::u32string folded;
  for (int32_t i = 0; i < out_length;) {
    UChar32 cp;
    U16_NEXT(out, i, out_length, cp);
    folded += static_cast<char32_t>(cp);
  }
  return folded;
}

std::u32string fold_query(std::string_view query) {
  std::u32string out;
  fold_text(query, out);
  return out;
}

bool matches_query(std::u32string_view folded_query, std::string_view name) {
  if (folded_query.empty()) return true;
  std::size_t next = 0;
  for (std::size_t at = 0; at < name.size();) {
    auto cp = support::decode_utf8(name, at);
    for (char32_t c : fold_case(cp.value_or(U'\uFFFD'))) {
      if (c == folded_query[next] && ++next == folded_query.size()) return true;
    }
  }
  return false;
}

std::vector<WorkspaceSymbol> workspace_symbols(std::span<const IndexedFolder> folders,
                                               std::string_view query,
                                               const support::CancelFlag& cancel) {
  std::u32string folded = fold_query(query);
  std::vector<WorkspaceSymbol> symbols;
  std::size_t candidates = 0;
  for (const IndexedFolder& folder : folders) {
    if (folder.index == nullptr) continue;
    for (const auto& [name, path] : folder.index->names) {
      if (!is_java_source(path)) continue;
      std::size_t dot = name.rfind('.');
      if (dot == std::string::npos) continue;
      if (candidates++ % kCancelCheckInterval == 0 && cancel.load(std::memory_order_relaxed))
        return {};
      std::string_view simple = std::string_view(name).substr(dot + 1);
      if (!matches_query(folded, simple)) continue;
      symbols.push_back({std::string(simple), name.substr(0, dot), path_to_uri(path)});
      if (symbols.size() == kMaxWorkspaceSymbols) return symbols;
    }
  }
  return symbols;
}

nlohmann::json symbols_json(const std::vector<WorkspaceSymbol>& symbols) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& s : symbols)
    list.push_back({{"name", s.name},
                    {"kind", 1},
                    {"containerName", s.container},
                    {"location", {{"uri", s.uri}}}});
  return list;
}

support::Result<nlohmann::json> handle_workspace_symbol(const RequestContext& ctx) {
  std::string_view query;
  if (ctx.params.is_object())
    if (auto it = ctx.params.find("query"); it != ctx.params.end() && it->is_string())
      query = it->get_ref<const std::string&>();
  return symbols_json(workspace_symbols(ctx.folders, query, ctx.cancel));
}

}  // namespace vorel::lsp
