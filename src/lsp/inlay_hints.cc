/*
 * Turns matches of the inlay hints query into hints and serves them over LSP. inlay_hints runs the
 * query over a copy of the document's tree and keeps matches whose position capture touches the
 * requested byte span. Each label is built from the pattern's prefix, its label captures and its
 * suffix, then shortened by shorten_label. The per-pattern prefix, suffix and padding flags are
 * decoded from query properties once and shared through hint_query. handle_inlay_hint encodes the
 * hints with a data object holding the uri and document version; handle_inlay_hint_resolve
 * recomputes, in eager mode, only the hint ending at the resolved position and encodes it again.
 */
#include "lsp/inlay_hints.h"

#include <algorithm>
#include <array>
#include <span>

#include "lsp/protocol.h"
#include "support/text.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

// What one pattern of the query adds around its captured texts.
struct HintPattern {
  // Text put before the first label piece; empty when the pattern sets no hint.prefix property.
  std::string prefix;
  std::string suffix;
  // Sets paddingLeft on the hint and, in eager mode, adds a leading space to its edit text.
  bool pad_left = false;
  // Puts one space between label pieces, and also between a nonempty prefix and the first piece.
  bool pad_medial = false;
};

// Raw property strings of one pattern, filled through kHintFields; a property the pattern does not
// set stays empty.
struct HintProperties {
  std::optional<std::string> prefix, suffix, pad_left, pad_medial;
};
// Binds each property name the query may set to the HintProperties member that receives it.
constexpr support::PropertyField<HintProperties> kHintFields[] = {
    {"hint.prefix", &HintProperties::prefix},
    {"hint.suffix", &HintProperties::suffix},
    {"hint.pad.left", &HintProperties::pad_left},
    {"hint.pad.medial", &HintProperties::pad_medial},
};

// The compiled query with its per-pattern table and capture ids, decoded
// once per process.
struct HintQuery {
  const support::Query& query;
  std::vector<HintPattern> patterns;
  // Capture ids looked up by name: each label capture adds a piece to the text, location is the
  // node the label links to, and position is the anchor the hint sits after.
  uint32_t label;
  uint32_t location;
  uint32_t position;
};

// The function-local static decodes on first use only, and C++ makes that initialisation
// thread-safe, so concurrent request jobs share one table.
const HintQuery& hint_query() {
  static const HintQuery table = [] {
    const support::Query& query = support::get_query(support::QueryId::InlayHints);
    std::vector<HintPattern> patterns = support::decode_patterns<HintProperties>(
        query, kHintFields, [&](uint32_t pattern, HintProperties p) {
          // A missing prefix or suffix becomes the empty string; both flags go through
          // support::property_flag with their property name.
          return HintPattern{p.prefix.value_or(""), p.suffix.value_or(""),
                             support::property_flag(query, pattern, "hint.pad.left", p.pad_left),
                             support::property_flag(query, pattern, "hint.pad.medial",
                                                    p.pad_medial)};
        });
    return HintQuery{query, std::move(patterns), query.capture_id("label"),
                     query.capture_id("location"), query.capture_id("position")};
  }();
  return table;
}

// U+2026 takes three bytes in UTF-8, so a cut label is at most 59 + 3 = 62 bytes.
constexpr std::string_view kEllipsis = "\u2026";
constexpr size_t kLongestLabel = 60;
constexpr size_t kCutLabel = 59;

}  // namespace

// Each cut works on the result of the one before: "// if a\n  && b" loses everything from the line
// break first and becomes "// if a…", so the double space after the break is never seen.
std::string shorten_label(std::string_view label) {
  std::string out(label);
  if (size_t lf = out.find('\n'); lf != std::string::npos) {
    // A CRLF text would otherwise leave its carriage return in the label.
    if (lf > 0 && out[lf - 1] == '\r') --lf;
    out.resize(lf);
    out += kEllipsis;
  }
  // In "// foo(a,  b)" the two spaces start at byte 9, giving "// foo(a,…".
  if (size_t spaces = out.find("  "); spaces != std::string::npos) {
    out.resize(spaces);
    out += kEllipsis;
  }
  // Only labels over 60 bytes are cut, so exactly 60 stay whole; an ellipsis added by an earlier
  // cut counts toward the size.
  if (out.size() > kLongestLabel) {
    // Back off to the start of the character that byte 59 belongs to, so the
    // label stays valid UTF-8.
    out.resize(support::utf8_character_start(out, kCutLabel));
    out += kEllipsis;
  }
  return out;
}

support::Result<std::vector<InlayHint>> inlay_hints(const Document& doc,
                                                    support::ByteRange span, HintMode mode,
                                                    const support::CancelFlag& cancel) {
  const HintQuery& hq = hint_query();
  // Tree-sitter trees are not safe to use from several threads at once, so each call queries its
  // own copy of the snapshot's tree.
  support::Tree tree = doc.tree.copy();
  support::QueryRun run(hq.query, tree.root(), doc.text, {.range = span, .cancel = &cancel});

  std::vector<InlayHint> hints;
  hints.reserve(64);
  while (auto m = run.next_match()) {
    auto anchor = m->capture(hq.position);
    // Each pattern is expected to capture a position; a match without one fails the whole request
    // instead of being skipped.
    if (!anchor) return support::fail("position capture should exist");
    uint32_t start = ts_node_start_byte(*anchor);
    uint32_t end = ts_node_end_byte(*anchor);
    // Keeps anchors that overlap or only touch the span. With span [10, 20], a `}` at [20, 21]
    // stays because 20 is not past 20, and one at [9, 10] stays because 10 is not before 10.
    if (end < span.start || start > span.end) continue;

    const HintPattern& pattern = hq.patterns[m->pattern];
    std::string text = pattern.prefix;
    // Pieces are joined in the order the match lists its captures; captures other than label are
    // skipped.
    for (const TSQueryCapture& c : m->captures) {
      if (c.index != hq.label) continue;
      std::string_view piece = support::node_text(c.node, doc.text);
      // One invalid piece fails the whole request, not only this hint.
      if (!support::is_valid_utf8(piece)) return support::fail("invalid utf-8");
      if (pattern.pad_medial && !text.empty()) text += ' ';
      text += piece;
    }
    text += pattern.suffix;

    InlayHint hint;
    hint.anchor = support::node_range(*anchor);
    // The label is taken from text before text may be moved into edit_text below.
    hint.label = shorten_label(text);
    hint.pad_left = pattern.pad_left;
    // Lazy mode leaves location and edit_text empty; handle_inlay_hint_resolve later recomputes
    // the hint in eager mode to fill them.
    if (mode == HintMode::Eager) {
      if (auto location = m->capture(hq.location)) hint.location = support::node_range(*location);
      // The edit keeps the unshortened text, line breaks included; with pad_left it gains a
      // leading space, as in " // foo()".
      hint.edit_text = pattern.pad_left ? " " + text : std::move(text);
    }
    hints.push_back(std::move(hint));
  }
  return hints;
}

namespace {

// The LSP form of one hint; `uri` names the document in label locations and
// in `data`.
support::Result<json> encode_hint(const InlayHint& hint, const Document& doc,
                                  PositionEncoding encoding, const json& data) {
  const support::SourceRange& a = hint.anchor;
  auto anchor = span_to_lsp_range(encoding, a, doc.lines);
  if (!anchor) return support::fail("valid offset");
  // The hint sits at the end of its anchor, so its position is the converted range's end.
  json position = write_position(anchor->end);

  json part = {{"value", hint.label}};
  if (hint.location) {
    const support::SourceRange& l = *hint.location;
    auto range = span_to_lsp_range(encoding, l, doc.lines);
    if (!range) return support::fail("valid offset");
    // The link uses the uri carried in data, the same value echoed back in the hint's data.
    part["location"] = {
        {"uri", data["uri"]},
        {"range",
         write_range(*range)}};
  }

  json out = {{"position", position}, {"label", json::array({std::move(part)})}};
  // The edit is zero-width at the hint's own position, so accepting it inserts edit_text exactly
  // where the hint is shown.
  if (hint.edit_text)
    out["textEdits"] = json::array(
        {{{"range", {{"start", position}, {"end", position}}}, {"newText", *hint.edit_text}}});
  // paddingLeft is written only when true, so a diamond hint carries no such key.
  if (hint.pad_left) out["paddingLeft"] = true;
  out["data"] = data;
  return out;
}

// The first hint that fails to encode fails the whole array.
support::Result<json> encode_hints(const std::vector<InlayHint>& hints, const Document& doc,
                                   PositionEncoding encoding, const json& data) {
  json out = json::array();
  for (const InlayHint& hint : hints) {
    auto encoded = encode_hint(hint, doc, encoding, data);
    if (!encoded) return support::fail(std::move(encoded.error()));
    out.push_back(std::move(*encoded));
  }
  return out;
}

}  // namespace

HintMode request_mode(const ServerState& state) {
  return state.client.inlay_hint_resolve ? HintMode::Lazy : HintMode::Eager;
}

support::Result<json> handle_inlay_hint(const RequestContext& ctx) {
  const Document& doc = *ctx.document;
  auto range = read_range_params(ctx.params);
  if (!range) return support::fail(std::move(range.error()));

  auto span = lsp_range_to_span(ctx.state.encoding, *range, doc.lines);
  // A reversed range would make the cursor ignore its bounds.
  if (!span || span->start_offset > span->end_offset) return support::fail("valid range");

  auto hints = inlay_hints(doc, {span->start_offset, span->end_offset},
                           request_mode(ctx.state), ctx.cancel);
  if (!hints) return support::fail(std::move(hints.error()));
  // All hints in the reply share this one data object of uri and snapshot version.
  json data = {{"uri", ctx.uri}, {"version", doc.version}};
  return encode_hints(*hints, doc, ctx.state.encoding, data);
}

support::Result<json> handle_inlay_hint_resolve(const RequestContext& ctx) {
  const Document& doc = *ctx.document;
  auto data = read_resolve_data(ctx.params);
  if (!data) return support::fail(std::move(data.error()));
  auto position = read_position_params(ctx.params);
  if (!position) return support::fail(std::move(position.error()));

  auto offset = position_to_offset(doc.lines, ctx.state.encoding, *position);
  // A BadCharacter error, such as an overflowing character, is answered "valid position"; any
  // other error, such as a line past the end, is answered "valid offset".
  if (!offset)
    return support::fail(offset.error() == PositionError::BadCharacter ? "valid position"
                                                                       : "valid offset");
  uint32_t p = *offset;

  // The span [p-1, p] touches the `}` or `<` that ends at p; with p = 40 it is [39, 40], and at p
  // = 0 it shrinks to [0, 0].
  auto hints = inlay_hints(doc, {p == 0 ? 0 : p - 1, p}, HintMode::Eager, ctx.cancel);
  if (!hints) return support::fail(std::move(hints.error()));
  // The span also touches a `}` that starts at p (as in `}}`), whose hint
  // sits one character further on: only a hint placed at p is this one.
  auto at_p = std::find_if(hints->rbegin(), hints->rend(),
                           [&](const InlayHint& h) { return h.anchor.end_byte == p; });
  // When no hint ends at p, for example after an edit moved or removed it, the request fails.
  if (at_p == hints->rend()) return support::fail("matching inlay hint");
  // The reply keeps the uri the client sent, but takes the version of the snapshot just used.
  json fresh_data = {{"uri", data->uri}, {"version", doc.version}};
  return encode_hint(*at_p, doc, ctx.state.encoding, fresh_data);
}

}  // namespace vorel::lsp
