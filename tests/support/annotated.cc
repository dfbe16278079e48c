#include "support/annotated.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vorel::testing {

namespace {

constexpr std::string_view kNameEnd = "\u00A6";  // ¦

[[noreturn]] void broken(std::string_view what, std::string_view text) {
  std::fprintf(stderr, "annotated source: %.*s in:\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(text.size()), text.data());
  std::abort();
}

// Reads an optional `name¦` at `at`; advances past it when present.
std::string read_name(std::string_view text, size_t& at) {
  size_t end = text.find(kNameEnd, at);
  if (end == std::string_view::npos) return "";
  auto name = text.substr(at, end - at);
  bool ok = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.';
  });
  if (!ok) return "";
  at = end + kNameEnd.size();
  return std::string(name);
}

}  // namespace

Annotated::Annotated(std::string_view marked, const Markers& m) {
  std::vector<size_t> open;  // indexes into ranges_
  for (size_t i = 0; i < marked.size();) {
    if (marked.compare(i, m.open.size(), m.open) == 0) {
      i += m.open.size();
      auto name = read_name(marked, i);
      open.push_back(ranges_.size());
      ranges_.push_back({static_cast<uint32_t>(code_.size()), 0, std::move(name)});
    } else if (marked.compare(i, m.close.size(), m.close) == 0) {
      if (open.empty()) broken("close marker without open marker", marked);
      ranges_[open.back()].end = static_cast<uint32_t>(code_.size());
      open.pop_back();
      i += m.close.size();
    } else if (marked.compare(i, m.point.size(), m.point) == 0) {
      i += m.point.size();
      auto name = read_name(marked, i);
      auto at = static_cast<uint32_t>(code_.size());
      points_.push_back({at, at, std::move(name)});
    } else {
      code_ += marked[i++];
    }
  }
  if (!open.empty()) broken("unclosed range", marked);
}

const MarkedSpan& Annotated::range(std::string_view name) const {
  for (const auto& r : ranges_)
    if (r.name == name) return r;
  broken("no range named " + std::string(name), code_);
}

uint32_t Annotated::point(std::string_view name) const {
  for (const auto& p : points_)
    if (p.name == name) return p.start;
  broken("no point named " + std::string(name), code_);
}

uint32_t Annotated::point() const {
  if (points_.size() != 1) broken("expected exactly one point", code_);
  return points_[0].start;
}

std::vector<lsp::LspRange> Annotated::lsp_ranges(lsp::PositionEncoding encoding) const {
  std::vector<lsp::LspRange> out;
  for (const auto& r : ranges_)
    out.push_back({lsp_position(r.start, encoding), lsp_position(r.end, encoding)});
  return out;
}

// The expected position of `offset`, counted here by walking the code point
// by point rather than through the LineTable the tests check: only a line
// feed ends a line, and a character counts its bytes, its UTF-16 units (two
// above U+FFFF) or one code point.
lsp::LspPosition Annotated::lsp_position(uint32_t offset, lsp::PositionEncoding encoding) const {
  if (offset > code_.size()) broken("offset past the end", code_);
  lsp::LspPosition at;
  size_t i = 0;
  while (i < offset) {
    auto lead = static_cast<unsigned char>(code_[i]);
    size_t bytes = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (bytes == 0 || i + bytes > code_.size()) broken("invalid UTF-8", code_);
    if (lead == '\n') {
      ++at.line;
      at.character = 0;
    } else if (encoding == lsp::PositionEncoding::Utf8) {
      at.character += static_cast<uint32_t>(bytes);
    } else if (encoding == lsp::PositionEncoding::Utf16) {
      at.character += bytes == 4 ? 2 : 1;
    } else {
      at.character += 1;
    }
    i += bytes;
  }
  if (i != offset) broken("offset inside a character", code_);
  return at;
}

std::string render(std::string_view code, std::vector<MarkedSpan> spans, const Markers& m) {
  // Opening markers go out widest first at one offset, closing markers
  // narrowest first, so nested spans come out properly nested.
  struct Event {
    uint32_t at;
    int order;  // 0 close, 1 point, 2 open
    uint32_t other_end;
    std::string text;
  };
  std::vector<Event> events;
  for (const auto& s : spans) {
    std::string label = s.name.empty() ? "" : s.name + std::string(kNameEnd);
    if (s.start == s.end) {
      events.push_back({s.start, 1, 0, m.point + label});
    } else {
      events.push_back({s.start, 2, s.end, m.open + label});
      events.push_back({s.end, 0, s.start, m.close});
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
    if (a.at != b.at) return a.at < b.at;
    if (a.order != b.order) return a.order < b.order;
    if (a.order == 2) return a.other_end > b.other_end;  // wider opens first
    if (a.order == 0) return a.other_end > b.other_end;  // narrower (later start) closes first
    return false;
  });
  std::string out;
  size_t next = 0;
  for (const auto& e : events) {
    if (e.at > code.size()) continue;
    out.append(code.substr(next, e.at - next));
    next = e.at;
    out += e.text;
  }
  out.append(code.substr(next));
  return out;
}

}  // namespace vorel::testing
