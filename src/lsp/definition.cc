#include "lsp/definition.h"

#include <string>
#include <vector>

#include "lsp/protocol.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;
using support::Query;
using support::SourceRange;

struct DefinitionPattern {
  bool scoped = false;
  bool bail = false;
};

struct DefinitionProperties {
  std::optional<std::string> scoped, bail;
};
constexpr support::PropertyField<DefinitionProperties> kDefinitionFields[] = {
    {"definition.scoped", &DefinitionProperties::scoped},
    {"definition.bail", &DefinitionProperties::bail},
};

DefinitionPattern decode_pattern(const Query& query, uint32_t pattern,
                                 const DefinitionProperties& p) {
  DefinitionPattern out{support::property_flag(query, pattern, "definition.scoped", p.scoped),
                        support::property_flag(query, pattern, "definition.bail", p.bail)};
  if (out.scoped && out.bail)
    support::bad_properties(query, pattern, "scoped and bail exclude each other");
  return out;
}

struct DefinitionQuery {
  const Query* query;
  std::vector<DefinitionPattern> patterns;
  uint32_t selection, range;
};

const DefinitionQuery& definition_query() {
  static const DefinitionQuery decoded = [] {
    const Query& query = support::get_query(support::QueryId::Definition);
    // Pattern numbers are part of the meaning (the later pattern wins).
    if (query.pattern_count() != 33) support::panic("definition query should have 33 patterns");
    DefinitionQuery out{&query, {}, query.capture_id("selection"), query.capture_id("range")};
    out.patterns = support::decode_patterns<DefinitionProperties>(
        query, kDefinitionFields, [&](uint32_t pattern, const DefinitionProperties& p) {
          return decode_pattern(query, pattern, p);
        });
    return out;
  }();
  return decoded;
}

}  // namespace

support::Result<std::optional<DefinitionLink>> find_definition(TSNode root, std::string_view text,
                                                               const LocalsTable& locals,
                                                               uint32_t offset,
                                                               const support::CancelFlag& cancel) {
  const DefinitionQuery& q = definition_query();
  support::QueryRun run(*q.query, root, text,
                        {.range = support::ByteRange{offset, offset + 1}, .cancel = &cancel});
  std::optional<DefinitionLink> best;
  uint32_t best_pattern = 0;
  while (auto m = run.next_match()) {
    if (m->pattern < best_pattern) continue;
    auto selection = m->capture(q.selection);
    if (!selection) return support::fail("should have selection capture");
    SourceRange origin = support::node_range(*selection);
    if (offset < origin.start_byte || offset > origin.end_byte) continue;
    const DefinitionPattern& pattern = q.patterns[m->pattern];
    if (pattern.bail) return std::optional<DefinitionLink>();
    auto range = m->capture(q.range);
    if (!range) return support::fail("should have range capture");

    DefinitionLink link{origin, support::node_range(*range), origin};
    if (pattern.scoped) {
      const LocalDefinition* local =
          locals.resolve(support::node_text(*selection, text), origin.start_byte);
      if (local == nullptr) continue;
      link.target = link.target_selection = local->definition;
    }
    best = link;
    best_pattern = m->pattern;
  }
  if (cancel.load(std::memory_order_relaxed)) return support::fail("cancelled");
  return best;
}

support::Result<json> handle_definition(const RequestContext& ctx) {
  auto position = read_position_params(ctx.params);
  if (!position) return support::fail(std::move(position.error()));
  const Document& doc = *ctx.document;
  support::Tree tree = doc.tree.copy();
  auto locals = build_locals(tree, doc.text, ctx.cancel);
  if (!locals) return support::fail(std::move(locals.error()));
  auto offset = position_to_offset(doc.lines, ctx.state.encoding, *position);
  if (!offset)
    return support::fail(offset.error() == PositionError::BadCharacter ? "should decode"
                                                                       : "should be valid offset");

  auto link = find_definition(tree.root(), doc.text, *locals, *offset, ctx.cancel);
  if (!link) return support::fail(std::move(link.error()));
  if (!*link) return json(nullptr);

  auto target = span_to_lsp_range(ctx.state.encoding, (*link)->target, doc.lines);
  auto origin = span_to_lsp_range(ctx.state.encoding, (*link)->origin, doc.lines);
  auto target_selection =
      span_to_lsp_range(ctx.state.encoding, (*link)->target_selection, doc.lines);
  if (!target || !origin || !target_selection) return support::fail("valid range");
  if (!ctx.state.client.definition_link)
    return json{{"uri", ctx.uri}, {"range", write_range(*target)}};
  return json::array({json{{"originSelectionRange", write_range(*origin)},
                           {"targetUri", ctx.uri},
                           {"targetRange", write_range(*target)},
                           {"targetSelectionRange", write_range(*target_selection)}}});
}

}  // namespace vorel::lsp
