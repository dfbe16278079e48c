// Regular expressions of the query dialect (`\uXXXX`, class intersection
// `[a&&[^b]]`, Unicode `\s`), translated and compiled with PCRE2 in one place
// with one set of flags, so the query predicates and the fixes that undo what
// they report always agree. A compiled Regex is immutable and shared by all
// threads; a RegexMatch (scratch space) belongs to one thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

struct pcre2_real_code_8;
struct pcre2_real_match_data_8;

namespace vorel::support {

/// Scratch space for matching; one per thread, reused across matches.
class RegexMatch {
 public:
  RegexMatch();
  ~RegexMatch();
  RegexMatch(const RegexMatch&) = delete;
  RegexMatch& operator=(const RegexMatch&) = delete;
  pcre2_real_match_data_8* raw() const { return data_; }

 private:
  pcre2_real_match_data_8* data_;
};

/// Byte offsets [start, end) of a match.
struct RegexSpan {
  std::size_t start = 0;
  std::size_t end = 0;
};

class Regex {
 public:
  /// Translates and compiles a pattern of the query dialect; fails with
  /// PCRE2's message when it does not compile.
  static Result<std::unique_ptr<const Regex>> compile(std::string_view dialect_pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  /// Whether the pattern matches anywhere in `text` (ill-formed UTF-8 in
  /// `text` never matches but does not fail).
  bool search(std::string_view text, RegexMatch& scratch) const;
  /// The first match at or after byte `from`.
  std::optional<RegexSpan> find(std::string_view text, std::size_t from, RegexMatch& scratch) const;

 private:
  explicit Regex(pcre2_real_code_8* code) : code_(code) {}
  pcre2_real_code_8* code_;
};

/// Translates a pattern of the query dialect into PCRE2 syntax. Exposed for
/// tests.
std::string translate_regex(std::string_view pattern);

}  // namespace vorel::support
