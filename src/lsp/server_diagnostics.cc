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
                                           const support::CancelFlag& cancel,
                                           const support::Helpers* helpers) {
  std::optional<std::string> path = uri_to_path(uri);
  support::Tree tree = doc.tree.copy();  // the snapshot's tree may be read by other jobs
  support::EvaluateOptions options = engine_options(path);
  // Pushed diagnostics are checked on the main loop, in one walk: another
  // thread for part of it started late and cold (a millisecond on a
  // virtual machine), and with every worker busy it took their cores from
  // the user's typing. On a 10,000-line file the checks took 3.0 ms in one
  // walk against 3.7 ms split, and typing with eight requests in flight
  // 1.3 times its idle latency against 1.6 to 2.1.
  options.parts = delivery == Delivery::Push ? 1 : walk_parts(doc);
  options.helpers = helpers;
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
                                       std::string_view uri) {
  return document_diagnostics(state, uri, document, Delivery::Push, support::never_cancelled());
}

support::Result<json> handle_document_diagnostic(const RequestContext& ctx) {
  auto items = document_diagnostics(ctx.state, ctx.uri, *ctx.document,
                                    Delivery::Pull, ctx.cancel, helpers_of(ctx.services));
  if (!items) return items;
  return json{{"kind", "full"}, {"items", std::move(*items)}};
}

}  // namespace vorel::lsp
