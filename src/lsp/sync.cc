#include "lsp/sync.h"

#include <limits>

#include "lsp/server_diagnostics.h"

namespace vorel::lsp {

using nlohmann::json;

support::Result<DocumentRef> DocumentStore::resolve(std::string_view uri) const {
  const auto* entry = find(uri);
  if (entry == nullptr) return support::fail("document not open: " + std::string(uri));
  if (!*entry) return support::fail("non-java document: " + std::string(uri));
  // The same clear error from every feature, instead of results the queries
  // would quietly cut short at their depth limit.
  if ((**entry)->too_deep) return support::fail(std::string(support::kNestedTooDeeply));
  return **entry;
}

const std::optional<DocumentRef>* DocumentStore::find(std::string_view uri) const {
  auto it = entries_.find(std::string(uri));
  return it == entries_.end() ? nullptr : &it->second;
}

bool DocumentStore::put(const std::string& uri, std::optional<DocumentRef> document) {
  auto [it, inserted] = entries_.insert_or_assign(uri, std::move(document));
  return !inserted;
}

bool DocumentStore::erase(const std::string& uri) { return entries_.erase(uri) > 0; }

namespace {

bool on_boundary(std::string_view text, uint32_t offset) {
  return offset == text.size() ||
         (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80);
}

TSPoint point(LineColumn at) { return TSPoint{at.line, at.column}; }

}  // namespace

support::Result<DocumentRef> apply_changes(support::Parser& parser, const Document& current,
                                           std::span<const ContentChange> changes,
                                           PositionEncoding encoding, int32_t version) {
  std::string text = current.text;
  support::Tree tree = current.tree.copy();
  LineTable lines = current.lines;
  for (const auto& change : changes) {
    uint32_t start = 0, old_end = 0;
    TSPoint start_point{0, 0}, old_end_point{0, 0};
    if (!change.range) {
      auto end = locate_offset(lines, static_cast<uint32_t>(text.size()));
      if (!end) return support::fail("illegal range");
      old_end = static_cast<uint32_t>(text.size());
      old_end_point = point(*end);
    } else {
      auto span = lsp_range_to_span(encoding, *change.range, lines);
      if (!span) return support::fail("illegal range");
      start = span->start_offset;
      old_end = span->end_offset;
      start_point = TSPoint{span->start_line, span->start_column};
      old_end_point = TSPoint{span->end_line, span->end_column};
    }
    if (start > old_end || old_end > text.size() || !on_boundary(text, start) ||
        !on_boundary(text, old_end))
      return support::fail("illegal slice");
    text.replace(start, old_end - start, change.text);

    uint64_t new_end = uint64_t{start} + change.text.size();
    if (new_end < start) return support::fail("overflow");
    if (new_end > std::numeric_limits<uint32_t>::max()) return support::fail("illegal range");
    auto rebuilt = LineTable::build(text);
    if (!rebuilt) return support::fail(std::move(rebuilt.error()));
    lines = std::move(*rebuilt);
    auto new_end_at = locate_offset(lines, static_cast<uint32_t>(new_end));
    if (!new_end_at) return support::fail("illegal range");

    TSInputEdit edit{start,       old_end,       static_cast<uint32_t>(new_end),
                     start_point, old_end_point, point(*new_end_at)};
    ts_tree_edit(tree.get(), &edit);
  }
  // An incremental reparse reuses what error recovery built for the old
  // text, and from such a tree tree-sitter can keep an error that a parse
  // from scratch of the same text does not have: a file that is valid again
  // would go on showing a syntax error. So a tree with errors is always a
  // parse from scratch: at once when the old tree had errors, and again when
  // the incremental result has some. Typing in a valid file stays
  // incremental.
  const bool old_has_error = ts_node_has_error(ts_tree_root_node(current.tree.get()));
  const auto size = static_cast<uint32_t>(text.size());
  parser.reset();
  TSTree* reparsed =
      ts_parser_parse_string(parser.get(), old_has_error ? nullptr : tree.get(), text.data(), size);
  if (reparsed != nullptr && !old_has_error && ts_node_has_error(ts_tree_root_node(reparsed))) {
    ts_tree_delete(reparsed);
    parser.reset();
    reparsed = ts_parser_parse_string(parser.get(), nullptr, text.data(), size);
  }
  if (reparsed == nullptr) return support::fail("broken parser setup");
  support::Tree new_tree(reparsed);
  const bool too_deep = support::deeper_than(new_tree, support::kMaxCheckedDepth);
  return std::make_shared<const Document>(Document{std::move(text), version, std::move(new_tree),
                                                   std::move(lines), current.folder, too_deep});
}

bool push_mode(const ServerState& state) {
  return !state.client.diagnostic_pull;
}

namespace {

Message publish(const ServerState& state, const std::string& uri, std::optional<int32_t> version,
                json diagnostics) {
  json params = {{"uri", uri}};
  if (version && state.client.publish_version)
    params["version"] = *version;
  params["diagnostics"] = std::move(diagnostics);
  return Notification{"textDocument/publishDiagnostics", std::move(params)};
}

}  // namespace

support::Result<std::optional<Message>> did_open(SyncContext& sync, const json& params) {
  auto item = read_did_open(params);
  if (!item) return support::fail(std::move(item.error()));
  // Indexing comes first, for every language, before the next message.
  FolderEntry* folder = sync.folders.find_for(item->uri);
  if (folder != nullptr) {
    if (auto indexed = ensure_indexed(*folder, sync.indexing); !indexed)
      return support::fail(std::move(indexed.error()));
  }
  if (item->language_id != "java") {
    sync.store.put(item->uri, std::nullopt);
    return support::fail("non-java language_id: " + item->language_id);
  }
  std::optional<std::string> folder_uri;
  if (folder != nullptr) folder_uri = folder->uri;
  auto doc = parse_document(sync.parser, std::move(item->text), item->version, folder_uri);
  if (!doc) return support::fail(std::move(doc.error()));
  // Kept, so that later changes apply to the editor's text, but not checked.
  if ((*doc)->too_deep) {
    sync.store.put(item->uri, *doc);
    return support::fail(std::string(support::kNestedTooDeeply));
  }
  std::optional<json> diagnostics;
  if (push_mode(sync.state)) {
    auto computed = push_diagnostics(sync.state, **doc, item->uri, PushCause::Opened);
    if (!computed) return support::fail(std::move(computed.error()));
    diagnostics = std::move(*computed);
  }
  if (sync.store.put(item->uri, *doc)) return support::fail("was previously already open");
  if (!diagnostics) return std::optional<Message>();
  return std::optional<Message>(
      publish(sync.state, item->uri, item->version, std::move(*diagnostics)));
}

support::Result<std::optional<Message>> did_change(SyncContext& sync, const json& params) {
  auto change = read_did_change(params);
  if (!change) return support::fail(std::move(change.error()));
  const auto* entry = sync.store.find(change->uri);
  if (entry == nullptr) return support::fail("document not open");
  if (!*entry) return std::optional<Message>();  // a non-Java document: ignored
  auto doc = apply_changes(sync.parser, ***entry, change->changes, sync.state.encoding,
                           change->version);
  if (!doc) return support::fail(std::move(doc.error()));
  if ((*doc)->too_deep) {
    sync.store.put(change->uri, *doc);
    return support::fail(std::string(support::kNestedTooDeeply));
  }
  std::optional<json> diagnostics;
  if (push_mode(sync.state)) {
    auto computed = push_diagnostics(sync.state, **doc, change->uri, PushCause::Edited);
    if (!computed) return support::fail(std::move(computed.error()));
    diagnostics = std::move(*computed);
  }
  sync.store.put(change->uri, *doc);
  if (!diagnostics) return std::optional<Message>();
  return std::optional<Message>(
      publish(sync.state, change->uri, change->version, std::move(*diagnostics)));
}

support::Result<std::optional<Message>> did_close(SyncContext& sync, const json& params) {
  auto uri = read_text_document_uri(params);
  if (!uri) return support::fail(std::move(uri.error()));
  if (!sync.store.erase(*uri)) return support::fail("was not previously open");
  if (!push_mode(sync.state)) return std::optional<Message>();
  return std::optional<Message>(publish(sync.state, *uri, std::nullopt, json::array()));
}

}  // namespace vorel::lsp
