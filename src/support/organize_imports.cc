#include "support/organize_imports.h"

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "support/queries.h"
#include "support/text.h"

namespace vorel::support {

namespace {

struct ImportCaptures {
  uint32_t text;
  uint32_t node;
};

const ImportCaptures& import_captures() {
  static const ImportCaptures ids = [] {
    const Query& query = get_query(QueryId::Imports);
    return ImportCaptures{query.capture_id("text"), query.capture_id("node")};
  }();
  return ids;
}

bool is_comment(TSNode node) {
  std::string_view kind = node_kind(node);
  return kind == "line_comment" || kind == "block_comment";
}

// Java white space (JLS 3.6): space, tab, form feed and line terminators.
bool is_blank(std::string_view s) {
  return s.find_first_not_of(" \t\f\r\n") == std::string_view::npos;
}

bool has_line_break(std::string_view s) { return s.find('\n') != std::string_view::npos; }

struct ExtentEnd {
  std::size_t end = 0;
  bool movable = true;  // nothing but white space and comments follow on the line
};

// End of the text that moves with an import: just past the line feed that ends
// its line, so a trailing comment and the line break travel with it. A block
// comment that starts on the import's line is taken whole even when it runs
// over several lines; cutting it at its first line feed would split it. Other
// code on the rest of the line (another import, a statement) cannot move with
// the import without being torn from what follows it.
Result<ExtentEnd> extent_end(TSNode decl, std::string_view text) {
  std::size_t pos = ts_node_end_byte(decl);
  if (pos > text.size()) return fail("valid range");
  for (TSNode next = ts_node_next_named_sibling(decl); !ts_node_is_null(next) && is_comment(next);
       next = ts_node_next_named_sibling(next)) {
    std::size_t next_start = ts_node_start_byte(next);
    std::size_t next_end = ts_node_end_byte(next);
    if (next_start < pos || next_end > text.size()) break;
    if (!is_blank(text.substr(pos, next_start - pos)) ||
        has_line_break(text.substr(pos, next_start - pos)))
      break;
    pos = next_end;
  }
  std::size_t lf = text.find('\n', pos);
  if (lf == std::string_view::npos) return ExtentEnd{pos, true};
  if (lf == std::numeric_limits<std::size_t>::max()) return fail("valid offset");
  return ExtentEnd{lf + 1, is_blank(text.substr(pos, lf - pos))};
}

// Start of the text that moves with an import: the import itself, or the
// first of the comments stacked directly above it (only white space between
// them), so a comment block of several lines moves whole. A comment that
// trails some other code on its line (a package declaration, say) belongs to
// that code and stays; so does anything in the previous import's extent.
std::size_t extent_start(TSNode decl, std::string_view text, std::size_t floor) {
  std::size_t start = ts_node_start_byte(decl);
  for (TSNode prev = ts_node_prev_named_sibling(decl); !ts_node_is_null(prev) && is_comment(prev);
       prev = ts_node_prev_named_sibling(prev)) {
    std::size_t prev_start = ts_node_start_byte(prev);
    std::size_t prev_end = ts_node_end_byte(prev);
    if (prev_start < floor || prev_end > start || !is_blank(text.substr(prev_end, start - prev_end)))
      break;
    TSNode before = ts_node_prev_named_sibling(prev);
    if (!ts_node_is_null(before) && !is_comment(before)) {
      std::size_t before_end = ts_node_end_byte(before);
      if (before_end <= prev_start && !has_line_break(text.substr(before_end, prev_start - before_end)))
        break;
    }
    start = prev_start;
  }
  return start;
}

struct CollectedImports {
  std::vector<ImportEntry> entries;  // document order
  bool movable = true;               // every import's line holds only it and comments
};

// End byte of the last import among the root's children, none without one.
// The imports query matches only those children, yet a cursor over the whole
// tree would visit every node of every type body after them: limiting it to
// the bytes up to the last import makes organizing cost the import block, not
// the file.
std::optional<uint32_t> imports_end(TSNode root) {
  std::optional<uint32_t> end;
  uint32_t count = ts_node_named_child_count(root);
  for (uint32_t i = 0; i < count; ++i) {
    TSNode child = ts_node_named_child(root, i);
    if (node_kind(child) == "import_declaration") end = ts_node_end_byte(child);
  }
  return end;
}

Result<CollectedImports> collect_imports(const Tree& tree, std::string_view text) {
  CollectedImports out;
  std::optional<uint32_t> last_end = imports_end(tree.root());
  if (!last_end) return out;
  const Query& query = get_query(QueryId::Imports);
  const ImportCaptures& ids = import_captures();
  QueryRun run(query, tree.root(), text, RunOptions{.range = ByteRange{0, *last_end}});
  std::vector<ImportEntry>& entries = out.entries;
  std::optional<TSNode> last_node;
  while (auto m = run.next_match()) {
    auto node = m->capture(ids.node);
    if (!node) return fail("node capture should exist");
    auto name = m->capture(ids.text);
    if (!name) return fail("text capture should exist");
    // A declaration that two group patterns accept (`import /**/ static a.B;`
    // has the keyword but not the leading text) is collected once, in the
    // earlier group; twice would duplicate it in the block.
    if (last_node && ts_node_eq(*last_node, *node)) {
      entries.back().group = std::min<std::size_t>(entries.back().group, m->pattern);
      continue;
    }
    std::size_t floor = entries.empty() ? 0 : entries.back().extent_end;
    auto end = extent_end(*node, text);
    if (!end) return tl::make_unexpected(std::move(end.error()));
    out.movable = out.movable && end->movable;
    entries.push_back(ImportEntry{ts_node_start_byte(*name), ts_node_end_byte(*name),
                                  extent_start(*node, text, floor), end->end, m->pattern});
    last_node = *node;
  }
  return out;
}

// Whether the extents, in document order, cover every non-blank byte from the
// first to the last without sharing any. Text between extents (a declaration
// placed among the imports) would otherwise be dropped by the rewrite.
bool extents_cover_block(std::span<const ImportEntry> entries, std::string_view text) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    std::size_t gap_start = entries[i - 1].extent_end;
    std::size_t gap_end = entries[i].extent_start;
    if (gap_end < gap_start) return false;
    if (!is_blank(text.substr(gap_start, gap_end - gap_start))) return false;
  }
  return true;
}

}  // namespace

Result<std::optional<FixEdit>> organize_imports(const Tree& tree, std::string_view text) {
  auto collected = collect_imports(tree, text);
  if (!collected) return tl::make_unexpected(std::move(collected.error()));
  std::vector<ImportEntry>& entries = collected->entries;
  if (entries.size() < 2) return std::nullopt;
  if (!collected->movable || !extents_cover_block(entries, text)) return std::nullopt;

  const std::size_t block_start = entries.front().extent_start;
  const std::size_t block_end = entries.back().extent_end;
  auto name = [&](const ImportEntry& e) {
    return text.substr(e.name_start, e.name_end - e.name_start);
  };
  // string_view compares through char_traits<char>, which orders bytes as
  // unsigned char: the byte-wise order the unsorted-import rules use too.
  std::stable_sort(entries.begin(), entries.end(), [&](const ImportEntry& a, const ImportEntry& b) {
    if (a.group != b.group) return a.group < b.group;
    return name(a) < name(b);
  });

  std::string replacement;
  replacement.reserve(block_end - block_start + entries.size() + 1);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ImportEntry& e = entries[i];
    if (e.extent_start > e.extent_end || e.extent_end > text.size()) return fail("valid range");
    std::string_view extent = text.substr(e.extent_start, e.extent_end - e.extent_start);
    if (!is_valid_utf8(extent)) return fail("invalid utf-8");
    // A lone line feed even in CR LF files: each extent keeps its own line end.
    if (i > 0 && e.group != entries[i - 1].group) replacement += '\n';
    replacement += extent;
    // The last import of a text without a final line break has none in its
    // extent; moved in front of another, it gets one, or the next import
    // would join its line (and its trailing // comment).
    if (i + 1 < entries.size() && !extent.ends_with('\n')) replacement += '\n';
  }
  return FixEdit{std::move(replacement), block_start, block_end};
}

}  // namespace vorel::support
