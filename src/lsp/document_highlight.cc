#include "lsp/document_highlight.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "lsp/protocol.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

struct HighlightProperties {
  std::optional<std::string> kind;
};
constexpr support::PropertyField<HighlightProperties> kHighlightFields[] = {
    {"highlight.kind", &HighlightProperties::kind}};
constexpr support::PropertyName<HighlightKind> kHighlightKinds[] = {
    {"text", HighlightKind::Text},
    {"read", HighlightKind::Read},
    {"write", HighlightKind::Write},
};

struct HighlightQuery {
  const support::Query* query = nullptr;
  std::vector<HighlightKind> kinds;  // by pattern index
  uint32_t range = 0;
  uint32_t reference = 0;
};

const HighlightQuery& highlight_query() {
  static const HighlightQuery decoded = [] {
    HighlightQuery q;
    const support::Query& query = support::get_query(support::QueryId::DocumentHighlight);
    q.query = &query;
    q.kinds = support::decode_patterns<HighlightProperties>(
        query, kHighlightFields, [&](uint32_t pattern, const HighlightProperties& p) {
          return support::required_value<HighlightKind>(query, pattern, "highlight.kind", p.kind,
                                                        kHighlightKinds);
        });
    q.range = query.capture_id("range");
    q.reference = query.capture_id("reference");
    return q;
  }();
  return decoded;
}

// Two captures of one syntax node are one node: the subtree identity plus
// the start byte tells nodes apart even where a subtree is shared.
struct NodeKey {
  const void* id;
  uint32_t start;
  bool operator==(const NodeKey&) const = default;
};

}  // namespace

std::vector<Highlight> document_highlights(const Document& doc, uint32_t offset,
                                           const support::CancelFlag& cancel) {
  const HighlightQuery& q = highlight_query();
  support::Tree tree = doc.tree.copy();
  // Only matches around the cursor's byte are of interest.
  support::QueryRun run(*q.query, tree.root(), doc.text,
                        {.range = support::ByteRange{offset, offset + 1}, .cancel = &cancel});
  std::vector<Highlight> out;
  std::vector<NodeKey> emitted;
  while (auto m = run.next_match()) {
    bool applies = std::any_of(m->captures.begin(), m->captures.end(), [&](const auto& c) {
      return c.index == q.range && ts_node_start_byte(c.node) <= offset &&
             offset <= ts_node_end_byte(c.node);
    });
    if (!applies) continue;
    VOREL_ASSERT(m->pattern < q.kinds.size(), "valid pattern index");
    for (const TSQueryCapture& c : m->captures) {
      if (c.index != q.reference) continue;
      NodeKey key{c.node.id, ts_node_start_byte(c.node)};
      if (std::find(emitted.begin(), emitted.end(), key) != emitted.end()) continue;
      emitted.push_back(key);
      out.push_back({support::node_range(c.node), q.kinds[m->pattern]});
    }
  }
  return out;
}

support::Result<json> handle_document_highlight(const RequestContext& ctx) {
  const Document& doc = *ctx.document;
  auto position = read_position_params(ctx.params);
  if (!position) return tl::make_unexpected(std::move(position.error()));
  auto offset = position_to_offset(doc.lines, ctx.state.encoding, *position);
  if (!offset) return support::fail("valid offset");

  json out = json::array();
  for (const Highlight& h : document_highlights(doc, *offset, ctx.cancel)) {
    auto range = span_to_lsp_range(ctx.state.encoding, h.span, doc.lines);
    if (!range) return support::fail("valid range");
    out.push_back(
        {{"range",
          write_range(*range)},
         {"kind", static_cast<int>(h.kind)}});
  }
  return out;
}

}  // namespace vorel::lsp
