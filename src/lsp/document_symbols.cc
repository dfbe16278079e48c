#include "lsp/document_symbols.h"

#include <array>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "lsp/json_text.h"
#include "lsp/protocol.h"
#include "support/anchors.h"
#include "support/text.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;
using support::SourceRange;

struct SymbolProperties {
  std::optional<std::string> kind, piece;
};
constexpr support::PropertyField<SymbolProperties> kSymbolFields[] = {
    {"symbol.kind", &SymbolProperties::kind}, {"symbol.piece", &SymbolProperties::piece}};
constexpr support::PropertyName<SymbolKind> kSymbolKinds[] = {
    {"object", SymbolKind::Object},
    {"interface", SymbolKind::Interface},
    {"class", SymbolKind::Class},
    {"enum", SymbolKind::Enum},
    {"struct", SymbolKind::Struct},
    {"property", SymbolKind::Property},
    {"constructor", SymbolKind::Constructor},
    {"constant", SymbolKind::Constant},
    {"enum_member", SymbolKind::EnumMember},
    {"field", SymbolKind::Field},
    {"function", SymbolKind::Function},
    {"method", SymbolKind::Method},
};

// What a pattern's match is: a symbol, or a piece added to one.
enum class Piece { None, Signature, Marker };
constexpr support::PropertyName<Piece> kPieces[] = {
    {"signature", Piece::Signature},
    {"marker", Piece::Marker},
};

struct SymbolPattern {
  SymbolKind kind = SymbolKind::Object;  // for a symbol
  Piece piece = Piece::None;
};

// The query with its per-pattern rows and capture ids, decoded once.
struct SymbolsQuery {
  const support::Query* query = nullptr;
  std::vector<SymbolPattern> patterns;  // by pattern index
  uint32_t range = 0;
  uint32_t selection = 0;
  uint32_t detail = 0;
  uint32_t parameters = 0;
  uint32_t signature = 0;
  uint32_t modifiers = 0;
  uint32_t marker = 0;
};

const SymbolsQuery& symbols_query() {
  static const SymbolsQuery decoded = [] {
    SymbolsQuery q;
    const support::Query& query = support::get_query(support::QueryId::DocumentSymbols);
    q.query = &query;
    q.patterns = support::decode_patterns<SymbolProperties>(
        query, kSymbolFields, [&](uint32_t pattern, const SymbolProperties& p) {
          SymbolPattern row;
          row.piece = support::property_value<Piece>(query, pattern, "symbol.piece", p.piece, kPieces)
                          .value_or(Piece::None);
          if (row.piece == Piece::None)
            row.kind = support::required_value<SymbolKind>(query, pattern, "symbol.kind", p.kind,
                                                           kSymbolKinds);
          return row;
        });
    q.range = query.capture_id("range");
    q.selection = query.capture_id("selection");
    q.detail = query.capture_id("detail");
    q.parameters = query.capture_id("parameters");
    q.signature = query.capture_id("signature");
    q.modifiers = query.capture_id("modifiers");
    q.marker = query.capture_id("marker");
    return q;
  }();
  return decoded;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

// Unicode White_Space trimmed from both ends of valid UTF-8.
std::string_view trim_white_space(std::string_view text) {
  size_t first = text.size(), last = 0, pos = 0;
  while (pos < text.size()) {
    size_t at = pos;
    auto c = support::decode_utf8(text, pos);
    if (c && is_white_space(*c)) continue;
    if (first == text.size()) first = at;
    last = pos;
  }
  return first == text.size() ? std::string_view{} : text.substr(first, last - first);
}

support::Result<std::string_view> checked_text(TSNode node, std::string_view source) {
  std::string_view text = support::node_text(node, source);
  if (!support::is_valid_utf8(text)) return support::fail("invalid utf-8");
  return text;
}

struct OpenAncestor {
  uint32_t record;
  uint32_t start_byte;
  uint32_t end_byte;
};

}  // namespace

support::Result<DocumentOutline> document_symbols(const Document& doc,
                                                  const support::CancelFlag& cancel,
                                                  const support::Helpers* helpers) {
  const SymbolsQuery& q = symbols_query();
  support::Tree tree = doc.tree.copy();
  // Declarations are few among a file's nodes: running the query at each of
  // them alone costs a fraction of a cursor walking the whole tree.
  support::MatchList matches =
      support::run_anchored(support::QueryId::DocumentSymbols, tree, doc.text,
                            {.cancel = &cancel, .parts = walk_parts(doc), .helpers = helpers});
  // A declaration's modifiers are its first child: a `@Deprecated` among
  // them marks the symbol that starts where they start.
  std::unordered_set<uint32_t> deprecated_starts;
  for (size_t i = 0; i < matches.size(); ++i) {
    const support::Match m = matches.match(i);
    if (q.patterns[m.pattern].piece != Piece::Marker) continue;
    auto modifiers = m.capture(q.modifiers);
    auto marker = m.capture(q.marker);
    if (!modifiers || !marker) return support::fail("marker captures should exist");
    if (support::node_text(*marker, doc.text) == "Deprecated")
      deprecated_starts.insert(ts_node_start_byte(*modifiers));
  }

  DocumentOutline out;
  std::vector<OpenAncestor> open;
  // The symbol whose parameter list the pieces that follow belong to: they
  // come after its own match and before anything inside its body.
  struct SignatureOwner {
    uint32_t record;
    uint32_t list_start;
    bool named_piece_seen = false;
  };
  std::optional<SignatureOwner> owner;
  for (size_t i = 0; i < matches.size(); ++i) {
    const support::Match m = matches.match(i);
    const SymbolPattern& pattern = q.patterns[m.pattern];
    if (pattern.piece == Piece::Marker) continue;
    if (pattern.piece == Piece::Signature) {
      auto list = m.capture(q.parameters);
      if (!list) return support::fail("parameters capture should exist");
      if (!owner || owner->list_start != ts_node_start_byte(*list)) continue;
      std::string& name = out.records[owner->record].name;
      for (const TSQueryCapture& c : m.captures) {
        if (c.index != q.signature) continue;
        auto piece = checked_text(c.node, doc.text);
        if (!piece) return tl::make_unexpected(std::move(piece.error()));
        // Types are separated by commas; the brackets of a C-style array
        // parameter (`long c[]`) belong to the type before them.
        if (ts_node_is_named(c.node)) {
          if (owner->named_piece_seen && support::node_kind(c.node) != "dimensions") name += ',';
          owner->named_piece_seen = true;
        }
        name += *piece;
      }
      continue;
    }

    auto range_node = m.capture(q.range);
    if (!range_node) return support::fail("range capture should exist");
    SourceRange range = support::node_range(*range_node);
    while (!open.empty() && open.back().end_byte <= range.start_byte) open.pop_back();

    auto selection_node = m.capture(q.selection);
    if (!selection_node) return support::fail("selection capture should exist");
    auto selection_text = checked_text(*selection_node, doc.text);
    if (!selection_text) return tl::make_unexpected(std::move(selection_text.error()));

    SymbolRecord record;
    record.kind = pattern.kind;
    record.name = *selection_text;
    record.range = range;
    record.selection = support::node_range(*selection_node);
    record.deprecated = deprecated_starts.contains(range.start_byte);
    if (auto detail_node = m.capture(q.detail)) {
      auto detail = checked_text(*detail_node, doc.text);
      if (!detail) return tl::make_unexpected(std::move(detail.error()));
      record.detail = std::string(trim_white_space(*detail));
    }

    auto index = static_cast<uint32_t>(out.records.size());
    if (auto list = m.capture(q.parameters)) owner = SignatureOwner{index, ts_node_start_byte(*list)};
    out.records.push_back(std::move(record));
    if (!open.empty() && open.back().start_byte <= range.start_byte &&
        open.back().end_byte >= range.end_byte) {
      out.records[open.back().record].children.push_back(index);
    } else {
      out.roots.push_back(index);
    }
    open.push_back({index, range.start_byte, range.end_byte});
  }
  return out;
}

namespace {

support::Result<LspRange> lsp_range(const SourceRange& r, const Document& doc,
                                     PositionEncoding encoding) {
  auto range = span_to_lsp_range(encoding, r, doc.lines);
  if (!range) return support::fail("valid range");
  return *range;
}

// The answer is written as text straight from the records: for a file with
// many members a tree of JSON values cost more than finding the symbols.
// Both forms walk the records with an explicit stack, since nesting follows
// the input. Keys are written in sorted order, as the JSON library writes
// them.
struct Writer {
  const DocumentOutline& outline;
  const Document& doc;
  PositionEncoding encoding;
  JsonText out{outline.records.size() * 200 + 16};

  // A symbol whose object is open, with its converted spans and the next
  // child to write.
  struct Open {
    const SymbolRecord* record;
    uint32_t index;
    LspRange range;
    LspRange selection;
    size_t next_child = 0;
  };
  std::vector<Open> open;

  const SymbolRecord* record(uint32_t index) const {
    return index < outline.records.size() ? &outline.records[index] : nullptr;
  }

  // Converts the symbol's spans and pushes it.
  support::Result<> enter(uint32_t index) {
    const SymbolRecord* r = record(index);
    if (r == nullptr) return support::fail("valid index");
    auto range = lsp_range(r->range, doc, encoding);
    if (!range) return tl::make_unexpected(std::move(range.error()));
    auto selection = lsp_range(r->selection, doc, encoding);
    if (!selection) return tl::make_unexpected(std::move(selection.error()));
    open.push_back({r, index, *range, *selection});
    return {};
  }

  // Records follow their parents, so a child's index is greater than its
  // parent's; requiring it keeps a damaged outline from looping.
  support::Result<> enter_child(Open& parent) {
    uint32_t index = parent.record->children[parent.next_child++];
    if (index <= parent.index) return support::fail("valid index");
    return enter(index);
  }

  // DocumentSymbol: `children` sorts first, so a symbol's own fields follow
  // its children.
  support::Result<> hierarchical(uint32_t root) {
    if (auto r = enter(root); !r) return r;
    out.begin_object();
    if (!open.back().record->children.empty()) out.key("children").begin_array();
    while (!open.empty()) {
      Open& top = open.back();
      if (top.next_child < top.record->children.size()) {
        if (auto r = enter_child(top); !r) return r;
        out.begin_object();
        if (!open.back().record->children.empty()) out.key("children").begin_array();
        continue;
      }
      const SymbolRecord& r = *top.record;
      if (!r.children.empty()) out.end_array();
      if (r.detail) out.key("detail").string(*r.detail);
      out.key("kind").number(static_cast<uint64_t>(r.kind));
      out.key("name").string(r.name);
      out.key("range").range(top.range);
      out.key("selectionRange").range(top.selection);
      if (r.deprecated) out.key("tags").begin_array().number(1).end_array();
      out.end_object();
      open.pop_back();
    }
    return {};
  }

  // SymbolInformation, depth first, each symbol before its children.
  support::Result<> flat(uint32_t root, const std::string& uri, bool tag_support) {
    if (auto r = enter(root); !r) return r;
    write_flat(nullptr, uri, tag_support);
    while (!open.empty()) {
      Open& top = open.back();
      if (top.next_child == top.record->children.size()) {
        open.pop_back();
        continue;
      }
      const SymbolRecord* parent = top.record;
      if (auto r = enter_child(top); !r) return r;
      write_flat(parent, uri, tag_support);
    }
    return {};
  }

  void write_flat(const SymbolRecord* parent, const std::string& uri, bool tag_support) {
    const Open& symbol = open.back();
    const SymbolRecord& r = *symbol.record;
    out.begin_object();
    if (parent != nullptr) out.key("containerName").string(parent->name);
    out.key("kind").number(static_cast<uint64_t>(r.kind));
    out.key("location").begin_object();
    out.key("range").range(symbol.range);
    out.key("uri").json_text(uri);
    out.end_object();
    out.key("name").string(r.name);
    if (tag_support && r.deprecated) out.key("tags").begin_array().number(1).end_array();
    out.end_object();
  }
};

}  // namespace

support::Result<RawJson> outline_text(const DocumentOutline& outline, const Document& doc,
                                      const ServerState& state, const json& uri) {
  Writer writer{outline, doc, state.encoding};
  writer.out.begin_array();
  if (state.client.hierarchical_symbols) {
    for (uint32_t root : outline.roots)
      if (auto r = writer.hierarchical(root); !r) return tl::make_unexpected(std::move(r.error()));
  } else {
    bool tag_support = state.client.symbol_tags;
    const std::string uri_text = uri.dump(-1, ' ', false, json::error_handler_t::replace);
    for (uint32_t root : outline.roots)
      if (auto r = writer.flat(root, uri_text, tag_support); !r)
        return tl::make_unexpected(std::move(r.error()));
  }
  return std::move(writer.out.end_array()).take();
}

support::Result<RawJson> handle_document_symbols(const RequestContext& ctx) {
  auto outline = document_symbols(*ctx.document, ctx.cancel, helpers_of(ctx.services));
  if (!outline) return tl::make_unexpected(std::move(outline.error()));
  return outline_text(*outline, *ctx.document, ctx.state, json(ctx.uri));
}

}  // namespace vorel::lsp
