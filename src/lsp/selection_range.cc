#include "lsp/selection_range.h"

#include "lsp/protocol.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

}  // namespace

std::vector<support::SourceRange> selection_chain(const Document& doc, uint32_t offset) {
  support::Tree tree = doc.tree.copy();
  TSNode root = tree.root();
  TSNode leaf = ts_node_descendant_for_byte_range(root, offset, offset);
  if (ts_node_is_null(leaf)) leaf = root;
  std::vector<support::SourceRange> chain{support::node_range(root)};
  for (TSNode node = root; !ts_node_eq(node, leaf);) {
    node = support::child_containing(node, leaf);
    if (ts_node_is_null(node)) break;  // the lookup and the walk disagree: keep what we have
    chain.push_back(support::node_range(node));
  }
  return chain;
}

support::Result<json> handle_selection_range(const RequestContext& ctx) {
  const Document& doc = *ctx.document;
  auto positions = ctx.params.find("positions");
  if (positions == ctx.params.end() || !positions->is_array())
    return support::fail("missing field `positions`");
  json out = json::array();
  for (const json& value : *positions) {
    auto position = read_position(value);
    if (!position) return tl::make_unexpected(std::move(position.error()));
    auto offset = position_to_offset(doc.lines, ctx.state.encoding, *position);
    if (!offset)
      return support::fail(offset.error() == PositionError::BadCharacter ? "valid position"
                                                                         : "valid offset");
    json level;
    LspRange current;
    bool first = true;
    for (const support::SourceRange& r : selection_chain(doc, *offset)) {
      auto range = span_to_lsp_range(ctx.state.encoding, r, doc.lines);
      if (!range) return support::fail("valid range");
      if (!first && *range == current) continue;
      json inner{{"range", write_range(*range)}};
      if (!first) inner["parent"] = std::move(level);
      level = std::move(inner);
      current = *range;
      first = false;
    }
    out.push_back(std::move(level));
  }
  return out;
}

}  // namespace vorel::lsp
