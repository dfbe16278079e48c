#include "lsp/code_actions.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_map>

#include "lsp/protocol.h"
#include "lsp/server_diagnostics.h"
#include "lsp/uri.h"
#include "support/diagnostics.h"
#include "support/organize_imports.h"
#include "support/rules.h"
#include "support/text.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

constexpr std::string_view kQuickFix = "quickfix";
constexpr std::string_view kSource = "source";
constexpr std::string_view kOrganizeImports = "source.organizeImports";
constexpr std::string_view kFixAll = "source.fixAll";

// The reader's words for a value of the wrong type.
std::string value_description(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    case json::value_t::string: return "string " + value.dump();
    case json::value_t::array: return "sequence";
    default: return "map";
  }
}

support::Error invalid_type(const json& value, std::string_view expected) {
  return support::Error("invalid type: " + value_description(value) + ", expected " +
                        std::string(expected));
}

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Rule name -> row. Rows that share a name share their fix, so the first
// row of a name serves.
const support::Rule* rule_by_name(std::string_view name) {
  static const std::unordered_map<std::string_view, const support::Rule*> map = [] {
    std::unordered_map<std::string_view, const support::Rule*> m;
    for (const support::Rule& rule : support::rule_table()) m.try_emplace(rule.name, &rule);
    return m;
  }();
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second;
}

// Whether `only` (present) lists one of `kinds`.
bool lists(const json& only, std::initializer_list<std::string_view> kinds) {
  return std::any_of(only.begin(), only.end(), [&](const json& k) {
    return k.is_string() && std::find(kinds.begin(), kinds.end(),
                                      k.get_ref<const std::string&>()) != kinds.end();
  });
}

json source_action(std::string_view title, std::string_view kind, const json& data) {
  return json{{"title", title}, {"kind", kind}, {"data", data}};
}

support::Result<std::optional<support::FixEdit>> quick_fix(const json& action,
                                                           const Document& doc,
                                                           const support::Tree& tree,
                                                           PositionEncoding encoding) {
  const json* diagnostics = member(action, "diagnostics");
  if (diagnostics == nullptr || !diagnostics->is_array() || diagnostics->empty())
    return support::fail("missing diagnostics");
  const json& diagnostic = (*diagnostics)[0];
  const json* range_json = member(diagnostic, "range");
  auto range = range_json != nullptr ? read_range(*range_json)
                                     : support::Result<LspRange>(support::fail("valid range"));
  if (!range) return support::fail("valid range");
  auto span = lsp_range_to_span(encoding, *range, doc.lines);
  if (!span) return support::fail("valid range");
  const json* code = member(diagnostic, "code");
  if (code == nullptr || !code->is_string()) return support::fail("invalid or missing code");
  const support::Rule* rule = rule_by_name(code->get_ref<const std::string&>());
  if (rule == nullptr) return support::fail("invalid code");
  if (!rule->fix) return std::nullopt;
  return support::compute_fix(*rule->fix, span->start_offset, span->end_offset, tree, doc.text);
}

support::Result<std::vector<support::FixEdit>> fix_all_edits(const Document& doc,
                                                             const support::Tree& tree,
                                                             std::string_view uri,
                                                             const support::CancelFlag& cancel) {
  std::optional<std::string> path = uri_to_path(uri);
  support::EvaluateOptions options = engine_options(path);
  auto findings = support::evaluate(tree, doc.text, cancel, options);
  if (!findings) return tl::make_unexpected(std::move(findings.error()));
  return support::fix_all(tree, doc.text, *findings, options);
}

support::Result<json> text_edit(const support::FixEdit& edit, PositionEncoding encoding,
                                const LineTable& lines) {
  // The whole-document text of a looped "Fix all" is new text: it must still
  // be text the client can take (and the JSON writer can write).
  if (!support::is_valid_utf8(edit.text)) return support::fail("invalid utf-8");
  if (edit.start > std::numeric_limits<uint32_t>::max() ||
      edit.end > std::numeric_limits<uint32_t>::max())
    return support::fail("valid offset");
  auto start = locate_offset(lines, static_cast<uint32_t>(edit.start));
  auto end = locate_offset(lines, static_cast<uint32_t>(edit.end));
  if (!start || !end) return support::fail("valid offset");
  auto range = span_to_lsp_range(
      encoding,
      {static_cast<uint32_t>(edit.start), static_cast<uint32_t>(edit.end),
       {start->line, start->column}, {end->line, end->column}},
      lines);
  if (!range) return support::fail("valid range");
  return json{
      {"range",
       write_range(*range)},
      {"newText", edit.text}};
}

}  // namespace

support::Result<std::string> read_fix_data(const json& data) {
  const json* fix = nullptr;
  if (data.is_object()) {
    fix = member(data, "fix");
    if (fix == nullptr) return support::fail("missing field `fix`");
  } else if (data.is_array()) {
    if (data.size() != 1)
      return support::fail("invalid length " + std::to_string(data.size()) +
                           ", expected struct DiagnosticData with 1 element");
    fix = &data[0];
  } else {
    return support::fail(invalid_type(data, "struct DiagnosticData"));
  }
  if (!fix->is_string()) return support::fail(invalid_type(*fix, "a string"));
  return fix->get<std::string>();
}

support::Result<json> handle_code_action(const RequestContext& ctx) {
  const ServerState& state = ctx.state;
  json actions = json::array();
  if (!state.client.code_action_data || !state.client.code_action_resolve_edit) return actions;

  json data{{"uri", ctx.uri}, {"version", ctx.document->version}};

  const json* context = member(ctx.params, "context");
  const json* only = context != nullptr ? member(*context, "only") : nullptr;
  if (only != nullptr && only->is_null()) only = nullptr;
  if (only != nullptr && (!only->is_array() || only->empty())) return actions;

  if (only == nullptr || lists(*only, {kQuickFix})) {
    const json* diagnostics = context != nullptr ? member(*context, "diagnostics") : nullptr;
    if (diagnostics != nullptr && diagnostics->is_array()) {
      for (const json& diagnostic : *diagnostics) {
        const json* fix_data = member(diagnostic, "data");
        if (fix_data == nullptr || fix_data->is_null()) continue;
        auto fix = read_fix_data(*fix_data);
        if (!fix) return tl::make_unexpected(std::move(fix.error()));
        std::string title;
        if (const json* code = member(diagnostic, "code"); code != nullptr) {
          if (code->is_string())
            title = code->get<std::string>() + ": ";
          else if (code->is_number())
            title = code->dump() + ": ";
        }
        title += *fix;
        actions.push_back(json{{"title", std::move(title)},
                               {"kind", kQuickFix},
                               {"diagnostics", json::array({diagnostic})},
                               {"isPreferred", true},
                               {"data", data}});
      }
    }
  }
  if (only == nullptr || lists(*only, {kSource, kOrganizeImports}))
    actions.push_back(source_action("Organize Imports", kOrganizeImports, data));
  if (only == nullptr || lists(*only, {kSource, kFixAll}))
    actions.push_back(source_action("Fix all", kFixAll, data));
  return actions;
}

support::Result<std::vector<support::FixEdit>> action_edits(const json& action,
                                                            const Document& doc,
                                                            PositionEncoding encoding,
                                                            std::string_view uri,
                                                            const support::CancelFlag& cancel) {
  const json* kind = member(action, "kind");
  if (kind == nullptr || !kind->is_string()) return support::fail("invalid or missing kind");
  const std::string& k = kind->get_ref<const std::string&>();
  support::Tree tree = doc.tree.copy();  // the snapshot's tree may be read by other jobs
  std::optional<support::FixEdit> single;
  if (k == kQuickFix) {
    auto edit = quick_fix(action, doc, tree, encoding);
    if (!edit) return tl::make_unexpected(std::move(edit.error()));
    single = std::move(*edit);
  } else if (k == kOrganizeImports) {
    auto edit = support::organize_imports(tree, doc.text);
    if (!edit) return tl::make_unexpected(std::move(edit.error()));
    single = std::move(*edit);
  } else if (k == kFixAll) {
    return fix_all_edits(doc, tree, uri, cancel);
  } else {
    return support::fail("invalid or missing kind");
  }
  std::vector<support::FixEdit> edits;
  if (single) edits.push_back(std::move(*single));
  return edits;
}

support::Result<json> handle_code_action_resolve(const RequestContext& ctx) {
  auto data = read_resolve_data(ctx.params);
  if (!data) return tl::make_unexpected(std::move(data.error()));
  const Document& doc = *ctx.document;
  auto edits = action_edits(ctx.params, doc, ctx.state.encoding, data->uri, ctx.cancel);
  if (!edits) return tl::make_unexpected(std::move(edits.error()));
  json action = ctx.params;
  if (edits->empty()) return action;
  json text_edits = json::array();
  for (const support::FixEdit& edit : *edits) {
    auto converted = text_edit(edit, ctx.state.encoding, doc.lines);
    if (!converted) return converted;
    text_edits.push_back(std::move(*converted));
  }
  if (ctx.state.client.document_changes) {
    action["edit"] = {{"documentChanges",
                       json::array({{{"textDocument",
                                      {{"uri", data->uri}, {"version", doc.version}}},
                                     {"edits", std::move(text_edits)}}})}};
  } else {
    action["edit"] = {{"changes", {{data->uri, std::move(text_edits)}}}};
  }
  return action;
}

}  // namespace vorel::lsp
