#include "lsp/hover.h"

#include <vector>

#include "lsp/capabilities.h"
#include "lsp/protocol.h"
#include "support/text.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

// The HTML edition of the Java SE 26 language specification.
constexpr std::string_view kJlsBase = "https://docs.oracle.com/javase/specs/jls/se26/html";

enum class HoverKind { Spec, Reference, Bail };

// One pattern's row: its kind and, for spec patterns, the fixed texts.
struct HoverPattern {
  HoverKind kind = HoverKind::Bail;
  std::string summary;
  std::string description;
  std::string reference;
  // The reference's first part; none when it has no first part, which fails
  // the request that hits the pattern.
  std::optional<std::string> chapter;
};

struct HoverProperties {
  std::optional<std::string> kind, summary, description, reference;
};
constexpr support::PropertyField<HoverProperties> kHoverFields[] = {
    {"hover.kind", &HoverProperties::kind},
    {"hover.spec.summary", &HoverProperties::summary},
    {"hover.spec.description", &HoverProperties::description},
    {"hover.spec.reference", &HoverProperties::reference},
};
constexpr support::PropertyName<HoverKind> kHoverKinds[] = {
    {"spec", HoverKind::Spec},
    {"reference", HoverKind::Reference},
    {"bail", HoverKind::Bail},
};

HoverPattern decode_pattern(const support::Query& query, uint32_t pattern, HoverProperties p) {
  HoverPattern out;
  out.kind = support::required_value<HoverKind>(query, pattern, "hover.kind", p.kind, kHoverKinds);

  bool spec = out.kind == HoverKind::Spec;
  if (spec != (p.summary && p.description && p.reference))
    support::bad_properties(query, pattern,
                            "spec patterns and only they take summary, description and reference");
  if (!spec && (p.summary || p.description || p.reference))
    support::bad_properties(query, pattern, "hover.spec properties on a pattern that is not spec");
  if (spec) {
    out.summary = std::move(*p.summary);
    out.description = std::move(*p.description);
    out.reference = std::move(*p.reference);
    std::string_view chapter = std::string_view(out.reference).substr(0, out.reference.find('.'));
    if (!chapter.empty()) out.chapter = std::string(chapter);
  }
  return out;
}

struct HoverQuery {
  const support::Query& query;
  std::vector<HoverPattern> patterns;
  uint32_t range;
};

const HoverQuery& hover_query() {
  static const HoverQuery table = [] {
    const support::Query& query = support::get_query(support::QueryId::Hover);
    std::vector<HoverPattern> patterns = support::decode_patterns<HoverProperties>(
        query, kHoverFields, [&](uint32_t pattern, HoverProperties p) {
          return decode_pattern(query, pattern, std::move(p));
        });
    return HoverQuery{query, std::move(patterns), query.capture_id("range")};
  }();
  return table;
}

}  // namespace

support::Result<std::optional<Hover>> hover_at(const Document& doc, const support::Tree& tree,
                                               uint32_t offset,
                                               const support::CancelFlag& cancel) {
  const HoverQuery& hq = hover_query();
  support::QueryRun run(hq.query, tree.root(), doc.text,
                        {.range = support::ByteRange{offset, offset + 1}, .cancel = &cancel});

  std::optional<Hover> best;
  uint32_t best_pattern = 0;
  std::optional<support::Result<LocalsTable>> locals;
  while (auto m = run.next_match()) {
    if (m->pattern < best_pattern) continue;
    auto node = m->capture(hq.range);
    if (!node) return support::fail("should have range capture");
    support::SourceRange range = support::node_range(*node);
    if (offset < range.start_byte || offset > range.end_byte) continue;
    std::string_view text = support::node_text(*node, doc.text);
    if (!support::is_valid_utf8(text)) return support::fail("invalid utf-8");

    const HoverPattern& pattern = hq.patterns[m->pattern];
    switch (pattern.kind) {
      case HoverKind::Spec:
        if (!pattern.chapter) return support::fail("should be valid JLS spec ref");
        best = Hover{SpecHover{std::string(text), pattern.summary, pattern.description,
                               pattern.reference, *pattern.chapter},
                     range};
        break;
      case HoverKind::Reference: {
        // The locals table is built for the first name under the cursor
        // only: it takes a query over the whole document, which a keyword
        // hover has no use for.
        if (!locals) locals.emplace(build_locals(tree, doc.text, cancel));
        if (!*locals) return support::fail(locals->error());
        const LocalDefinition* local = (*locals)->resolve(text, range.start_byte);
        // A name that is no local here (a member, a type) leaves the best
        // answer as it was: `var` stays a contextual keyword.
        if (local == nullptr) continue;
        if (local->local_type >= kTokenTypes.size()) return support::fail("valid token type");
        std::string_view type = local_type_text(*local, doc.text).value_or("var");
        if (!support::is_valid_utf8(type)) return support::fail("invalid utf-8");
        best = Hover{ReferenceHover{std::string(type), std::string(text),
                                    kTokenTypes[local->local_type]},
                     range};
        break;
      }
      case HoverKind::Bail:
        best.reset();
        break;
    }
    best_pattern = m->pattern;
  }
  return best;
}

std::string jls_link(std::string_view chapter, std::string_view reference) {
  std::string out(kJlsBase);
  out += "/jls-";
  out += chapter;
  out += ".html#jls-";
  out += reference;
  return out;
}

std::string render_hover(const HoverContent& content, MarkupKind kind) {
  std::string out;
  if (const auto* spec = std::get_if<SpecHover>(&content)) {
    std::string link = jls_link(spec->chapter, spec->reference);
    if (kind == MarkupKind::Markdown) {
      out = "```java\n" + spec->text + "\n```\n---\n`" + std::string(spec->summary) + "`\n\n" +
            std::string(spec->description) + "\n\n[JLS \u00A7" + std::string(spec->reference) +
            "](" + link + ")\n";
    } else {
      out = spec->text + "\n---\n" + std::string(spec->summary) + "\n\n" +
            std::string(spec->description) + "\n\nJLS \u00A7" + std::string(spec->reference) +
            ": " + link + "\n";
    }
  } else {
    const auto& ref = std::get<ReferenceHover>(content);
    if (kind == MarkupKind::Markdown)
      out = "```java\n" + ref.type + " " + ref.name + "\n```\n---\n`" + std::string(ref.role) +
            "`\n";
    else
      out = ref.type + " " + ref.name + "\n---\n" + std::string(ref.role) + "\n";
  }
  return out;
}

MarkupKind hover_markup(const ServerState& state) {
  return state.client.hover_markdown ? MarkupKind::Markdown : MarkupKind::PlainText;
}

namespace {


}  // namespace

support::Result<json> handle_hover(const RequestContext& ctx) {
  const Document& doc = *ctx.document;
  auto position = read_position_params(ctx.params);
  if (!position) return support::fail(std::move(position.error()));

  support::Tree tree = doc.tree.copy();
  auto offset = position_to_offset(doc.lines, ctx.state.encoding, *position);
  if (!offset)
    return support::fail(offset.error() == PositionError::BadCharacter ? "should decode"
                                                                       : "should be valid offset");
  auto found = hover_at(doc, tree, *offset, ctx.cancel);
  if (!found) return support::fail(std::move(found.error()));
  if (!*found) return json(nullptr);

  const Hover& hover = **found;
  const support::SourceRange& r = hover.range;
  auto range = span_to_lsp_range(ctx.state.encoding, r, doc.lines);
  if (!range) return support::fail("valid range");
  MarkupKind kind = hover_markup(ctx.state);
  return json{{"contents",
               {{"kind", kind == MarkupKind::Markdown ? "markdown" : "plaintext"},
                {"value", render_hover(hover.content, kind)}}},
              {"range", write_range(*range)}};
}

}  // namespace vorel::lsp
