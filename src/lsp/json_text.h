// JSON written straight into text, for answers so large that a tree of JSON
// values costs more than computing them (token arrays, outlines, folds). The
// text is byte for byte what the JSON library writes for the same value: the
// caller gives object keys in the library's order (sorted), and strings are
// escaped as the library escapes them. Pure; any thread.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "lsp/line_table.h"
#include "lsp/message.h"

namespace vorel::lsp {

class JsonText {
 public:
  JsonText() = default;
  explicit JsonText(std::size_t reserve) { out_.reserve(reserve); }

  JsonText& begin_object() { return open('{'); }
  JsonText& end_object() { return close('}'); }
  JsonText& begin_array() { return open('['); }
  JsonText& end_array() { return close(']'); }

  /// An object key; the value follows. Keys must come in sorted order.
  JsonText& key(std::string_view name) {
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
    need_comma_ = false;
    return *this;
  }

  JsonText& number(uint64_t value) {
    separate();
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out_.append(digits, static_cast<std::size_t>(end - digits));
    need_comma_ = true;
    return *this;
  }

  /// The numbers `fields(row)` gives for each of `rows` (an array of
  /// unsigned integers of at most 32 bits), all in one go: a token array has
  /// tens of thousands.
  template <typename Row, typename Fields>
  JsonText& number_rows(std::span<const Row> rows, Fields fields) {
    constexpr std::size_t kPerNumber = 11;  // ten digits and a comma
    if (rows.empty()) return *this;
    const std::size_t per_row = fields(rows.front()).size();
    std::size_t at = out_.size();
    out_.resize(at + rows.size() * per_row * kPerNumber);
    char* p = out_.data() + at;
    for (const Row& row : rows) {
      for (uint32_t value : fields(row)) {
        if (need_comma_) *p++ = ',';
        p = std::to_chars(p, p + 10, value).ptr;
        need_comma_ = true;
      }
    }
    out_.resize(static_cast<std::size_t>(p - out_.data()));
    return *this;
  }

  JsonText& string(std::string_view text);
  /// A value of the JSON library, written as the library writes it.
  JsonText& value(const nlohmann::json& value);
  /// A value already written as JSON text (by `value` or the library).
  JsonText& json_text(std::string_view text) {
    separate();
    out_ += text;
    need_comma_ = true;
    return *this;
  }
  /// {"end":{"character","line"},"start":{"character","line"}}.
  JsonText& range(const LspRange& range);

  std::size_t size() const { return out_.size(); }
  RawJson take() && { return RawJson{std::move(out_)}; }

 private:
  void separate() {
    if (need_comma_) out_ += ',';
  }
  JsonText& open(char bracket) {
    separate();
    out_ += bracket;
    need_comma_ = false;
    return *this;
  }
  JsonText& close(char bracket) {
    out_ += bracket;
    need_comma_ = true;
    return *this;
  }

  std::string out_;
  // Whether the next value or key needs a comma before it: set after every
  // value, cleared after an opening bracket or a key.
  bool need_comma_ = false;
};

}  // namespace vorel::lsp
