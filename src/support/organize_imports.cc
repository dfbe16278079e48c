#include "support/organize_imports.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "support/name_key.h"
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
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n'; }

bool has_line_break(std::string_view s) { return s.find('\n') != std::string_view::npos; }

// The top level of the file as far as the import block is concerned: where
// the last import ends, and the stray semicolons among the declarations.
// A `;` between imports is an empty declaration, legal before Java 21 and
// without meaning: the rewritten block drops those inside it, so that they
// neither stop the imports from being sorted nor break the file for newer
// compilers.
struct TopLevel {
  std::string_view text;
  std::optional<uint32_t> imports_end;  // end byte of the last import
  std::vector<std::size_t> semicolons;  // offsets, ascending

  bool is_stray(std::size_t offset) const {
    return std::binary_search(semicolons.begin(), semicolons.end(), offset);
  }
  // Whether text[from, to) holds only white space and stray semicolons.
  bool blank(std::size_t from, std::size_t to) const {
    for (std::size_t i = from; i < to && i < text.size(); ++i) {
      if (!is_blank(text[i]) && !is_stray(i)) return false;
    }
    return true;
  }
};

// One pass over the children of the root with a tree cursor: indexing the
// children one by one would cost the square of their number.
TopLevel scan_top_level(TSNode root, std::string_view text) {
  TopLevel top{.text = text};
  TSTreeCursor cursor = ts_tree_cursor_new(root);
  for (bool more = ts_tree_cursor_goto_first_child(&cursor); more;
       more = ts_tree_cursor_goto_next_sibling(&cursor)) {
    TSNode child = ts_tree_cursor_current_node(&cursor);
    uint32_t start = ts_node_start_byte(child);
    uint32_t end = ts_node_end_byte(child);
    if (node_kind(child) == "import_declaration") {
      top.imports_end = end;
    } else if (end == start + 1 && end <= text.size() && text[start] == ';' &&
               !ts_node_has_error(child)) {
      // By its text, not its kind: whatever node a grammar makes of an empty
      // declaration, it is one byte long. A `;` the parser could not place
      // is an error, not a declaration, and stays.
      top.semicolons.push_back(start);
    }
  }
  ts_tree_cursor_delete(&cursor);
  return top;
}

struct ExtentEnd {
  std::size_t end = 0;
  bool movable = true;  // nothing but white space and comments follow on the line
};

// End of the text that moves with an import: just past the line feed that ends
// its line, so a trailing comment and the line break travel with it. A block
// comment that starts on the import's line is taken whole even when it runs
// over several lines; cutting it at its first line feed would split it. Other
// code on the rest of the line (another import, a statement) cannot move with
// the import without being torn from what follows it; a stray semicolon can,
// as it is dropped.
Result<ExtentEnd> extent_end(TSNode decl, const TopLevel& top) {
  std::string_view text = top.text;
  std::size_t pos = ts_node_end_byte(decl);
  if (pos > text.size()) return fail("valid range");
  for (TSNode next = ts_node_next_named_sibling(decl); !ts_node_is_null(next) && is_comment(next);
       next = ts_node_next_named_sibling(next)) {
    std::size_t next_start = ts_node_start_byte(next);
    std::size_t next_end = ts_node_end_byte(next);
    if (next_start < pos || next_end > text.size()) break;
    if (!top.blank(pos, next_start) || has_line_break(text.substr(pos, next_start - pos))) break;
    pos = next_end;
  }
  std::size_t lf = text.find('\n', pos);
  if (lf == std::string_view::npos) return ExtentEnd{pos, true};
  if (lf == std::numeric_limits<std::size_t>::max()) return fail("valid offset");
  return ExtentEnd{lf + 1, top.blank(pos, lf)};
}

// Start of the text that moves with an import: the import itself, or the
// first of the comments stacked directly above it (only white space between
// them), so a comment block of several lines moves whole. A comment that
// trails some other code on its line (a package declaration, say) belongs to
// that code and stays; so does anything in the previous import's extent.
std::size_t extent_start(TSNode decl, const TopLevel& top, std::size_t floor) {
  std::string_view text = top.text;
  std::size_t start = ts_node_start_byte(decl);
  for (TSNode prev = ts_node_prev_named_sibling(decl); !ts_node_is_null(prev) && is_comment(prev);
       prev = ts_node_prev_named_sibling(prev)) {
    std::size_t prev_start = ts_node_start_byte(prev);
    std::size_t prev_end = ts_node_end_byte(prev);
    if (prev_start < floor || prev_end > start || !top.blank(prev_end, start)) break;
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

Result<CollectedImports> collect_imports(const Tree& tree, const TopLevel& top) {
  CollectedImports out;
  // The imports query matches only children of the root, yet a cursor over
  // the whole tree would visit every node of every type body after them:
  // limiting it to the bytes up to the last import makes organizing cost the
  // import block, not the file.
  if (!top.imports_end) return out;
  const Query& query = get_query(QueryId::Imports);
  const ImportCaptures& ids = import_captures();
  QueryRun run(query, tree.root(), top.text, RunOptions{.range = ByteRange{0, *top.imports_end}});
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
    auto end = extent_end(*node, top);
    if (!end) return tl::make_unexpected(std::move(end.error()));
    out.movable = out.movable && end->movable;
    // Comments above the first import are the file's, not the import's (a
    // licence, notes on the file): they stay above the block.
    std::size_t start = entries.empty() ? ts_node_start_byte(*node)
                                        : extent_start(*node, top, entries.back().extent_end);
    entries.push_back(ImportEntry{ts_node_start_byte(*name), ts_node_end_byte(*name), start,
                                  end->end, m->pattern});
    last_node = *node;
  }
  return out;
}

// Whether the extents, in document order, cover every byte from the first to
// the last that is neither white space nor a stray semicolon, without sharing
// any. Text between extents (a declaration placed among the imports) would
// otherwise be dropped by the rewrite.
bool extents_cover_block(std::span<const ImportEntry> entries, const TopLevel& top) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    std::size_t gap_start = entries[i - 1].extent_end;
    std::size_t gap_end = entries[i].extent_start;
    if (gap_end < gap_start) return false;
    if (!top.blank(gap_start, gap_end)) return false;
  }
  return true;
}

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// Appends text[start, end) without its stray semicolons. The spaces before a
// dropped semicolon go with it, and so does its line when nothing else stood
// on it, so that no trailing blanks or empty lines are left behind.
void append_without_strays(std::string& out, const TopLevel& top, std::size_t start,
                           std::size_t end) {
  std::string_view text = top.text;
  std::size_t pos = start;
  auto it = std::lower_bound(top.semicolons.begin(), top.semicolons.end(), start);
  for (; it != top.semicolons.end() && *it < end; ++it) {
    if (*it < pos) continue;  // inside a line dropped with an earlier semicolon
    std::size_t from = *it;
    while (from > pos && is_space_or_tab(text[from - 1])) --from;
    std::size_t to = *it + 1;
    if (from == 0 || text[from - 1] == '\n') {
      std::size_t q = to;
      while (q < end && (is_space_or_tab(text[q]) || top.is_stray(q))) ++q;
      if (q < end && text[q] == '\r' && q + 1 < end && text[q + 1] == '\n') ++q;
      if (q < end && text[q] == '\n') to = q + 1;
    }
    out.append(text.substr(pos, from - pos));
    pos = to;
  }
  out.append(text.substr(pos, end - pos));
}

struct SortedEntry {
  ImportEntry entry;
  std::string key;
};

}  // namespace

Result<std::optional<FixEdit>> organize_imports(const Tree& tree, std::string_view text) {
  const TopLevel top = scan_top_level(tree.root(), text);
  auto collected = collect_imports(tree, top);
  if (!collected) return tl::make_unexpected(std::move(collected.error()));
  const std::vector<ImportEntry>& entries = collected->entries;
  if (entries.size() < 2) return std::nullopt;
  // A `//` comment runs on past a lone CR in the tree, so an import's extent
  // could hold the code after it; moving the extent would move that code.
  if (has_lone_carriage_return(text)) return std::nullopt;
  if (!collected->movable || !extents_cover_block(entries, top)) return std::nullopt;

  const std::size_t block_start = entries.front().extent_start;
  const std::size_t block_end = entries.back().extent_end;
  std::vector<SortedEntry> sorted;
  sorted.reserve(entries.size());
  for (const ImportEntry& e : entries) {
    if (e.name_start > e.name_end || e.name_end > text.size()) return fail("valid range");
    // The key the unsorted-import rules compare too, so that a block written
    // here is one they call sorted.
    sorted.push_back({e, name_key(text.substr(e.name_start, e.name_end - e.name_start))});
  }
  // std::string compares through char_traits<char>, which orders bytes as
  // unsigned char: the byte-wise order of name_key_less.
  std::stable_sort(sorted.begin(), sorted.end(), [](const SortedEntry& a, const SortedEntry& b) {
    if (a.entry.group != b.entry.group) return a.entry.group < b.entry.group;
    return a.key < b.key;
  });

  std::string replacement;
  replacement.reserve(block_end - block_start + entries.size() + 1);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const ImportEntry& e = sorted[i].entry;
    if (e.extent_start > e.extent_end || e.extent_end > text.size()) return fail("valid range");
    std::string_view extent = text.substr(e.extent_start, e.extent_end - e.extent_start);
    if (!is_valid_utf8(extent)) return fail("invalid utf-8");
    // A lone line feed even in CR LF files: each extent keeps its own line end.
    if (i > 0 && e.group != sorted[i - 1].entry.group) replacement += '\n';
    append_without_strays(replacement, top, e.extent_start, e.extent_end);
    // The last import of a text without a final line break has none in its
    // extent; moved in front of another, it gets one, or the next import
    // would join its line (and its trailing // comment).
    if (i + 1 < sorted.size() && !extent.ends_with('\n')) replacement += '\n';
  }
  return FixEdit{std::move(replacement), block_start, block_end};
}

}  // namespace vorel::support
