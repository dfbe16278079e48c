#include "lsp/server_diagnostics.h"

#include "lsp/protocol.h"
#include "lsp/uri.h"
#include "support/doc_url.h"
#include "support/rules.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;

std::optional<json> lsp_range_json(const support::SourceRange& r, PositionEncoding encoding,
                                   const LineTable& lines) {
  auto range = span_to_lsp_range(encoding, r, lines);
  if (!range) return std::nullopt;
  return write_range(*range);
}

json related(std::string_view uri, const json& range, const std::string& message) {
  return json{{"location", {{"uri", uri}, {"range", range}}}, {"message", message}};
}

}  // namespace

DiagnosticCapabilities diagnostic_capabilities(const ServerState& state, Delivery delivery) {
  bool vscode = false;
  if (auto it = state.params.find("clientInfo");
      it != state.params.end() && it->is_object() && it->contains("name") &&
      (*it)["name"].is_string())
    vscode = (*it)["name"].get_ref<const std::string&>() == "Visual Studio Code";
  const DiagnosticClientFlags& set = delivery == Delivery::Pull && !vscode
                                         ? state.client.pull_diagnostics
                                         : state.client.publish_diagnostics;
  DiagnosticCapabilities caps;
  caps.related_information = set.related_information;
  caps.code_description = set.code_description;
  caps.data = set.data;
  caps.markup_message = delivery == Delivery::Pull && state.client.diagnostic_markup_message;
  return caps;
}

support::EvaluateOptions engine_options(const std::optional<std::string>& path) {
  support::EvaluateOptions options;
  if (path) options.file_path = *path;
  return options;
}

support::Result<json> to_diagnostic(const support::Finding& finding,
                                    const DiagnosticCapabilities& caps, PositionEncoding encoding,
                                    const LineTable& lines, std::string_view uri) {
  const support::Rule& rule = support::rule_at(finding.rule);
  auto range = lsp_range_json(finding.range, encoding, lines);
  if (!range) return support::fail("invalid range");
  json d{{"range", *range},
         {"severity", static_cast<int>(rule.severity) + 1},
         {"code", rule.name}};
  if (caps.code_description)
    d["codeDescription"] = {{"href", std::string(support::kDocumentationBaseUrl) + rule.name}};
  d["source"] = "vorel";
  if (caps.markup_message)
    d["message"] = {{"kind", "markdown"}, {"value", finding.title}};
  else
    d["message"] = finding.title;
  if (caps.related_information) {
    json list = json::array();
    if (finding.context) {
      auto context = lsp_range_json(*finding.context, encoding, lines);
      if (!context) return support::fail("invalid range");
      list.push_back(related(uri, *context, rule.context_label.value_or("")));
    }
    if (finding.label) list.push_back(related(uri, *range, *finding.label));
    list.push_back(related(uri, *range, finding.help));
    d["relatedInformation"] = std::move(list);
  }
  if (caps.data && rule.fix) d["data"] = {{"fix", finding.help}};
  return d;
}

support::Result<json> document_diagnostics(const ServerState& state, std::string_view uri,
                                           const Document& doc, Delivery delivery,
                                           const support::CancelFlag& cancel, CheckSplit split) {
  std::optional<std::string> path = uri_to_path(uri);
  support::Tree tree = doc.tree.copy();  // the snapshot's tree may be read by other jobs
  support::EvaluateOptions options = engine_options(path);
  options.parts = split.parts != 0 ? split.parts : walk_parts(doc);
  options.helpers = split.helpers;
  auto findings = support::evaluate(tree, doc.text, cancel, options);
  if (!findings) return tl::make_unexpected(std::move(findings.error()));
  DiagnosticCapabilities caps = diagnostic_capabilities(state, delivery);
  json list = json::array();
  for (const support::Finding& finding : *findings) {
    auto d = to_diagnostic(finding, caps, state.encoding, doc.lines, uri);
    if (!d) return d;
    list.push_back(std::move(*d));
  }
  return list;
}

support::Result<json> push_diagnostics(const ServerState& state, const Document& document,
                                       std::string_view uri, PushCause cause) {
  // A tree just parsed from scratch lies in this core's cache; a thread
  // walking part of it elsewhere fetches that part from memory, and starts
  // late besides (half a millisecond or more on a virtual machine). Checked
  // in one walk, the diagnostics of an opened 10,000-line file took 3.0 ms
  // against 3.7 ms split. An edited tree was walked by both cores in its
  // last check: split, an edit's diagnostics reached the client in 2.9 ms
  // against 3.7 ms (6.3 against 10.0 ms on a 13,000-line file).
  CheckSplit split{.parts = cause == PushCause::Opened ? 1u : 0u};
  return document_diagnostics(state, uri, document, Delivery::Push, support::never_cancelled(),
                              split);
}

support::Result<json> handle_document_diagnostic(const RequestContext& ctx) {
  auto items = document_diagnostics(ctx.state, ctx.uri, *ctx.document,
                                    Delivery::Pull, ctx.cancel,
                                    {.helpers = helpers_of(ctx.services)});
  if (!items) return items;
  return json{{"kind", "full"}, {"items", std::move(*items)}};
}

}  // namespace vorel::lsp
