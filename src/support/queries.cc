#include "support/queries.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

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

// Parses a bracket class starting at p[i] == '[' and returns an equivalent
// PCRE2 expression matching one character.
std::string translate_class(std::string_view p, size_t& i) {
  ++i;  // '['
  bool negated = false;
  if (i < p.size() && p[i] == '^') {
    negated = true;
    ++i;
  }
  // Operands separated by "&&"; each is a union of flat items and sub-sets.
  std::vector<std::string> operands;
  std::string flat;
  std::vector<std::string> alternatives;
  bool first = true;
  auto finish_operand = [&] {
    std::string expr;
    std::vector<std::string> parts;
    if (!flat.empty()) parts.push_back("[" + flat + "]");
    for (auto& a : alternatives) parts.push_back(a);
    if (parts.empty()) {
      expr = "(?!)";
    } else if (parts.size() == 1) {
      expr = parts[0];
    } else {
      expr = "(?:";
      for (size_t k = 0; k < parts.size(); ++k) expr += (k ? "|" : "") + parts[k];
      expr += ")";
    }
    operands.push_back(expr);
    flat.clear();
    alternatives.clear();
  };
  while (i < p.size()) {
    char c = p[i];
    if (c == ']' && !first) {
      ++i;
      break;
    }
    first = false;
    if (c == '&' && i + 1 < p.size() && p[i + 1] == '&') {
      finish_operand();
      i += 2;
      continue;
    }
    if (c == '[' && i + 1 < p.size() && p[i + 1] != ':') {
      alternatives.push_back(translate_class(p, i));
      continue;
    }
    if (c == '\\') {
      Escape e = translate_escape(p, i);
      if (e.negated_set) {
        alternatives.push_back("[^" + e.text + "]");
      } else {
        flat += e.text;
      }
      continue;
    }
    if (c == '[' || c == ']') {
      flat += '\\';
      flat += c;
      ++i;
      continue;
    }
    flat += c;
    ++i;
  }
  finish_operand();
  std::string positive;
  if (operands.size() == 1) {
    positive = operands[0];
  } else {
    positive = "(?:";
    for (size_t k = 0; k + 1 < operands.size(); ++k) positive += "(?=" + operands[k] + ")";
    positive += operands.back() + ")";
  }
  if (!negated) return positive;
  // A simple bracket negates in place; anything else through a lookahead.
  if (operands.size() == 1 && positive.size() >= 2 && positive[0] == '[' &&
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

// A compiled regular expression shared by every run of its query.
class Regex {
 public:
  explicit Regex(std::string_view source) {
    std::string translated = translate_regex(source);
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(translated.data()), translated.size(),
                          PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_INVALID_UTF,
                          &error, &offset, nullptr);
    if (code_ == nullptr) {
      std::array<PCRE2_UCHAR, 256> buffer{};
      pcre2_get_error_message(error, buffer.data(), buffer.size());
      panic("query should compile: regular expression " + std::string(source) + ": " +
            reinterpret_cast<const char*>(buffer.data()));
    }
    pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);  // falls back to the interpreter on failure
  }
  ~Regex() { pcre2_code_free(code_); }
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool search(std::string_view text, pcre2_match_data* data) const {
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                         data, nullptr);
    return rc >= 0;
  }

 private:
  pcre2_code* code_ = nullptr;
};

enum class TextPredicateKind { Eq, NotEq, Match, NotMatch, AnyOf, NotAnyOf };

class TextPredicate {
 public:
  TextPredicateKind kind;
  uint32_t capture;
  std::optional<uint32_t> other_capture;  // #eq? @a @b
  std::vector<std::string> strings;
  std::shared_ptr<const Regex> regex;
};

struct QueryRun::Scratch {
  pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
  // The cursor keeps a pointer to its options for the whole run, so they
  // must live as long as the cursor, not on the constructor's stack.
  TSQueryCursorOptions cursor_options{};
  ~Scratch() { pcre2_match_data_free(data); }
};

namespace {

struct StepView {
  TSQueryPredicateStepType type;
  std::string_view text;  // string value, or capture name
  uint32_t id;            // capture id for capture steps
};

[[noreturn]] void bad_predicate(std::string_view query_name, uint32_t pattern,
                                std::string_view what) {
  panic("query should compile: " + std::string(query_name) + " pattern " +
        std::to_string(pattern) + ": " + std::string(what));
}

struct NamedPredicate {
  std::string_view name;
  TextPredicateKind kind;
};
const NamedPredicate kTextPredicates[] = {
    {"eq?", TextPredicateKind::Eq},           {"not-eq?", TextPredicateKind::NotEq},
    {"match?", TextPredicateKind::Match},     {"not-match?", TextPredicateKind::NotMatch},
    {"any-of?", TextPredicateKind::AnyOf},    {"not-any-of?", TextPredicateKind::NotAnyOf},
};
struct NamedCustom {
  std::string_view name;
  CustomPredicateKind kind;
  size_t captures;
};
const NamedCustom kCustomPredicates[] = {
    {"lt?", CustomPredicateKind::Lt, 2},
    {"eol?", CustomPredicateKind::Eol, 1},
    {"not-eq-filename?", CustomPredicateKind::NotEqFilename, 1},
};

}  // namespace

Query::Query(std::string_view name, std::string_view source) {
  uint32_t error_offset = 0;
  TSQueryError error_type = TSQueryErrorNone;
  query_ = ts_query_new(java_language(), source.data(), static_cast<uint32_t>(source.size()),
                        &error_offset, &error_type);
  if (query_ == nullptr) {
    uint32_t row = 0, column = 0;
    for (uint32_t k = 0; k < error_offset && k < source.size(); ++k) {
      if (source[k] == '\n') {
        ++row;
        column = 0;
      } else {
        ++column;
      }
    }
    static const char* const kKinds[] = {"None",  "Syntax",    "NodeType", "Field",
                                         "Capture", "Structure", "Language"};
    std::string_view rest = source.substr(std::min<size_t>(error_offset, source.size()));
    rest = rest.substr(0, rest.find('\n'));
    panic("query should compile: " + std::string(name) + " row " + std::to_string(row) +
          ", column " + std::to_string(column) + ", offset " + std::to_string(error_offset) +
          ", message \"" + std::string(rest) + "\", kind " +
          kKinds[std::min<int>(static_cast<int>(error_type), 6)]);
  }

  uint32_t patterns = ts_query_pattern_count(query_);
  properties_.resize(patterns);
  custom_.resize(patterns);
  text_.resize(patterns);
  for (uint32_t pattern = 0; pattern < patterns; ++pattern) {
    uint32_t step_count = 0;
    const TSQueryPredicateStep* steps =
        ts_query_predicates_for_pattern(query_, pattern, &step_count);
    std::vector<StepView> current;
    for (uint32_t s = 0; s < step_count; ++s) {
      const TSQueryPredicateStep& step = steps[s];
      if (step.type != TSQueryPredicateStepTypeDone) {
        uint32_t len = 0;
        const char* text = step.type == TSQueryPredicateStepTypeString
                               ? ts_query_string_value_for_id(query_, step.value_id, &len)
                               : ts_query_capture_name_for_id(query_, step.value_id, &len);
        current.push_back({step.type, std::string_view(text, len), step.value_id});
        continue;
      }
      if (current.empty() || current[0].type != TSQueryPredicateStepTypeString)
        bad_predicate(name, pattern, "predicate without a name");
      std::string_view op = current[0].text;
      std::span<const StepView> args(current.data() + 1, current.size() - 1);
      bool handled = false;
      if (op == "set!") {
        if (args.empty() || args.size() > 2) bad_predicate(name, pattern, "#set! arity");
        for (const auto& a : args)
          if (a.type != TSQueryPredicateStepTypeString)
            bad_predicate(name, pattern, "#set! takes strings");
        properties_[pattern].push_back(
            {std::string(args[0].text), args.size() > 1 ? std::string(args[1].text) : ""});
        handled = true;
      }
      for (const auto& named : kTextPredicates) {
        if (handled || op != named.name) continue;
        if (args.size() < 2 || args[0].type != TSQueryPredicateStepTypeCapture)
          bad_predicate(name, pattern, "#" + std::string(op) + " needs a capture and a value");
        TextPredicate predicate{named.kind, args[0].id, std::nullopt, {}, nullptr};
        bool two_captures = (named.kind == TextPredicateKind::Eq ||
                             named.kind == TextPredicateKind::NotEq) &&
                            args.size() == 2 && args[1].type == TSQueryPredicateStepTypeCapture;
        if (two_captures) {
          predicate.other_capture = args[1].id;
        } else {
          for (const auto& a : args.subspan(1)) {
            if (a.type != TSQueryPredicateStepTypeString)
              bad_predicate(name, pattern, "#" + std::string(op) + " takes strings");
            predicate.strings.emplace_back(a.text);
          }
          bool single = named.kind != TextPredicateKind::AnyOf &&
                        named.kind != TextPredicateKind::NotAnyOf;
          if (single && predicate.strings.size() != 1)
            bad_predicate(name, pattern, "#" + std::string(op) + " takes one value");
          if (named.kind == TextPredicateKind::Match || named.kind == TextPredicateKind::NotMatch)
            predicate.regex = std::make_shared<const Regex>(predicate.strings[0]);
        }
        text_[pattern].push_back(std::move(predicate));
        handled = true;
      }
      for (const auto& named : kCustomPredicates) {
        if (handled || op != named.name) continue;
        if (args.size() != named.captures)
          bad_predicate(name, pattern, "#" + std::string(op) + " arity");
        for (const auto& a : args)
          if (a.type != TSQueryPredicateStepTypeCapture)
            bad_predicate(name, pattern, "#" + std::string(op) + " takes captures");
        custom_[pattern].push_back({static_cast<uint32_t>(named.kind), args[0].id,
                                    named.captures == 2 ? args[1].id : 0});
        any_custom_ = true;
        handled = true;
      }
      if (!handled) bad_predicate(name, pattern, "unknown predicate #" + std::string(op));
      current.clear();
    }
  }
}

Query::~Query() { ts_query_delete(query_); }

std::optional<uint32_t> Query::find_capture(std::string_view name) const {
  uint32_t count = ts_query_capture_count(query_);
  for (uint32_t id = 0; id < count; ++id)
    if (capture_name(id) == name) return id;
  return std::nullopt;
}

uint32_t Query::capture_id(std::string_view name) const {
  auto id = find_capture(name);
  VOREL_ASSERT(id.has_value(), "valid capture");
  return *id;
}

std::string_view Query::capture_name(uint32_t id) const {
  uint32_t len = 0;
  const char* text = ts_query_capture_name_for_id(query_, id, &len);
  return std::string_view(text, len);
}

std::optional<std::string_view> Query::property(uint32_t pattern, std::string_view key) const {
  for (const auto& p : properties_[pattern])
    if (p.key == key) return std::string_view(p.value);
  return std::nullopt;
}

std::span<const TextPredicate> Query::text_predicates(uint32_t pattern) const {
  return text_[pattern];
}

std::optional<std::span<const std::string>> Query::required_texts(uint32_t pattern,
                                                                 uint32_t capture) const {
  for (const TextPredicate& p : text_[pattern]) {
    bool exact = p.kind == TextPredicateKind::Eq || p.kind == TextPredicateKind::AnyOf;
    if (exact && p.capture == capture && !p.other_capture)
      return std::span<const std::string>(p.strings);
  }
  return std::nullopt;
}

const Query& get_query(QueryId id) {
  static std::array<std::once_flag, kQueryCount> once;
  static std::array<std::unique_ptr<const Query>, kQueryCount> queries;
  size_t index = static_cast<size_t>(id);
  std::call_once(once[index], [&] {
    const auto& src = embedded_query_source(id);
    queries[index] = std::make_unique<const Query>(src.file_name, src.text);
  });
  return *queries[index];
}

const CancelFlag& never_cancelled() {
  static const CancelFlag flag{false};
  return flag;
}

std::optional<std::string_view> file_stem_for_predicate(std::string_view path) {
  size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

namespace {

bool progress_cancelled(TSQueryCursorState* state) {
  const auto* flag = static_cast<const CancelFlag*>(state->payload);
  return flag->load(std::memory_order_relaxed);
}

// Every node captured as `id` satisfies `test`; holds when there is none.
template <class Test>
bool every_capture(const TSQueryMatch& m, uint32_t id, std::string_view source, Test test) {
  for (uint16_t k = 0; k < m.capture_count; ++k)
    if (m.captures[k].index == id && !test(node_text(m.captures[k].node, source))) return false;
  return true;
}

std::optional<TSNode> first_capture(const TSQueryMatch& m, uint32_t id) {
  for (uint16_t k = 0; k < m.capture_count; ++k)
    if (m.captures[k].index == id) return m.captures[k].node;
  return std::nullopt;
}

}  // namespace

QueryRun::QueryRun(const Query& query, TSNode root, std::string_view source, RunOptions options)
    : query_(query),
      source_(source),
      options_(options),
      cursor_(ts_query_cursor_new()),
      scratch_(std::make_unique<Scratch>()) {
  if (options_.cancel == &never_cancelled()) options_.cancel = nullptr;
  if (options_.range) ts_query_cursor_set_byte_range(cursor_, options_.range->start, options_.range->end);
  if (options_.max_start_depth) ts_query_cursor_set_max_start_depth(cursor_, *options_.max_start_depth);
  if (options_.cancel != nullptr) {
    TSQueryCursorOptions& cursor_options = scratch_->cursor_options;
    cursor_options.payload = const_cast<CancelFlag*>(options_.cancel);
    cursor_options.progress_callback = progress_cancelled;
  }
  exec(root);
}

QueryRun::~QueryRun() { ts_query_cursor_delete(cursor_); }

void QueryRun::exec(TSNode node) {
  if (options_.cancel != nullptr)
    ts_query_cursor_exec_with_options(cursor_, query_.raw(), node, &scratch_->cursor_options);
  else
    ts_query_cursor_exec(cursor_, query_.raw(), node);
}

void QueryRun::restart(TSNode node) {
  accepted_match_id_ = UINT32_MAX;
  exec(node);
}

bool QueryRun::admits(const TSQueryMatch& m) { return accept(m) && custom_predicates_hold(m); }

bool QueryRun::accept(const TSQueryMatch& m) {
  for (const TextPredicate& p : query_.text_predicates(m.pattern_index)) {
    bool ok = true;
    switch (p.kind) {
      case TextPredicateKind::Eq:
      case TextPredicateKind::NotEq: {
        bool want_equal = p.kind == TextPredicateKind::Eq;
        if (p.other_capture) {
          auto a = first_capture(m, p.capture);
          auto b = first_capture(m, *p.other_capture);
          if (a && b) ok = (node_text(*a, source_) == node_text(*b, source_)) == want_equal;
        } else {
          ok = every_capture(m, p.capture, source_, [&](std::string_view t) {
            return (t == p.strings[0]) == want_equal;
          });
        }
        break;
      }
      case TextPredicateKind::Match:
      case TextPredicateKind::NotMatch: {
        bool want_match = p.kind == TextPredicateKind::Match;
        ok = every_capture(m, p.capture, source_, [&](std::string_view t) {
          return p.regex->search(t, scratch_->data) == want_match;
        });
        break;
      }
      case TextPredicateKind::AnyOf:
      case TextPredicateKind::NotAnyOf: {
        bool want_member = p.kind == TextPredicateKind::AnyOf;
        ok = every_capture(m, p.capture, source_, [&](std::string_view t) {
          bool member = std::find(p.strings.begin(), p.strings.end(), t) != p.strings.end();
          return member == want_member;
        });
        break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

std::optional<Match> QueryRun::next_match() {
  TSQueryMatch m;
  while (ts_query_cursor_next_match(cursor_, &m)) {
    if (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))
      return std::nullopt;
    if (!accept(m) || !custom_predicates_hold(m)) continue;
    return Match{m.pattern_index, m.id, std::span<const TSQueryCapture>(m.captures, m.capture_count)};
  }
  return std::nullopt;
}

bool QueryRun::custom_predicates_hold(const TSQueryMatch& m) const {
  bool ok = true;
  for (const CustomPredicate& c : query_.custom_predicates(m.pattern_index)) {
    auto a = first_capture(m, c.first);
    VOREL_ASSERT(a.has_value(), "valid capture");
    switch (static_cast<CustomPredicateKind>(c.kind)) {
      case CustomPredicateKind::Lt: {
        auto b = first_capture(m, c.second);
        VOREL_ASSERT(b.has_value(), "valid capture");
        // Byte-wise comparison; a proper prefix sorts first.
        ok = node_text(*a, source_) < node_text(*b, source_);
        break;
      }
      case CustomPredicateKind::Eol: {
        uint32_t end = ts_node_end_byte(*a);
        ok = end >= source_.size() || source_[end] == '\n';
        break;
      }
      case CustomPredicateKind::NotEqFilename: {
        std::optional<std::string_view> stem;
        if (options_.file_name) stem = file_stem_for_predicate(*options_.file_name);
        ok = stem.has_value() && node_text(*a, source_) != *stem;
        break;
      }
    }
    if (!ok) break;
  }
  return ok;
}

std::optional<CaptureMatch> QueryRun::next_capture() {
  TSQueryMatch m;
  uint32_t index = 0;
  while (ts_query_cursor_next_capture(cursor_, &m, &index)) {
    if (options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed))
      return std::nullopt;
    if (m.id != accepted_match_id_) {
      if (!accept(m)) {
        ts_query_cursor_remove_match(cursor_, m.id);
        continue;
      }
      accepted_match_id_ = m.id;
    }
    return CaptureMatch{
        Match{m.pattern_index, m.id, std::span<const TSQueryCapture>(m.captures, m.capture_count)},
        index};
  }
  return std::nullopt;
}

}  // namespace vorel::support
