// Hover: for keywords, primitive types and a few statement forms a short
// explanation with a link to its section of the Java Language Specification;
// for a name that is a local declaration in scope, its declared type and
// role. All of it comes from the hover query. The feature returns structured
// data; render_hover turns it into Markdown or plain text. Request jobs call
// the handler on a worker thread over an immutable snapshot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/locals.h"
#include "lsp/request.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

/// The explanation of a keyword or type, with its language section.
struct SpecHover {
  std::string text;  // the keyword as written
  std::string_view summary;
  std::string_view description;
  std::string_view reference;  // dotted section number, "14.20.3.2"
  std::string_view chapter;    // the section number's first part, "14"
  bool operator==(const SpecHover&) const = default;
};

/// A name that resolves to a local declaration.
struct ReferenceHover {
  std::string type;  // the declared type as written, or "var" without one
  std::string name;
  std::string_view role;  // "variable", "parameter", "property", "typeParameter"
  bool operator==(const ReferenceHover&) const = default;
};

using HoverContent = std::variant<SpecHover, ReferenceHover>;

struct Hover {
  HoverContent content;
  /// The hovered node.
  support::SourceRange range;
};

enum class MarkupKind { Markdown, PlainText };

/// What to hover at byte `offset` of `doc` (null when nothing), given the
/// tree to query (a copy of the document's tree owned by the caller). Names
/// are resolved through the document's locals table, built from that tree
/// when a name is under the cursor; its failures fail the hover.
support::Result<std::optional<Hover>> hover_at(const Document& doc, const support::Tree& tree,
                                               uint32_t offset,
                                               const support::CancelFlag& cancel);

/// The hover text in the client's markup.
std::string render_hover(const HoverContent& content, MarkupKind kind);

/// Address of a section of the Java SE 26 language specification's HTML
/// edition: its chapter page with the section's anchor.
std::string jls_link(std::string_view chapter, std::string_view reference);

/// Markdown when the first entry of the client's hover `contentFormat` is
/// "markdown", else plain text.
MarkupKind hover_markup(const ServerState& state);

/// `textDocument/hover`: a `Hover` or null.
support::Result<nlohmann::json> handle_hover(const RequestContext& ctx);

}  // namespace vorel::lsp
