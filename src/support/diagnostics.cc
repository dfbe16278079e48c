/*
 * Turns a parsed Java source text into findings. `check_text` parses the text, refuses trees
 * nested too deeply, and hands the tree to `evaluate`. `evaluate` runs the diagnostics query and
 * passes its matches to `findings_from_matches`. That function maps each match's pattern index to
 * a rule and fills the rule's text templates from the captured error node. It can also attach
 * snippet ranges and the enclosing declaration's name found by `find_scope`, and it stops at the
 * first syntax-error finding.
 */
#include "support/diagnostics.h"

#include <array>

#include "support/diagnostics_query.h"
#include "support/message_template.h"
#include "support/rules.h"
#include "support/text.h"

namespace vorel::support {

namespace {

// Declarations whose name can anchor a snippet, resolved to grammar symbols
// once so the walk compares integers.
struct ScopeKinds {
  // Kept in the same order as `kKinds`; a symbol of 0 means the grammar has no such named node,
  // which the constructor asserts against.
  std::array<TSSymbol, 7> symbols{};
  TSFieldId name_field = 0;

  ScopeKinds() {
    static constexpr std::array<std::string_view, 7> kKinds{
        "class_declaration",  "interface_declaration",  "enum_declaration",
        "record_declaration", "method_declaration",     "constructor_declaration",
        "variable_declarator"};
    const TSLanguage* language = java_language();
    for (size_t k = 0; k < kKinds.size(); ++k) {
      symbols[k] = ts_language_symbol_for_name(language, kKinds[k].data(),
                                               static_cast<uint32_t>(kKinds[k].size()), true);
      VOREL_ASSERT(symbols[k] != 0, "scope kinds should exist in the grammar");
    }
    // The 4 is the byte length of "name".
    name_field = ts_language_field_id_for_name(language, "name", 4);
    VOREL_ASSERT(name_field != 0, "name field should exist in the grammar");
  }

  bool contains(TSSymbol symbol) const {
    for (TSSymbol s : symbols)
      if (s == symbol) return true;
    return false;
  }
};

const ScopeKinds& scope_kinds() {
  // A function-local static, so the grammar lookups run once, on first use, and C++ makes that
  // first initialization thread-safe.
  static const ScopeKinds kinds;
  return kinds;
}

// The name of the innermost declaration around `target` whose name starts on
// another row, so a snippet can show which method or class a finding is in.
std::optional<SourceRange> find_scope(TSNode root, TSNode target) {
  const ScopeKinds& kinds = scope_kinds();
  uint32_t target_row = ts_node_start_point(target).row;
  std::optional<SourceRange> scope;
  TSNode node = root;
  // The walk goes down from the root along the path to `target` and overwrites `scope` at each
  // declaration it passes, so the innermost one wins. The target node itself is never examined,
  // and an empty result means no qualifying declaration lies on the path.
  while (!ts_node_is_null(node) && !ts_node_eq(node, target)) {
    if (kinds.contains(ts_node_symbol(node))) {
      TSNode name = ts_node_child_by_field_id(node, kinds.name_field);
      // For example, for an error on row 10 inside a method whose name is also on row 10, that
      // method is skipped and the enclosing class name is kept.
      if (!ts_node_is_null(name) && ts_node_start_point(name).row != target_row)
        scope = node_range(name);
    }
    node = child_containing(node, target);
  }
  return scope;
}

}  // namespace

Result<std::vector<Finding>> evaluate(const Tree& tree, std::string_view source,
                                      const CancelFlag& cancel, const EvaluateOptions& options) {
  TSNode root = tree.root();
  RunOptions run_options;
  run_options.cancel = &cancel;
  run_options.file_name = options.file_path;
  run_options.parts = options.parts;
  run_options.helpers = options.helpers;
  MatchList matches = run_anchored(get_query(QueryId::Diagnostics),
                                   start_table(QueryId::Diagnostics), tree, source,
                                   live_diagnostic_patterns(root, source), run_options);
  // The root is passed on so `find_scope` can walk down from it to each error node.
  return findings_from_matches(matches, root, source, options);
}

Result<std::vector<Finding>> findings_from_matches(const MatchList& matches, TSNode root,
                                                   std::string_view source,
                                                   const EvaluateOptions& options) {
  std::span<const Rule> rules = rule_table();
  std::vector<Finding> findings;
  for (size_t m = 0; m < matches.size(); ++m) {
    const Match match = matches.match(m);
    uint32_t index = match.pattern;
    // The match's pattern index doubles as the rule index, so `rule_table` must list rules in the
    // query's pattern order.
    VOREL_ASSERT(index < rules.size(), "pattern index should be below the rule count");
    const Rule& rule = rules[index];

    // A match without the error capture, or with non-UTF-8 text, fails the whole call, and
    // findings collected so far are dropped.
    std::optional<TSNode> error = match.capture(kErrorCapture);
    if (!error) return fail("error capture should exist");
    std::string_view text = node_text(*error, source);
    if (!is_valid_utf8(text)) return fail("invalid utf-8");
    std::string_view kind = node_kind(*error);

    Finding finding;
    finding.rule = index;
    finding.range = node_range(*error);
    // Title, help and the optional label are all filled from the same node text and node kind.
    finding.title = fill_template(rule.title, text, kind);
    finding.help = fill_template(rule.help, text, kind);
    if (rule.label) finding.label = fill_template(*rule.label, text, kind);
    if (auto context = match.capture(kContextCapture)) finding.context = node_range(*context);
    // Without `snippet_context`, the visible range and scope keep their default values.
    if (options.snippet_context) {
      if (auto visible = match.capture(kVisibleCapture)) finding.visible = node_range(*visible);
      finding.scope = find_scope(root, *error);
    }
    // A syntax-error finding is stored before the loop stops, so it is the last one returned.
    findings.push_back(std::move(finding));

    // After a syntax problem the rest of the tree is not worth reporting on.
    if (index == kSyntaxErrorPattern || index == kSyntaxMissingPattern) break;
  }
  return findings;
}

Result<CheckedText> check_text(Parser& parser, std::string_view text,
                               const EvaluateOptions& options, const CancelFlag& cancel) {
  parser.reset();
  auto tree = parser.parse(text);
  if (!tree) return fail(std::move(tree.error()));
  // Below the query cursor's depth limit matches go missing without a sign:
  // no result beats a partial one.
  if (deeper_than(*tree, kMaxCheckedDepth)) return fail(std::string(kNestedTooDeeply));
  // On failure the parsed tree is dropped with it, and only the error is returned.
  auto findings = evaluate(*tree, text, cancel, options);
  if (!findings) return fail(std::move(findings.error()));
  return CheckedText{std::move(*tree), std::move(*findings)};
}

}  // namespace vorel::support
