#include "lsp/folding_range.h"

#include <limits>

#include "lsp/json_text.h"
#include "support/anchors.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

struct FoldPattern {
  std::string kind;
  bool next_line = false;
};

struct FoldProperties {
  std::optional<std::string> kind, next_line;
};
constexpr support::PropertyField<FoldProperties> kFoldFields[] = {
    {"fold.kind", &FoldProperties::kind},
    {"fold.nextline", &FoldProperties::next_line},
};

struct FoldingQuery {
  const support::Query* query = nullptr;
  std::vector<FoldPattern> patterns;  // by pattern index
  uint32_t range = 0;
};

const FoldingQuery& folding_query() {
  static const FoldingQuery decoded = [] {
    FoldingQuery q;
    const support::Query& query = support::get_query(support::QueryId::FoldingRange);
    q.query = &query;
    q.patterns = support::decode_patterns<FoldProperties>(
        query, kFoldFields, [&](uint32_t pattern, FoldProperties p) {
          return FoldPattern{support::required_property(query, pattern, "fold.kind", p.kind),
                             support::property_flag(query, pattern, "fold.nextline", p.next_line)};
        });
    q.range = query.capture_id("range");
    return q;
  }();
  return decoded;
}

}  // namespace

support::Result<std::vector<Fold>> folding_ranges(const Document& doc,
                                                  const support::CancelFlag& cancel,
                                                  const support::Helpers* helpers) {
  const FoldingQuery& q = folding_query();
  support::Tree tree = doc.tree.copy();
  // Anchored: the folds are few (bodies, comments, imports), and a cursor
  // walking every node cost more than the parse of a dense file.
  support::MatchList matches =
      support::run_anchored(support::QueryId::FoldingRange, tree, doc.text,
                            {.cancel = &cancel, .parts = walk_parts(doc), .helpers = helpers});
  std::vector<Fold> out;
  out.reserve(matches.size());
  for (size_t i = 0; i < matches.size(); ++i) {
    const support::Match m = matches.match(i);
    const TSQueryCapture* first = nullptr;
    const TSQueryCapture* last = nullptr;
    for (const TSQueryCapture& c : m.captures) {
      if (c.index != q.range) continue;
      if (first == nullptr) first = &c;
      last = &c;
    }
    if (first == nullptr) return support::fail("should have range capture");
    support::SourceRange start = support::node_range(first->node);
    support::SourceRange end = support::node_range(last->node);
    const FoldPattern& pattern = q.patterns[m.pattern];
    out.push_back({{start.start_byte, end.end_byte, start.start_point, end.end_point},
                   pattern.kind,
                   pattern.next_line});
  }
  return out;
}

// Written as text: a file with many members has hundreds of folds, and a
// JSON value per field cost as much as finding them.
support::Result<RawJson> handle_folding_range(const RequestContext& ctx) {
  auto folds = folding_ranges(*ctx.document, ctx.cancel, helpers_of(ctx.services));
  if (!folds) return tl::make_unexpected(std::move(folds.error()));
  JsonText out(folds->size() * 96 + 2);
  out.begin_array();
  for (const Fold& f : *folds) {
    auto range = span_to_lsp_range(ctx.state.encoding, f.span, ctx.document->lines);
    if (!range) return support::fail("valid range");
    LspPosition start = range->start;
    if (f.next_line) {
      if (start.line == std::numeric_limits<uint32_t>::max())
        return support::fail("should not overflow");
      start = {start.line + 1, 0};
    }
    out.begin_object()
        .key("endCharacter").number(range->end.character)
        .key("endLine").number(range->end.line)
        .key("kind").string(f.kind)
        .key("startCharacter").number(start.character)
        .key("startLine").number(start.line)
        .end_object();
  }
  return std::move(out.end_array()).take();
}

}  // namespace vorel::lsp
