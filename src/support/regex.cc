#include "support/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <vector>

namespace vorel::support {

namespace {

// White_Space without any other property: what `\s` means in the query dialect.
constexpr std::string_view kWhiteSpaceItems =
    "\\x{09}-\\x{0D}\\x{20}\\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
    "\\x{202F}\\x{205F}\\x{3000}";

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Translates one escape starting at p[i] == '\\'. Returns the PCRE2 text and
// whether it stands for a set that cannot sit inside a bracket (\S).
struct Escape {
  std::string text;
  bool negated_set = false;
  bool set = false;
};

Escape translate_escape(std::string_view p, size_t& i) {
  // p[i] is the backslash.
  if (i + 1 >= p.size()) {
    ++i;
    return {"\\\\"};
  }
  char c = p[i + 1];
  if (c == 'u' && i + 6 <= p.size() &&
      is_hex(p[i + 2]) && is_hex(p[i + 3]) && is_hex(p[i + 4]) && is_hex(p[i + 5])) {
    std::string out = "\\x{" + std::string(p.substr(i + 2, 4)) + "}";
    i += 6;
    return {out};
  }
  i += 2;
  if (c == 's') return {std::string(kWhiteSpaceItems), false, true};
  if (c == 'S') return {std::string(kWhiteSpaceItems), true, true};
  return {std::string("\\") + c};
}

std::string translate_class(std::string_view p, size_t& i);

// One alternative of several, or the one alone, or "never" for none.
std::string any_of(const std::vector<std::string>& parts) {
  if (parts.empty()) return "(?!)";
  if (parts.size() == 1) return parts[0];
  std::string expr = "(?:";
  for (size_t k = 0; k < parts.size(); ++k) expr += (k ? "|" : "") + parts[k];
  return expr + ")";
}

// The operands of a bracket class, separated by "&&": each a union of flat
// items (one PCRE2 bracket) and nested sets (alternatives).
struct ClassOperands {
  std::vector<std::string> done;
  std::string flat;
  std::vector<std::string> alternatives;

  void finish_operand() {
    std::vector<std::string> parts;
    if (!flat.empty()) parts.push_back("[" + flat + "]");
    parts.insert(parts.end(), alternatives.begin(), alternatives.end());
    done.push_back(any_of(parts));
    flat.clear();
    alternatives.clear();
  }

  // The intersection of the operands: all but the last as lookaheads.
  std::string intersection() const {
    if (done.size() == 1) return done[0];
    std::string out = "(?:";
    for (size_t k = 0; k + 1 < done.size(); ++k) out += "(?=" + done[k] + ")";
    return out + done.back() + ")";
  }

  // Reads one item at p[i] into the current operand.
  void read_item(std::string_view p, size_t& i) {
    char c = p[i];
    if (c == '[' && i + 1 < p.size() && p[i + 1] != ':') {
      alternatives.push_back(translate_class(p, i));
    } else if (c == '\\') {
      Escape e = translate_escape(p, i);
      if (e.negated_set)
        alternatives.push_back("[^" + e.text + "]");
      else
        flat += e.text;
    } else {
      if (c == '[' || c == ']') flat += '\\';
      flat += c;
      ++i;
    }
  }
};

// Parses a bracket class starting at p[i] == '[' and returns an equivalent
// PCRE2 expression matching one character.
std::string translate_class(std::string_view p, size_t& i) {
  ++i;  // '['
  bool negated = i < p.size() && p[i] == '^';
  if (negated) ++i;
  ClassOperands operands;
  for (bool first = true; i < p.size(); first = false) {
    if (p[i] == ']' && !first) {
      ++i;
      break;
    }
    if (p[i] == '&' && i + 1 < p.size() && p[i + 1] == '&') {
      operands.finish_operand();
      i += 2;
      continue;
    }
    operands.read_item(p, i);
  }
  operands.finish_operand();
  std::string positive = operands.intersection();
  if (!negated) return positive;
  // A simple bracket negates in place; anything else through a lookahead.
  if (operands.done.size() == 1 && positive.size() >= 2 && positive[0] == '[' &&
      positive[1] != '^' && positive.find("(?") == std::string::npos)
    return "[^" + positive.substr(1);
  return "(?:(?!" + positive + ")(?s:.))";
}

}  // namespace

std::string translate_regex(std::string_view p) {
  std::string out;
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    if (c == '\\') {
      Escape e = translate_escape(p, i);
      if (e.set)
        out += (e.negated_set ? "[^" : "[") + e.text + "]";
      else
        out += e.text;
    } else if (c == '[') {
      out += translate_class(p, i);
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

RegexMatch::RegexMatch() : data_(pcre2_match_data_create(1, nullptr)) {
  VOREL_ASSERT(data_ != nullptr, "regex match data should be allocated");
}

RegexMatch::~RegexMatch() { pcre2_match_data_free(data_); }

Result<std::unique_ptr<const Regex>> Regex::compile(std::string_view dialect_pattern) {
  std::string translated = translate_regex(dialect_pattern);
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Ill-formed UTF-8 in a subject simply does not match, so no subject needs
  // checking first; `$` means the very end, as in the query dialect.
  pcre2_code* code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                    PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF, &error,
                    &offset, nullptr);
  if (code == nullptr) {
    std::array<PCRE2_UCHAR, 256> buffer{};
    pcre2_get_error_message(error, buffer.data(), buffer.size());
    return fail(reinterpret_cast<const char*>(buffer.data()));
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // falls back to the interpreter on failure
  return std::unique_ptr<const Regex>(new Regex(code));
}

Regex::~Regex() { pcre2_code_free(code_); }

bool Regex::search(std::string_view text, RegexMatch& scratch) const {
  return find(text, 0, scratch).has_value();
}

std::optional<RegexSpan> Regex::find(std::string_view text, std::size_t from,
                                     RegexMatch& scratch) const {
  int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), from, 0,
                       scratch.raw(), nullptr);
  if (rc < 0) return std::nullopt;
  const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(scratch.raw());
  return RegexSpan{ovector[0], ovector[1]};
}

}  // namespace vorel::support
