#include "lsp/folding_range.h"

#include <limits>

#include "lsp/json_text.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

struct FoldPattern {
  std::string kind;
  bool next_line = false;
};

struct FoldingQuery {
  const support::Query* query = nullptr;
  std::vector<FoldPattern> patterns;  // by pattern index
  uint32_t range = 0;
};

const FoldingQuery& folding_query() {
  static const FoldingQuery decoded = [] {
    FoldingQuery q;
    q.query = &support::get_query(support::QueryId::FoldingRange);
    for (uint32_t pattern = 0; pattern < q.query->pattern_count(); ++pattern) {
      FoldPattern fold;
      bool has_kind = false;
      for (const support::Property& p : q.query->properties(pattern)) {
        if (p.key == "fold.kind") {
          fold.kind = p.value;
          has_kind = true;
        } else if (p.key == "fold.nextline") {
          VOREL_ASSERT(p.value == "true", "fold.nextline should be true when set");
          fold.next_line = true;
        } else {
          support::panic("folding query should only set fold.kind and fold.nextline");
        }
      }
      VOREL_ASSERT(has_kind, "every folding pattern should set fold.kind");
      q.patterns.push_back(std::move(fold));
    }
    q.range = q.query->capture_id("range");
    return q;
  }();
  return decoded;
}

}  // namespace

support::Result<std::vector<Fold>> folding_ranges(const Document& doc,
                                                  const support::CancelFlag& cancel) {
  const FoldingQuery& q = folding_query();
  support::Tree tree = doc.tree.copy();
  support::QueryRun run(*q.query, tree.root(), doc.text, {.cancel = &cancel});
  std::vector<Fold> out;
  while (auto m = run.next_match()) {
    const TSQueryCapture* first = nullptr;
    const TSQueryCapture* last = nullptr;
    for (const TSQueryCapture& c : m->captures) {
      if (c.index != q.range) continue;
      if (first == nullptr) first = &c;
      last = &c;
    }
    if (first == nullptr) return support::fail("should have range capture");
    support::SourceRange start = support::node_range(first->node);
    support::SourceRange end = support::node_range(last->node);
    const FoldPattern& pattern = q.patterns[m->pattern];
    out.push_back({{start.start_byte, end.end_byte, start.start_point, end.end_point},
                   pattern.kind,
                   pattern.next_line});
  }
  return out;
}

// Written as text: a file with many members has hundreds of folds, and a
// JSON value per field cost as much as finding them.
support::Result<RawJson> handle_folding_range(const RequestContext& ctx) {
  auto folds = folding_ranges(*ctx.document, ctx.cancel);
  if (!folds) return tl::make_unexpected(std::move(folds.error()));
  JsonText out(folds->size() * 96 + 2);
  out.begin_array();
  for (const Fold& f : *folds) {
    auto range = span_to_lsp_range(ctx.state.encoding, f.span.start_point.row,
                                   f.span.start_point.column, f.span.end_point.row,
                                   f.span.end_point.column, ctx.document->lines);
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
