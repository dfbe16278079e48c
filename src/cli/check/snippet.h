// Terminal renderer for annotated source snippets in the compiler-diagnostic
// layout (rustc, annotate-snippets): header, location, numbered source lines
// with markers and labels, footers. Used by the check report on walker
// threads; stateless, so concurrent calls are safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorel::cli {

/// Decides the colour of a message part; the text shown for the level is
/// given separately (the report shows its own severity names).
enum class Level { Error, Warning, Info, Help };

enum class AnnotationKind {
  Primary,  // `^` markers in the level's colour
  Context,  // `-` markers in the secondary colour
  Visible,  // no markers, no label: only makes its lines part of the output
};

/// Byte range [start, end) into Snippet::source. A range that ends right after
/// a line feed is shown as ending on the line of that line feed.
struct Annotation {
  std::size_t start = 0;
  std::size_t end = 0;
  AnnotationKind kind = AnnotationKind::Primary;
  std::optional<std::string_view> label;  // ignored for Visible
};

struct Snippet {
  /// Whole source lines, valid UTF-8; the first is line `first_line`.
  std::string_view source;
  std::size_t first_line = 1;
  std::optional<std::string_view> origin;  // file name shown on the ` --> ` line
  std::vector<Annotation> annotations;
};

/// A `= label: text` line after the snippet, e.g. "help (fix available)".
struct Footer {
  Level level = Level::Help;
  std::string_view label;
  std::string_view text;
};

struct Message {
  Level level = Level::Error;
  std::string_view level_name;  // shown before the identifier
  std::string_view id;          // shown in brackets; none when empty
  std::string_view id_url;      // hyperlink target of the identifier; none when empty
  std::string_view title;
  Snippet snippet;
  std::vector<Footer> footers;
};

struct RenderOptions {
  /// Wrap the identifier in an OSC 8 hyperlink to `Message::id_url`.
  bool hyperlinks = true;
};

/// The message as styled text (ANSI SGR colours, OSC 8 links), ending with a
/// newline. Lines not touched by any annotation are folded into `...`; the
/// middle of a long multi-line marked range is folded the same way. Source
/// rows wider than 140 columns are cut, with `...`, around their markers.
///
/// Columns: the ` --> ` line counts characters from 1, like rustc; markers are
/// aligned by display width (tab = 4 cells, East Asian wide = 2, combining
/// marks = 0). Control characters of the source are shown as their Unicode
/// control pictures so that a source file can never drive the terminal.
std::string render(const Message& message, const RenderOptions& options = {});

}  // namespace vorel::cli
