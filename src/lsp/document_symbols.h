// The outline of one Java document (`textDocument/documentSymbol`): types,
// members, constants, enum constants and anonymous classes found by the
// document symbols query, nested by containment of their declarations.
// Pure functions of a document snapshot; run on any worker thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/request.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/syntax.h"
#include "support/task_sharing.h"

namespace vorel::lsp {

/// LSP SymbolKind numbers of the kinds the outline uses.
enum class SymbolKind : uint8_t {
  Class = 5,
  Method = 6,
  Property = 7,
  Field = 8,
  Constructor = 9,
  Enum = 10,
  Interface = 11,
  Function = 12,
  Constant = 14,
  Object = 19,
  EnumMember = 22,
  Struct = 23,
};

struct SymbolRecord {
  /// Declared name, plus the parameter types of constructors and methods:
  /// `f(int,String[])`.
  std::string name;
  /// Declared type or type parameter list, trimmed.
  std::optional<std::string> detail;
  SymbolKind kind = SymbolKind::Class;
  /// Marked with a plain `@Deprecated` marker annotation.
  bool deprecated = false;
  support::SourceRange range;
  support::SourceRange selection;
  /// Indices into DocumentOutline::records, in document order.
  std::vector<uint32_t> children;
};

struct DocumentOutline {
  std::vector<SymbolRecord> records;
  std::vector<uint32_t> roots;
};

/// Runs the symbols query over the whole tree; "invalid utf-8" when a name or
/// detail is not valid UTF-8. A cancelled run returns what it had found.
/// `helpers` share the walk of a large file (null: threads started for it).
support::Result<DocumentOutline> document_symbols(const Document& doc,
                                                  const support::CancelFlag& cancel,
                                                  const support::Helpers* helpers = nullptr);

/// `DocumentSymbol[]` when the client declared hierarchical support, else
/// `SymbolInformation[]` for `uri`, as JSON text.
support::Result<RawJson> outline_text(const DocumentOutline& outline, const Document& doc,
                                      const ServerState& state, const nlohmann::json& uri);

/// `textDocument/documentSymbol`.
support::Result<RawJson> handle_document_symbols(const RequestContext& ctx);

}  // namespace vorel::lsp
