#include "cli/check/snippet.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "support/text.h"

namespace vorel::cli {

namespace {

// ---------------------------------------------------------------------------
// Styles. The palette follows rustc: the level colours the header and the
// primary markers, bold blue draws the frame and the secondary markers.

enum class Style : uint8_t { Plain, Frame, Primary, Secondary, Emphasis };

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kFrameSgr = "\x1b[1;34m";  // bold blue

// Indexed by Level.
constexpr std::string_view kLevelSgr[] = {
    "\x1b[1;31m",  // Error: bold red
    "\x1b[1;33m",  // Warning: bold yellow
    "\x1b[1;34m",  // Info: bold blue
    "\x1b[1;36m",  // Help: bold cyan
};

std::string_view level_sgr(Level level) { return kLevelSgr[static_cast<int>(level)]; }

std::string_view style_sgr(Style style, Level level) {
  switch (style) {
    case Style::Plain: return {};
    case Style::Frame: return kFrameSgr;
    case Style::Primary: return level_sgr(level);
    case Style::Secondary: return kFrameSgr;
    case Style::Emphasis: return "\x1b[1m";
  }
  return {};
}

void append_styled(std::string& out, std::string_view sgr, std::string_view text) {
  if (sgr.empty() || text.empty()) {
    out += text;
    return;
  }
  out += sgr;
  out += text;
  out += kReset;
}

// ---------------------------------------------------------------------------
// Characters as terminal cells.

constexpr std::size_t kTabWidth = 4;
constexpr char32_t kReplacement = 0xFFFD;

// What a character turns into on screen. Control characters become their
// Unicode control pictures (U+2400 block) and C1 controls and bidirectional
// overrides the replacement character, so that text from a source file can
// neither drive the terminal nor reorder what is shown.
char32_t displayed(char32_t cp) {
  if (cp < 0x20) return 0x2400 + cp;
  if (cp == 0x7F) return 0x2421;
  if (cp >= 0x80 && cp < 0xA0) return kReplacement;
  if ((cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069)) return kReplacement;
  return cp;
}

// Display width in cells, the way terminals lay text out: combining marks and
// format characters take none, East Asian wide and fullwidth characters two.
int cell_width(char32_t cp) {
  if (cp < 0x300) return 1;
  if (cp >= 0x1160 && cp <= 0x11FF) return 0;  // Hangul medial vowels and finals
  switch (u_charType(static_cast<UChar32>(cp))) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
      return 0;
    default:
      break;
  }
  int ea = u_getIntPropertyValue(static_cast<UChar32>(cp), UCHAR_EAST_ASIAN_WIDTH);
  return (ea == U_EA_WIDE || ea == U_EA_FULLWIDTH) ? 2 : 1;
}

// One cell of a row. A wide character fills its first cell; the second holds
// an empty glyph. Zero-width characters join the glyph of the cell before.
struct Cell {
  std::string glyph = " ";
  Style style = Style::Plain;
};
using Row = std::vector<Cell>;

void put(Row& row, std::size_t col, std::string_view glyph, Style style) {
  if (row.size() <= col) row.resize(col + 1);
  row[col] = Cell{std::string(glyph), style};
}

// Cells a character takes when laid out at column `col`. A zero-width
// character joins the cell before it, so it takes a cell of its own only at
// the start of a row.
std::size_t cells_of(char32_t cp, std::size_t col) {
  if (cp == '\t') return kTabWidth;
  if (cp == '\n') cp = ' ';
  int width = cell_width(displayed(cp));
  if (width == 0) return col > 0 ? 0 : 1;
  return static_cast<std::size_t>(width);
}

// Lays `text` out from column `col`; returns the column after it. A line
// feed is shown as a space: labels are single-line. A zero-width character
// joins the cell before it unless that cell lies before `row_start`.
std::size_t put_text(Row& row, std::size_t col, std::string_view text, Style style,
                     std::size_t row_start = 0) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = support::decode_utf8(text, pos).value_or(kReplacement);
    if (cp == '\t') {
      for (std::size_t k = 0; k < kTabWidth; ++k) put(row, col++, " ", style);
      continue;
    }
    if (cp == '\n') cp = ' ';
    cp = displayed(cp);
    std::string glyph;
    support::append_utf8(glyph, cp);
    int width = cell_width(cp);
    if (width == 0 && col > row_start && row.size() >= col) {
      row[col - 1].glyph += glyph;
      continue;
    }
    put(row, col++, glyph, style);
    if (width == 2) put(row, col++, "", style);
  }
  return col;
}

// Display width of `text` laid out as by put_text.
std::size_t text_width(std::string_view text) {
  Row scratch;
  return put_text(scratch, 0, text, Style::Plain);
}

// A walk over a source line that keeps the column put_text would reach and
// the number of characters passed, without laying anything out. Findings sit
// anywhere on lines of any length (a generated file, an embedded base64
// blob), so everything before the shown window is only counted, and
// printable ASCII, nearly all of any source, is passed eight bytes at a time.
struct ColumnScan {
  std::string_view text;
  std::size_t pos = 0;
  std::size_t col = 0;
  std::size_t chars = 0;

  /// Passes the characters that end at or before byte `offset`: a byte
  /// inside a character has that character's column.
  void to_offset(std::size_t offset) {
    offset = std::min(offset, text.size());
    while (pos < offset) {
      pass_ascii(offset - pos);
      if (pos < offset && !pass_char(offset)) return;
    }
  }

  /// Passes the characters that start before column `target`.
  void to_column(std::size_t target) {
    while (pos < text.size() && col < target) {
      pass_ascii(target - col);
      if (pos < text.size() && col < target) pass_char(text.size());
    }
  }

  /// Passes characters that would join the cell before the current column.
  void skip_zero_width() {
    while (pos < text.size()) {
      std::size_t next = pos;
      char32_t cp = support::decode_utf8(text, next).value_or(kReplacement);
      if (cells_of(cp, col) != 0) return;
      pos = next;
      ++chars;
    }
  }

 private:
  // Passes at most `limit` printable ASCII characters, one cell each.
  void pass_ascii(std::size_t limit) {
    limit = std::min(limit, text.size() - pos);
    std::size_t start = pos;
    while (pos - start + 8 <= limit && printable8(text.data() + pos)) pos += 8;
    while (pos - start < limit && printable(text[pos])) ++pos;
    col += pos - start;
    chars += pos - start;
  }

  // Passes one character unless it ends after `limit`.
  bool pass_char(std::size_t limit) {
    std::size_t next = pos;
    char32_t cp = support::decode_utf8(text, next).value_or(kReplacement);
    if (next > limit) return false;
    col += cells_of(cp, col);
    ++chars;
    pos = next;
    return true;
  }

  static bool printable(char c) { return static_cast<unsigned char>(c - 0x20) < 0x5F; }

  // True when none of the eight bytes is a control, DEL or non-ASCII byte.
  static bool printable8(const char* p) {
    constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
    uint64_t is_del = ((w ^ (kOnes * 0x7F)) - kOnes) & ~(w ^ (kOnes * 0x7F)) & kHighs;
    return ((w & kHighs) | below_space | is_del) == 0;
  }
};

// A message text (title, footer) with the same character substitutions as the
// source; line feeds stay, since these texts may span lines.
std::string sanitize_lines(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t cp = support::decode_utf8(text, pos).value_or(kReplacement);
    if (cp == '\r' && pos < text.size() && text[pos] == '\n') continue;
    if (cp == '\n') {
      out += '\n';
    } else if (cp == '\t') {
      out.append(kTabWidth, ' ');
    } else {
      support::append_utf8(out, displayed(cp));
    }
  }
  return out;
}

// Writes `text` after `prefix_width` columns already taken on the first line,
// indenting continuation lines by as much.
void append_continued(std::string& out, std::string_view sgr, std::string_view text,
                      std::size_t prefix_width) {
  std::string clean = sanitize_lines(text);
  std::string_view rest = clean;
  bool first = true;
  while (true) {
    std::size_t nl = rest.find('\n');
    if (!first) out.append(prefix_width, ' ');
    append_styled(out, sgr, rest.substr(0, nl));
    out += '\n';
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
    first = false;
  }
}

// ---------------------------------------------------------------------------
// Source lines.

struct Line {
  std::size_t start = 0;  // byte offset in the snippet source
  std::size_t end = 0;    // before the line feed and a carriage return preceding it
  std::size_t next = 0;   // start of the following line
};

std::vector<Line> split_lines(std::string_view source, bool want_trailing_empty) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < source.size()) {
    std::size_t nl = source.find('\n', pos);
    std::size_t stop = nl == std::string_view::npos ? source.size() : nl;
    std::size_t end = stop > pos && source[stop - 1] == '\r' ? stop - 1 : stop;
    std::size_t next = nl == std::string_view::npos ? source.size() : nl + 1;
    lines.push_back({pos, end, next});
    pos = next;
  }
  // A position just past the final line feed (an empty text, or a syntax
  // error at the end of the file) needs a line to be shown on.
  if (want_trailing_empty && (source.empty() || source.back() == '\n'))
    lines.push_back({source.size(), source.size(), source.size()});
  return lines;
}

std::size_t line_of(const std::vector<Line>& lines, std::size_t offset) {
  auto it = std::upper_bound(lines.begin(), lines.end(), offset,
                             [](std::size_t off, const Line& l) { return off < l.start; });
  return it == lines.begin() ? 0 : static_cast<std::size_t>(it - lines.begin()) - 1;
}

std::string_view text_of(std::string_view source, const Line& line) {
  return source.substr(line.start, line.end - line.start);
}

// The display columns of chosen offsets into one line's text, found by one
// scan that goes no further than the last of them.
class LineColumns {
 public:
  LineColumns(std::string_view text, std::vector<std::size_t> offsets) : scan_{text} {
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    for (std::size_t offset : offsets) {
      scan_.to_offset(offset);
      columns_.emplace_back(offset, scan_.col);
    }
  }

  /// The column of `offset`, one of those given.
  std::size_t at(std::size_t offset) const {
    auto it = std::lower_bound(columns_.begin(), columns_.end(), std::pair{offset, std::size_t{0}});
    return it->second;
  }

  /// Whether the whole line takes at most `width` cells.
  bool fits(std::size_t width) {
    scan_.to_column(width + 1);
    return scan_.col <= width;
  }

 private:
  ColumnScan scan_;
  std::vector<std::pair<std::size_t, std::size_t>> columns_;
};

// ---------------------------------------------------------------------------
// Annotations placed on lines and columns.

struct Placed {
  AnnotationKind kind;
  std::string label;
  std::size_t start_line, end_line;  // indexes into the line list
  std::size_t start_byte, end_byte;  // snippet offsets, end exclusive
  std::size_t depth = 0;             // multi-line marked ranges: 1 = outermost gutter column
  bool slash = false;                // starts at the line's first text: drawn as `/`

  bool marked() const { return kind != AnnotationKind::Visible; }
  bool multi_line() const { return start_line != end_line; }
  Style style() const { return kind == AnnotationKind::Primary ? Style::Primary : Style::Secondary; }
  std::string_view marker() const { return kind == AnnotationKind::Primary ? "^" : "-"; }
};

std::string single_line_label(std::optional<std::string_view> label) {
  if (!label) return {};
  std::string out(*label);
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

// Offset of byte `offset` of the snippet from the start of `line`, which
// holds it; offsets past the line's text (its line feed) count as its end.
std::size_t offset_in(const Line& line, std::size_t offset) {
  return std::clamp(offset, line.start, line.end) - line.start;
}

// Offset in `line` of the last character of a range ending at `end`; none
// when the range ends before the line's text, which puts it at column 0.
std::optional<std::size_t> last_char_offset(std::string_view source, const Line& line,
                                            std::size_t end) {
  std::size_t e = std::min(end, line.end);
  if (e <= line.start) return std::nullopt;
  std::size_t b = e - 1;
  while (b > line.start && (static_cast<unsigned char>(source[b]) & 0xC0) == 0x80) --b;
  return b - line.start;
}

// Lines of a multi-line marked range that are shown: as rustc, the first four
// and the last two; the rest is folded.
constexpr std::size_t kMultiLineHead = 4;

void mark_shown(const Placed& a, std::vector<bool>& shown) {
  if (!a.marked() || !a.multi_line()) {
    for (std::size_t l = a.start_line; l <= a.end_line; ++l) shown[l] = true;
    return;
  }
  for (std::size_t l = a.start_line; l < std::min(a.start_line + kMultiLineHead, a.end_line); ++l)
    shown[l] = true;
  shown[a.end_line - 1] = true;
  shown[a.end_line] = true;
}

// Gives each multi-line marked range the leftmost gutter column not used by
// a range whose lines overlap it.
std::size_t assign_depths(std::vector<Placed>& placed) {
  std::vector<Placed*> multi;
  for (auto& a : placed)
    if (a.marked() && a.multi_line()) multi.push_back(&a);
  std::stable_sort(multi.begin(), multi.end(), [](const Placed* x, const Placed* y) {
    return x->start_byte != y->start_byte ? x->start_byte < y->start_byte
                                          : x->end_byte > y->end_byte;
  });
  std::size_t max_depth = 0;
  for (std::size_t i = 0; i < multi.size(); ++i) {
    std::size_t depth = 1;
    for (bool taken = true; taken; ) {
      taken = false;
      for (std::size_t j = 0; j < i; ++j) {
        bool overlap = multi[j]->start_line <= multi[i]->end_line &&
                       multi[i]->start_line <= multi[j]->end_line;
        if (overlap && multi[j]->depth == depth) {
          ++depth;
          taken = true;
        }
      }
    }
    multi[i]->depth = depth;
    max_depth = std::max(max_depth, depth);
  }
  return max_depth;
}

// ---------------------------------------------------------------------------
// Rows of one source line: the text, then single-line markers and labels,
// then the openings of multi-line ranges, then their closings.

// The horizontal window over a line: text columns from `left` on are shown
// after `lead` cells of `...`, at most `room` of them. Rows are drawn in the
// window's cells, so that a long line costs only what is shown of it.
struct Window {
  static constexpr std::size_t kWhole = std::numeric_limits<std::size_t>::max();

  std::size_t gutter = 0;  // cells before the text, for the rules of multi-line ranges
  std::size_t left = 0;
  std::size_t lead = 0;
  std::size_t room = kWhole;

  bool cut() const { return room != kWhole; }
  /// The cell of text column `col`; columns past the window are drawn at its edge.
  std::size_t cell(std::size_t col) const { return gutter + lead + std::min(shift(col), room - 1); }
  /// The cell after a range that ends before text column `col`.
  std::size_t cell_end(std::size_t col) const { return gutter + lead + std::min(shift(col), room); }
  /// Text column `col` counted from the window's left edge.
  std::size_t shift(std::size_t col) const { return col > left ? col - left : 0; }
};

constexpr std::size_t kMaxWidth = 140;    // of a whole row, as annotate-snippets' default
constexpr std::size_t kMinBudget = 40;    // text cells kept however deep the gutters are
constexpr std::size_t kLeadContext = 16;  // cells shown before the leftmost marker
constexpr std::string_view kCut = "...";

class LineRenderer {
 public:
  LineRenderer(std::string_view source, const std::vector<Line>& lines,
               const std::vector<Placed>& placed, std::size_t gutter, std::size_t budget)
      : source_(source), lines_(lines), placed_(placed), gutter_(gutter), budget_(budget) {}

  std::vector<Row> render(std::size_t l) const {
    const Line& line = lines_[l];
    LineColumns columns = columns_of(l);
    Window window = choose_window(columns, l);
    std::vector<Row> rows;
    rows.push_back(text_row(text_of(source_, line), window));

    add_single_line_rows(rows, l, columns, window);

    std::vector<const Placed*> opening, closing;
    for (const auto& a : placed_) {
      if (!a.marked() || !a.multi_line()) continue;
      if (a.start_line == l && !a.slash) opening.push_back(&a);
      if (a.end_line == l) closing.push_back(&a);
    }
    auto by_depth = [](const Placed* x, const Placed* y) { return x->depth < y->depth; };
    std::sort(opening.begin(), opening.end(), by_depth);
    // Inner ranges close first so that their rule does not cross outer ones.
    std::sort(closing.begin(), closing.end(), [&](auto x, auto y) { return by_depth(y, x); });

    std::vector<std::size_t> open_row(placed_.size(), 0), close_row(placed_.size(), 0);
    for (const Placed* a : opening) {
      open_row[index(a)] = rows.size();
      Row& row = rows.emplace_back();
      std::size_t target = window.cell(start_column(columns, *a));
      for (std::size_t c = vertical(*a) + 1; c < target; ++c) put(row, c, "_", a->style());
      put(row, target, a->marker(), a->style());
    }
    for (const Placed* a : closing) {
      close_row[index(a)] = rows.size();
      Row& row = rows.emplace_back();
      std::size_t target = window.cell(last_column(columns, *a));
      put(row, vertical(*a), "|", a->style());
      for (std::size_t c = vertical(*a) + 1; c < target; ++c) put(row, c, "_", a->style());
      put(row, target, a->marker(), a->style());
      if (!a->label.empty()) put_text(row, target + 2, a->label, a->style());
    }

    // Vertical rules of the multi-line ranges passing through this line.
    for (const auto& a : placed_) {
      if (!a.marked() || !a.multi_line() || l < a.start_line || l > a.end_line) continue;
      std::size_t first = 0, last = rows.size() - 1;
      if (l == a.start_line) {
        if (a.slash) {
          put_under(rows[0], vertical(a), "/", a.style());
          first = 1;
        } else {
          first = open_row[index(&a)] + 1;
        }
      }
      if (l == a.end_line) last = close_row[index(&a)];
      for (std::size_t r = first; r <= last && r < rows.size(); ++r)
        put_under(rows[r], vertical(a), "|", a.style());
    }
    return rows;
  }

  /// The gutter of a folded stretch: the rules of ranges that span it.
  Row folded_row(std::size_t before, std::size_t after) const {
    Row row;
    for (const auto& a : placed_)
      if (a.marked() && a.multi_line() && a.start_line <= before && a.end_line >= after)
        put(row, vertical(a), "|", a.style());
    return row;
  }

 private:
  std::size_t index(const Placed* a) const { return static_cast<std::size_t>(a - placed_.data()); }
  static std::size_t vertical(const Placed& a) { return 2 * (a.depth - 1); }

  // Draws a rule only where the row is still blank (connectors drawn earlier win).
  static void put_under(Row& row, std::size_t col, std::string_view glyph, Style style) {
    if (col < row.size() && row[col].glyph != " ") return;
    put(row, col, glyph, style);
  }

  // The columns of line `l` that its markers need.
  LineColumns columns_of(std::size_t l) const {
    const Line& line = lines_[l];
    std::vector<std::size_t> offsets;
    for (const auto& a : placed_) {
      if (!a.marked()) continue;
      if (a.start_line == l) {
        offsets.push_back(offset_in(line, a.start_byte));
        if (!a.multi_line()) offsets.push_back(offset_in(line, a.end_byte));
      }
      if (a.multi_line() && a.end_line == l)
        if (auto last = last_char_offset(source_, line, a.end_byte)) offsets.push_back(*last);
    }
    return LineColumns(text_of(source_, line), std::move(offsets));
  }

  std::size_t start_column(const LineColumns& columns, const Placed& a) const {
    return columns.at(offset_in(lines_[a.start_line], a.start_byte));
  }
  std::size_t end_column(const LineColumns& columns, const Placed& a) const {
    return columns.at(offset_in(lines_[a.start_line], a.end_byte));
  }
  std::size_t last_column(const LineColumns& columns, const Placed& a) const {
    auto last = last_char_offset(source_, lines_[a.end_line], a.end_byte);
    return last ? columns.at(*last) : 0;
  }

  // The window of line `l`, chosen from the markers on it: from column 0 when
  // they all fit, else starting a little before the leftmost one. Each line
  // gets its own, since marks never align across lines.
  Window choose_window(LineColumns& columns, std::size_t l) const {
    Window window{.gutter = gutter_};
    if (columns.fits(budget_)) return window;
    window.room = budget_;
    std::size_t lo = std::numeric_limits<std::size_t>::max(), hi = 0;
    auto cover = [&](std::size_t from, std::size_t to) {
      lo = std::min(lo, from);
      hi = std::max(hi, std::max(to, from + 1));
    };
    for (const auto& a : placed_) {
      if (!a.marked()) continue;
      if (a.start_line == l) {
        std::size_t start = start_column(columns, a);
        cover(start, a.multi_line() ? start + 1 : end_column(columns, a));
      }
      if (a.multi_line() && a.end_line == l) {
        std::size_t last = last_column(columns, a);
        cover(last, last + 1);
      }
    }
    if (lo == std::numeric_limits<std::size_t>::max() || hi + kCut.size() <= budget_) return window;
    std::size_t room = budget_ - 2 * kCut.size();
    std::size_t slack = hi - lo < room ? room - (hi - lo) : 0;
    window.left = lo - std::min({lo, slack, kLeadContext});
    window.lead = window.left > 0 ? kCut.size() : 0;
    window.room = budget_ - window.lead;
    return window;
  }

  // The source row: the text in the window, with `...` where it is cut off.
  // Only the window is laid out; what lies before it is merely counted.
  static Row text_row(std::string_view text, const Window& window) {
    Row row(window.gutter);
    ColumnScan from{text};
    from.to_column(window.left);
    // Marks that belong to a character left of the window go with it.
    if (window.left > 0) from.skip_zero_width();
    ColumnScan to = from;
    if (window.cut()) to.to_column(window.left + window.room + 1);
    else to.pos = text.size();
    std::size_t first = window.gutter + window.lead + (from.col - window.left);
    // Cells of a character cut in half by the left edge are blank.
    row.resize(first);
    for (std::size_t k = 0; k < window.lead; ++k) row[window.gutter + k] = Cell{".", Style::Frame};
    put_text(row, first, text.substr(from.pos, to.pos - from.pos), Style::Plain, first);
    if (window.cut() && to.col > window.left + window.room) {
      std::size_t keep = window.gutter + window.lead + window.room - kCut.size();
      if (row[keep].glyph.empty()) row[keep - 1] = Cell{};  // half a wide character
      row.resize(keep);
      for (std::size_t k = 0; k < kCut.size(); ++k) row.push_back(Cell{".", Style::Frame});
    }
    return row;
  }

  // Markers of the ranges within this line; the rightmost label goes on the
  // marker row when nothing extends past it, the others hang below on `|`
  // stems, nearer rows for labels further right, as rustc does.
  void add_single_line_rows(std::vector<Row>& rows, std::size_t l, const LineColumns& columns,
                            const Window& window) const {
    struct Span {
      const Placed* a;
      std::size_t start, end;  // cells
    };
    std::vector<Span> spans;
    for (const auto& a : placed_) {
      if (!a.marked() || a.multi_line() || a.start_line != l) continue;
      std::size_t start = window.cell(start_column(columns, a));
      std::size_t end = std::max(window.cell_end(end_column(columns, a)), start + 1);
      spans.push_back({&a, start, end});
    }
    if (spans.empty()) return;

    Row& markers = rows.emplace_back();
    std::size_t marker_row = rows.size() - 1;
    // Secondary markers first so that the primary ones win where they overlap.
    for (AnnotationKind kind : {AnnotationKind::Context, AnnotationKind::Primary})
      for (const Span& s : spans)
        if (s.a->kind == kind)
          for (std::size_t c = s.start; c < s.end; ++c) put(markers, c, s.a->marker(), s.a->style());

    std::stable_sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) {
      return x.start != y.start ? x.start > y.start : x.end > y.end;
    });
    std::size_t max_end = 0;
    for (const Span& s : spans) max_end = std::max(max_end, s.end);

    std::size_t hanging = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      const Span& s = spans[i];
      if (s.a->label.empty()) continue;
      if (i == 0 && s.end == max_end) {
        put_text(rows[marker_row], s.end + 1, s.a->label, s.a->style());
        continue;
      }
      ++hanging;
      while (rows.size() < marker_row + hanging + 2) rows.emplace_back();
      for (std::size_t r = 1; r <= hanging; ++r) put(rows[marker_row + r], s.start, "|", s.a->style());
      put_text(rows[marker_row + hanging + 1], s.start, s.a->label, s.a->style());
    }
  }

  std::string_view source_;
  const std::vector<Line>& lines_;
  const std::vector<Placed>& placed_;
  std::size_t gutter_;  // columns reserved for the rules of multi-line ranges
  std::size_t budget_;  // text cells a row may take
};

// ---------------------------------------------------------------------------
// Output.

std::size_t digits(std::size_t n) {
  std::size_t d = 1;
  while (n >= 10) n /= 10, ++d;
  return d;
}

// Writes a row after its gutter text; blank cells at the end are dropped so
// that no line ends in spaces.
void append_row(std::string& out, std::string_view gutter, const Row& row, Level level) {
  std::size_t used = row.size();
  while (used > 0 && (row[used - 1].glyph == " " || row[used - 1].glyph.empty())) --used;
  if (used == 0) gutter = gutter.substr(0, gutter.find_last_not_of(' ') + 1);
  append_styled(out, style_sgr(Style::Frame, level), gutter);
  if (used > 0) out += ' ';
  // Blank cells take whatever style is current, unless the next visible cell
  // changes it anyway: then the style ends before the blanks.
  auto next_visible_style = [&](std::size_t c) {
    while (c < used && row[c].glyph == " ") ++c;
    return c < used ? row[c].style : Style::Plain;
  };
  Style current = Style::Plain;
  for (std::size_t c = 0; c < used; ++c) {
    const Cell& cell = row[c];
    Style wanted = cell.glyph == " " ? next_visible_style(c) : cell.style;
    if (wanted != current && (cell.glyph != " " || current != Style::Plain)) {
      if (current != Style::Plain) out += kReset;
      current = cell.glyph == " " ? Style::Plain : wanted;
      out += style_sgr(current, level);
    }
    out += cell.glyph;
  }
  if (current != Style::Plain) out += kReset;
  out += '\n';
}

std::string osc8_link(std::string_view url, std::string_view text) {
  std::string clean_url;
  for (char c : url)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean_url += c;
  std::string out = "\x1b]8;;" + clean_url + "\x1b\\";
  out += text;
  out += "\x1b]8;;\x1b\\";
  return out;
}

void append_header(std::string& out, const Message& m, const RenderOptions& options) {
  std::string head = sanitize_lines(m.level_name);
  std::size_t width = text_width(head);
  if (!m.id.empty()) {
    std::string id = sanitize_lines(m.id);
    width += text_width(id) + 2;
    head += '[';
    head += options.hyperlinks && !m.id_url.empty() ? osc8_link(m.id_url, id) : id;
    head += ']';
  }
  append_styled(out, level_sgr(m.level), head);
  std::string title = ": ";
  title += m.title;
  append_continued(out, style_sgr(Style::Emphasis, m.level), title, width + 2);
}

void append_footer(std::string& out, const Footer& f, std::size_t number_width, Level level) {
  out.append(number_width + 1, ' ');
  append_styled(out, style_sgr(Style::Frame, level), "=");
  out += ' ';
  std::string label = sanitize_lines(f.label);
  append_styled(out, level_sgr(f.level), label);
  out += ": ";
  append_continued(out, {}, f.text, number_width + 3 + text_width(label) + 2);
}

// The annotations clamped to the source and placed on their lines, with
// their nesting depths and whether their rule starts with a slash; the
// deepest depth.
std::size_t place_annotations(const Snippet& snippet, const std::vector<Line>& lines,
                              std::vector<Placed>& placed) {
  std::string_view source = snippet.source;
  for (const Annotation& a : snippet.annotations) {
    if (lines.empty()) break;
    std::size_t start = std::min(a.start, source.size());
    std::size_t end = std::clamp(a.end, start, source.size());
    // A range that takes in a line feed ends on that feed's line.
    if (end > start && source[end - 1] == '\n') --end;
    Placed p{a.kind, single_line_label(a.label), line_of(lines, start), line_of(lines, end), start, end};
    if (p.kind == AnnotationKind::Visible) p.label.clear();
    placed.push_back(std::move(p));
  }
  std::size_t max_depth = assign_depths(placed);
  for (auto& a : placed) {
    if (a.depth == 0) continue;
    const Line& line = lines[a.start_line];
    std::string_view text = text_of(source, line);
    std::size_t indent = std::min(text.find_first_not_of(" \t"), text.size());
    std::size_t start = offset_in(line, a.start_byte);
    LineColumns columns(text, {start, indent});
    a.slash = columns.at(start) <= columns.at(indent);
  }
  return max_depth;
}

// Which lines the snippet shows: those the annotations need, plus any single
// line between two shown ones.
std::vector<bool> shown_lines(const std::vector<Line>& lines, const std::vector<Placed>& placed) {
  std::vector<bool> shown(lines.size(), false);
  for (const auto& a : placed) mark_shown(a, shown);
  // A single hidden line costs as much as the `...` that would replace it.
  for (std::size_t l = 1; l + 1 < lines.size(); ++l)
    if (!shown[l] && shown[l - 1] && shown[l + 1]) shown[l] = true;
  return shown;
}

// The "--> origin:line:column" row, pointing at the primary annotation (or
// the first one).
void append_origin(std::string& out, const Message& message, const std::vector<Line>& lines,
                   const std::vector<Placed>& placed, std::size_t number_width) {
  const Snippet& snippet = message.snippet;
  auto primary_it = std::find_if(placed.begin(), placed.end(),
                                 [](const Placed& a) { return a.kind == AnnotationKind::Primary; });
  const Placed* primary = primary_it != placed.end() ? &*primary_it
                          : placed.empty()           ? nullptr
                                                     : &placed.front();
  if (!snippet.origin && primary == nullptr) return;
  out.append(number_width, ' ');
  append_styled(out, style_sgr(Style::Frame, message.level), "-->");
  out += ' ';
  if (snippet.origin) out += sanitize_lines(*snippet.origin);
  if (primary != nullptr) {
    // Columns count characters from 1, as rustc's do.
    const Line& line = lines[primary->start_line];
    ColumnScan scan{text_of(snippet.source, line)};
    std::size_t offset = offset_in(line, primary->start_byte);
    scan.to_offset(offset);
    std::size_t chars = scan.chars + (scan.pos < offset ? 2 : 1);
    if (snippet.origin) out += ':';
    out += std::to_string(snippet.first_line + primary->start_line) + ":" + std::to_string(chars);
  }
  out += '\n';
}

// The numbered source rows with their annotation rows, and "..." rows where
// lines are left out.
void append_body(std::string& out, const Message& message, const std::vector<Line>& lines,
                 const std::vector<Placed>& placed, const std::vector<bool>& shown,
                 std::size_t max_depth, std::size_t number_width, std::string_view blank_gutter) {
  const Snippet& snippet = message.snippet;
  append_row(out, blank_gutter, {}, message.level);
  std::size_t prefix = number_width + 3 + 2 * max_depth;
  std::size_t budget = std::max(kMinBudget, kMaxWidth - std::min(kMaxWidth, prefix));
  LineRenderer renderer(snippet.source, lines, placed, 2 * max_depth, budget);
  std::size_t previous = lines.size();
  for (std::size_t l = 0; l < lines.size(); ++l) {
    if (!shown[l]) continue;
    if (previous != lines.size() && l > previous + 1) {
      std::string dots = "...";
      dots.append(number_width + 2 - std::min<std::size_t>(number_width + 2, 3), ' ');
      append_row(out, dots, renderer.folded_row(previous, l), message.level);
    }
    previous = l;
    std::vector<Row> rows = renderer.render(l);
    std::string number = std::to_string(snippet.first_line + l);
    std::string numbered(number_width - number.size(), ' ');
    numbered += number + " |";
    append_row(out, numbered, rows[0], message.level);
    for (std::size_t r = 1; r < rows.size(); ++r) append_row(out, blank_gutter, rows[r], message.level);
  }
}

}  // namespace

std::string render(const Message& message, const RenderOptions& options) {
  const Snippet& snippet = message.snippet;
  std::string_view source = snippet.source;

  bool at_end = std::any_of(snippet.annotations.begin(), snippet.annotations.end(),
                            [&](const Annotation& a) { return a.start >= source.size(); });
  std::vector<Line> lines = split_lines(source, at_end);
  std::vector<Placed> placed;
  std::size_t max_depth = place_annotations(snippet, lines, placed);
  std::vector<bool> shown = shown_lines(lines, placed);

  std::size_t last_shown = 0;
  for (std::size_t l = 0; l < lines.size(); ++l)
    if (shown[l]) last_shown = l;
  std::size_t number_width = digits(snippet.first_line + last_shown);

  std::string out;
  append_header(out, message, options);
  append_origin(out, message, lines, placed, number_width);
  std::string blank_gutter(number_width + 1, ' ');
  blank_gutter += '|';
  if (!placed.empty())
    append_body(out, message, lines, placed, shown, max_depth, number_width, blank_gutter);
  if (!message.footers.empty()) {
    if (!placed.empty()) append_row(out, blank_gutter, {}, message.level);
    for (const Footer& f : message.footers) append_footer(out, f, number_width, message.level);
  }
  return out;
}

}  // namespace vorel::cli
