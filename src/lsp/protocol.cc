#include "lsp/protocol.h"

#include <limits>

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

nlohmann::json write_position(const LspPosition& position) {
  return {{"line", position.line}, {"character", position.character}};
}

nlohmann::json write_range(const LspRange& range) {
  return {{"start", write_position(range.start)}, {"end", write_position(range.end)}};
}

}  // namespace vorel::lsp
