// Go-to-definition for locals: on a local name the local's declaration, on a
// declaration name or a keyword the construct itself, on member accesses
// nothing. Driven by the definition query and the locals table; nothing is
// resolved across files. Pure functions of a snapshot, run on any worker.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>
#include <tree_sitter/api.h>

#include "lsp/locals.h"
#include "lsp/request.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

struct DefinitionLink {
  /// The node under the cursor that was resolved.
  support::SourceRange origin;
  /// The whole target construct.
  support::SourceRange target;
  /// The part of the target to select: its name, keyword or identifier.
  support::SourceRange target_selection;
  bool operator==(const DefinitionLink&) const = default;
};

/// The definition of what is at byte `offset` of the tree rooted at `root`,
/// or none: nothing under the cursor, a member access, or a name that is not
/// a local in scope.
support::Result<std::optional<DefinitionLink>> find_definition(TSNode root, std::string_view text,
                                                               const LocalsTable& locals,
                                                               uint32_t offset,
                                                               const support::CancelFlag& cancel);

/// `textDocument/definition`: null, a `Location`, or a one-element array of
/// `LocationLink` when the client declared `linkSupport`.
support::Result<nlohmann::json> handle_definition(const RequestContext& ctx);

}  // namespace vorel::lsp
