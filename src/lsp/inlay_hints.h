// Inlay hints: closing-brace hints after the `}` of multi-line blocks
// (`} // foo()`) and the declared type's arguments inside an empty diamond
// (`new HashMap<String,Integer>()`), all from the inlay hints query. Request
// jobs call the handlers on a worker thread; the feature computes in byte
// spans over an immutable snapshot and shares only the compiled query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/request.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

/// Whether text edits and label locations are computed now (eager) or left
/// for `inlayHint/resolve` (lazy), for clients that resolve them on demand.
enum class HintMode { Eager, Lazy };

struct InlayHint {
  /// The node the hint follows (a `}` or the `<` of a diamond); the hint
  /// sits at its end.
  support::SourceRange anchor;
  /// The label as displayed: at most 62 bytes, cut at a line break or a run
  /// of spaces.
  std::string label;
  /// The node the label links to; eager mode only, and only for hints that
  /// name a construct.
  std::optional<support::SourceRange> location;
  /// The whole, unshortened text an edit would insert at the hint; eager
  /// mode only.
  std::optional<std::string> edit_text;
  bool pad_left = false;
};

/// The hints whose anchor touches `span`, in query match order. Fails on
/// captured text that is not valid UTF-8.
support::Result<std::vector<InlayHint>> inlay_hints(const Document& doc,
                                                    support::ByteRange span, HintMode mode,
                                                    const support::CancelFlag& cancel);

/// A label shortened for display: cut before the first line break, then
/// before the first two consecutive spaces (each cut adds "…"), then to its
/// first 59 bytes plus "…" when longer than 60 bytes, never inside a UTF-8
/// sequence.
std::string shorten_label(std::string_view label);

/// The mode a `textDocument/inlayHint` request runs in: lazy only when the
/// client resolves both text edits and label locations.
HintMode request_mode(const ServerState& state);

/// `textDocument/inlayHint`: the hints of `range` as `InlayHint[]`.
support::Result<nlohmann::json> handle_inlay_hint(const RequestContext& ctx);

/// `inlayHint/resolve`: the hint at the item's `position` recomputed in full.
/// The dispatcher has found the snapshot through the item's `data`.
support::Result<nlohmann::json> handle_inlay_hint_resolve(const RequestContext& ctx);

}  // namespace vorel::lsp
