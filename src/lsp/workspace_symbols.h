// `workspace/symbol`: the top-level types of the indexed workspace folders
// whose simple name contains the query as a case-insensitive subsequence.
// Reads immutable indexes only; runs as a job on any worker thread.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/request.h"
#include "lsp/workspace_folders.h"
#include "support/queries.h"

namespace vorel::lsp {

/// At most this many symbols per answer.
inline constexpr std::size_t kMaxWorkspaceSymbols = 128;

struct WorkspaceSymbol {
  std::string name;       // the simple name
  std::string container;  // the package
  std::string uri;        // the file's URI
  bool operator==(const WorkspaceSymbol&) const = default;
};

/// Lower-cases one character the way the symbol match compares: ASCII folding
/// below U+00C0, the full Unicode mapping (one or more characters) from there.
std::u32string fold_case(char32_t c);

/// Whether every character of `query` occurs in `name`, in order, ignoring
/// case. An empty query matches everything.
bool matches_query(std::u32string_view folded_query, std::string_view name);

/// `query` decoded and folded for `matches_query`.
std::u32string fold_query(std::string_view query);

/// Symbols of the folders' indexes matching `query`: Java source entries only (never
/// archive entries), names with a package, at most kMaxWorkspaceSymbols.
/// Empty when `cancel` is set (checked every 128 candidates).
std::vector<WorkspaceSymbol> workspace_symbols(std::span<const IndexedFolder> folders,
                                               std::string_view query,
                                               const support::CancelFlag& cancel);

/// The protocol form: kind 1 (File), a location with only a URI.
nlohmann::json symbols_json(const std::vector<WorkspaceSymbol>& symbols);

/// `workspace/symbol` over the indexed folders of the context.
support::Result<nlohmann::json> handle_workspace_symbol(const RequestContext& ctx);

}  // namespace vorel::lsp
