#include "support/diagnostics_query.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/rules.h"

namespace vorel::support {

namespace {

// A set of strings searched for together. Needles are grouped by their
// first byte and screened by the two bytes after it, so that a text full of
// backslashes but without an octal or a special Unicode escape (a generated
// table of \uXXXX escapes) costs one memchr pass and a bit test per hit.
class NeedleSet {
 public:
  void add(std::string needle) {
    VOREL_ASSERT(!needle.empty(), "needles should not be empty");
    Group* group = nullptr;
    for (const auto& g : groups_)
      if (g->first == needle[0]) group = g.get();
    if (group == nullptr) group = groups_.emplace_back(std::make_unique<Group>(needle[0])).get();
    if (needle.size() == 1) {
      group->single = true;
    } else if (needle.size() == 2) {
      group->second[static_cast<unsigned char>(needle[1])] = true;
    } else {
      group->pairs[pair(needle[1], needle[2])] = true;
    }
    group->needles.push_back(std::move(needle));
  }

  bool found_in(std::string_view text) const {
    const char* end = text.data() + text.size();
    for (const auto& g : groups_) {
      const char* p = text.data();
      while ((p = static_cast<const char*>(std::memchr(p, g->first, end - p))) != nullptr) {
        if (g->single) return true;
        bool candidate = p + 1 < end && g->second[static_cast<unsigned char>(p[1])];
        if (!candidate && p + 2 < end) candidate = g->pairs[pair(p[1], p[2])];
        if (candidate) {
          std::string_view rest(p, end - p);
          for (const std::string& n : g->needles)
            if (rest.starts_with(n)) return true;
        }
        ++p;
      }
    }
    return false;
  }

 private:
  static size_t pair(char a, char b) {
    return static_cast<size_t>(static_cast<unsigned char>(a)) << 8 |
           static_cast<unsigned char>(b);
  }

  struct Group {
    explicit Group(char c) : first(c) {}
    char first;
    bool single = false;
    std::array<bool, 256> second{};  // needles of two bytes
    std::bitset<65536> pairs;        // bytes 2 and 3 of longer needles
    std::vector<std::string> needles;
  };
  std::vector<std::unique_ptr<Group>> groups_;
};

// What a text must hold for some patterns to have a chance: one of
// `needles`, or the trait.
struct Requirement {
  std::vector<uint32_t> patterns;
  NeedleSet needles;
  std::optional<TextTrait> trait;
};

// At most this many requirements: each one doubles the number of possible
// variants, and a variant costs as much to compile as the full query.
constexpr size_t kMaxRequirements = 6;
constexpr size_t kVariantCount = size_t{1} << kMaxRequirements;

// The requirements, few and coarse on purpose: one per distinct prefilter the
// query's patterns declare, and one for all exact-text patterns (the escapes,
// the finalizer), kept whole when a text holds any of their texts.
const std::vector<Requirement>& requirements() {
  static const std::vector<Requirement> table = [] {
    const Query& full = get_query(QueryId::Diagnostics);
    std::span<const Rule> rules = rule_table();
    std::vector<Prefilter> prefilters;
    std::vector<Requirement> out;
    Requirement exact_texts;
    for (uint32_t pattern = 0; pattern < full.pattern_count(); ++pattern) {
      if (const auto& prefilter = rules[pattern].prefilter) {
        auto known = std::find(prefilters.begin(), prefilters.end(), *prefilter);
        if (known == prefilters.end()) {
          prefilters.push_back(*prefilter);
          Requirement r;
          if (prefilter->needle) r.needles.add(*prefilter->needle);
          r.trait = prefilter->trait;
          out.push_back(std::move(r));
          known = prefilters.end() - 1;
        }
        out[known - prefilters.begin()].patterns.push_back(pattern);
        continue;
      }
      // A pattern that says `(#eq? @error "x")` or `(#any-of? @error "x" "y")`
      // matches only nodes with one of those texts, so a text without any of
      // them as a substring cannot give it a match.
      auto choices = full.required_texts(pattern, kErrorCapture);
      if (!choices) continue;
      exact_texts.patterns.push_back(pattern);
      for (const std::string& c : *choices) exact_texts.needles.add(c);
    }
    out.push_back(std::move(exact_texts));
    VOREL_ASSERT(out.size() <= kMaxRequirements, "the diagnostics query should declare few prefilters");
    return out;
  }();
  return table;
}

bool has_non_ascii(std::string_view text) {
  // Eight bytes at a time: this runs over every file checked.
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = 0;
  uint64_t acc = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    acc |= word;
  }
  for (; i < text.size(); ++i) acc |= static_cast<unsigned char>(text[i]);
  return (acc & kHighBits) != 0;
}

// Imports are children of the root; the keyword is an anonymous child.
bool has_static_import(TSNode root) {
  uint32_t count = ts_node_named_child_count(root);
  for (uint32_t i = 0; i < count; ++i) {
    TSNode child = ts_node_named_child(root, i);
    if (node_kind(child) != "import_declaration") continue;
    uint32_t tokens = ts_node_child_count(child);
    for (uint32_t k = 0; k < tokens; ++k)
      if (node_kind(ts_node_child(child, k)) == "static") return true;
  }
  return false;
}

// Bit i set: requirement i is met, so its patterns stay.
uint64_t met_requirements(TSNode root, std::string_view source) {
  const std::vector<Requirement>& table = requirements();
  uint64_t met = 0;
  for (size_t i = 0; i < table.size(); ++i) {
    bool ok = false;
    if (table[i].trait) {
      switch (*table[i].trait) {
        case TextTrait::NonAscii: ok = has_non_ascii(source); break;
        case TextTrait::StaticImport: ok = has_static_import(root); break;
      }
    }
    if (ok || table[i].needles.found_in(source)) met |= uint64_t{1} << i;
  }
  return met;
}

// Drops MISSING and every pattern whose requirement is not met. A stand-in
// matches ERROR nodes only, and a variant only serves trees without errors.
// The one for MISSING, which comes before any other dropped pattern, names
// every capture in id order, so that ids do not depend on what is dropped.
std::unique_ptr<const Query> build_variant(uint64_t met) {
  const Query& full = get_query(QueryId::Diagnostics);
  std::vector<uint32_t> dropped{kSyntaxMissingPattern};
  const std::vector<Requirement>& table = requirements();
  for (size_t i = 0; i < table.size(); ++i)
    if (!(met & (uint64_t{1} << i)))
      dropped.insert(dropped.end(), table[i].patterns.begin(), table[i].patterns.end());
  std::sort(dropped.begin(), dropped.end());
  VOREL_ASSERT(dropped.front() == kSyntaxMissingPattern && kSyntaxErrorPattern < kSyntaxMissingPattern,
               "only the syntax error pattern should come before MISSING");

  std::string first_stand_in = "((ERROR)";
  for (uint32_t id = 0; id < full.capture_count(); ++id)
    first_stand_in += " @" + std::string(full.capture_name(id));
  first_stand_in += ")\n";

  std::string text(embedded_query_source(QueryId::Diagnostics).text);
  // Back to front, so earlier byte offsets stay valid.
  for (auto it = dropped.rbegin(); it != dropped.rend(); ++it) {
    uint32_t start = ts_query_start_byte_for_pattern(full.raw(), *it);
    uint32_t end = ts_query_end_byte_for_pattern(full.raw(), *it);
    text.replace(start, end - start,
                 *it == kSyntaxMissingPattern ? first_stand_in : "((ERROR) @error)\n");
  }
  auto variant = std::make_unique<const Query>("diagnostics.scm (variant)", text);
  VOREL_ASSERT(variant->pattern_count() == full.pattern_count() &&
                   variant->capture_count() == full.capture_count(),
               "query variant should keep patterns and captures");
  for (uint32_t id = 0; id < full.capture_count(); ++id)
    VOREL_ASSERT(variant->capture_name(id) == full.capture_name(id),
                 "query variant should keep capture ids");
  return variant;
}

const Query& variant(uint64_t met) {
  static std::array<std::once_flag, kVariantCount> once;
  static std::array<std::unique_ptr<const Query>, kVariantCount> variants;
  VOREL_ASSERT(met < kVariantCount, "variant key should be in range");
  std::call_once(once[met], [&] { variants[met] = build_variant(met); });
  return *variants[met];
}

}  // namespace

const Query& diagnostics_query_for(TSNode root, std::string_view source) {
  if (ts_node_has_error(root)) return get_query(QueryId::Diagnostics);
  return variant(met_requirements(root, source));
}

}  // namespace vorel::support
