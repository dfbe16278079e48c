#include "lsp/protocol.h"

#include <initializer_list>
#include <limits>
#include <string_view>

namespace vorel::lsp {

using nlohmann::json;

namespace {

support::Result<const json*> field(const json& object, const char* name) {
  if (!object.is_object()) return support::fail(std::string("invalid type: expected an object with field `") + name + "`");
  auto it = object.find(name);
  if (it == object.end()) return support::fail(std::string("missing field `") + name + "`");
  return &*it;
}

support::Result<std::string> string_field(const json& object, const char* name) {
  auto f = field(object, name);
  if (!f) return support::fail(std::move(f.error()));
  if (!(*f)->is_string())
    return support::fail(std::string("invalid type: field `") + name + "`, expected a string");
  return (*f)->get<std::string>();
}

support::Result<int32_t> i32_field(const json& object, const char* name) {
  auto f = field(object, name);
  if (!f) return support::fail(std::move(f.error()));
  const json& v = **f;
  if (!v.is_number_integer() ||
      (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{std::numeric_limits<int32_t>::max()}) ||
      (!v.is_number_unsigned() && (v.get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                                   v.get<int64_t>() > std::numeric_limits<int32_t>::max())))
    return support::fail(std::string("invalid value: field `") + name + "`, expected i32");
  return static_cast<int32_t>(v.get<int64_t>());
}

support::Result<uint32_t> u32_field(const json& object, const char* name) {
  auto f = field(object, name);
  if (!f) return support::fail(std::move(f.error()));
  const json& v = **f;
  if (!v.is_number_integer() || (!v.is_number_unsigned() && v.get<int64_t>() < 0) ||
      v.get<uint64_t>() > std::numeric_limits<uint32_t>::max())
    return support::fail(std::string("invalid value: field `") + name + "`, expected u32");
  return static_cast<uint32_t>(v.get<uint64_t>());
}

}  // namespace

support::Result<LspPosition> read_position(const json& value) {
  auto line = u32_field(value, "line");
  if (!line) return support::fail(std::move(line.error()));
  auto character = u32_field(value, "character");
  if (!character) return support::fail(std::move(character.error()));
  return LspPosition{*line, *character};
}

support::Result<LspRange> read_range(const json& value) {
  auto start = field(value, "start");
  if (!start) return support::fail(std::move(start.error()));
  auto end = field(value, "end");
  if (!end) return support::fail(std::move(end.error()));
  auto s = read_position(**start);
  if (!s) return support::fail(std::move(s.error()));
  auto e = read_position(**end);
  if (!e) return support::fail(std::move(e.error()));
  return LspRange{*s, *e};
}

support::Result<LspPosition> read_position_params(const json& params) {
  auto position = field(params, "position");
  if (!position) return support::fail(std::move(position.error()));
  return read_position(**position);
}

support::Result<LspRange> read_range_params(const json& params) {
  auto range = field(params, "range");
  if (!range) return support::fail(std::move(range.error()));
  return read_range(**range);
}

std::optional<WorkspaceFolder> read_workspace_folder(const json& value) {
  auto uri = string_field(value, "uri");
  auto name = string_field(value, "name");
  if (!uri || !name) return std::nullopt;
  return WorkspaceFolder{std::move(*uri), std::move(*name)};
}

support::Result<TextDocumentItem> read_did_open(const json& params) {
  auto doc = field(params, "textDocument");
  if (!doc) return support::fail(std::move(doc.error()));
  TextDocumentItem item;
  auto uri = string_field(**doc, "uri");
  if (!uri) return support::fail(std::move(uri.error()));
  auto language = string_field(**doc, "languageId");
  if (!language) return support::fail(std::move(language.error()));
  auto version = i32_field(**doc, "version");
  if (!version) return support::fail(std::move(version.error()));
  auto text = string_field(**doc, "text");
  if (!text) return support::fail(std::move(text.error()));
  return TextDocumentItem{std::move(*uri), std::move(*language), *version, std::move(*text)};
}

support::Result<DidChangeParams> read_did_change(const json& params) {
  auto doc = field(params, "textDocument");
  if (!doc) return support::fail(std::move(doc.error()));
  DidChangeParams out;
  auto uri = string_field(**doc, "uri");
  if (!uri) return support::fail(std::move(uri.error()));
  auto version = i32_field(**doc, "version");
  if (!version) return support::fail(std::move(version.error()));
  out.uri = std::move(*uri);
  out.version = *version;
  auto changes = field(params, "contentChanges");
  if (!changes) return support::fail(std::move(changes.error()));
  if (!(*changes)->is_array())
    return support::fail("invalid type: field `contentChanges`, expected a sequence");
  for (const json& c : **changes) {
    ContentChange change;
    auto text = string_field(c, "text");
    if (!text) return support::fail(std::move(text.error()));
    change.text = std::move(*text);
    if (auto r = c.find("range"); r != c.end() && !r->is_null()) {
      auto range = read_range(*r);
      if (!range) return support::fail(std::move(range.error()));
      change.range = *range;
    }
    out.changes.push_back(std::move(change));
  }
  return out;
}

support::Result<std::string> read_text_document_uri(const json& params) {
  auto doc = field(params, "textDocument");
  if (!doc) return support::fail(std::move(doc.error()));
  return string_field(**doc, "uri");
}

support::Result<RequestId> read_cancel_id(const json& params) {
  auto id = field(params, "id");
  if (!id) return support::fail(std::move(id.error()));
  auto parsed = id_from_json(**id);
  if (!parsed) return support::fail("invalid type: field `id`, expected an integer or a string");
  return *parsed;
}

support::Result<ResolveData> read_resolve_data(const json& item) {
  if (!item.is_object() || !item.contains("data") || item["data"].is_null())
    return support::fail("data should be preserved");
  const json& data = item["data"];
  auto uri = string_field(data, "uri");
  if (!uri) return support::fail(std::move(uri.error()));
  auto version = i32_field(data, "version");
  if (!version) return support::fail(std::move(version.error()));
  return ResolveData{std::move(*uri), *version};
}

namespace {

// The value at `path` below `at`, or null when a step is absent.
const json* at_path(const json& at, std::initializer_list<std::string_view> path) {
  const json* value = &at;
  for (std::string_view key : path) {
    if (!value->is_object()) return nullptr;
    auto it = value->find(key);
    if (it == value->end()) return nullptr;
    value = &*it;
  }
  return value;
}

bool flag_at(const json& at, std::initializer_list<std::string_view> path) {
  const json* value = at_path(at, path);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

// Whether the string array at `path` holds `name`.
bool lists(const json& at, std::initializer_list<std::string_view> path, std::string_view name) {
  const json* list = at_path(at, path);
  if (list == nullptr || !list->is_array()) return false;
  for (const json& entry : *list)
    if (entry.is_string() && entry.get_ref<const std::string&>() == name) return true;
  return false;
}

DiagnosticClientFlags diagnostic_flags(const json& c, std::string_view set) {
  return {flag_at(c, {"textDocument", set, "relatedInformation"}),
          flag_at(c, {"textDocument", set, "codeDescriptionSupport"}),
          flag_at(c, {"textDocument", set, "dataSupport"})};
}

}  // namespace

ClientCapabilities read_client_capabilities(const json& c) {
  ClientCapabilities out;
  if (const json* list = at_path(c, {"general", "positionEncodings"});
      list != nullptr && list->is_array() && !list->empty() && (*list)[0].is_string())
    out.first_position_encoding = (*list)[0].get<std::string>();
  const json* formats = at_path(c, {"textDocument", "hover", "contentFormat"});
  out.hover_markdown = formats != nullptr && formats->is_array() && !formats->empty() &&
                       (*formats)[0] == "markdown";
  const std::initializer_list<std::string_view> hint = {"textDocument", "inlayHint",
                                                        "resolveSupport", "properties"};
  out.inlay_hint_resolve =
      lists(c, hint, "textEdits") &&
      (lists(c, hint, "label.location") || lists(c, hint, "location"));
  out.code_action_resolve_edit =
      lists(c, {"textDocument", "codeAction", "resolveSupport", "properties"}, "edit");
  out.code_action_data = flag_at(c, {"textDocument", "codeAction", "dataSupport"});
  out.hierarchical_symbols =
      flag_at(c, {"textDocument", "documentSymbol", "hierarchicalDocumentSymbolSupport"});
  const json* tags = at_path(c, {"textDocument", "documentSymbol", "tagSupport"});
  out.symbol_tags = tags != nullptr && !tags->is_null();
  out.diagnostic_pull = at_path(c, {"textDocument", "diagnostic"}) != nullptr;
  out.publish_diagnostics = diagnostic_flags(c, "publishDiagnostics");
  out.pull_diagnostics = diagnostic_flags(c, "diagnostic");
  out.diagnostic_markup_message =
      flag_at(c, {"textDocument", "diagnostic", "markupMessageSupport"});
  out.publish_version = flag_at(c, {"textDocument", "publishDiagnostics", "versionSupport"});
  out.work_done_progress = flag_at(c, {"window", "workDoneProgress"});
  out.document_changes = flag_at(c, {"workspace", "workspaceEdit", "documentChanges"});
  out.definition_link = flag_at(c, {"textDocument", "definition", "linkSupport"});
  auto dynamic = [&](std::string_view group, std::string_view feature) {
    return flag_at(c, {group, feature, "dynamicRegistration"});
  };
  out.dynamic = {dynamic("textDocument", "synchronization"),
                 dynamic("textDocument", "codeAction"),
                 dynamic("textDocument", "definition"),
                 dynamic("textDocument", "diagnostic"),
                 dynamic("textDocument", "documentHighlight"),
                 dynamic("textDocument", "documentSymbol"),
                 dynamic("textDocument", "foldingRange"),
                 dynamic("textDocument", "hover"),
                 dynamic("textDocument", "inlayHint"),
                 dynamic("textDocument", "selectionRange"),
                 dynamic("textDocument", "semanticTokens"),
                 dynamic("workspace", "symbol")};
  return out;
}

nlohmann::json write_position(const LspPosition& position) {
  return {{"line", position.line}, {"character", position.character}};
}

nlohmann::json write_range(const LspRange& range) {
  return {{"start", write_position(range.start)}, {"end", write_position(range.end)}};
}

}  // namespace vorel::lsp
