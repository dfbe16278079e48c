#include "support/anchor_guards.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <vector>

namespace vorel::support {

namespace {

using Keyword = AnchorGuard::Keyword;

template <class T, size_t A, size_t B>
constexpr std::array<T, A + B> joined(const std::array<T, A>& a, const std::array<T, B>& b) {
  std::array<T, A + B> out{};
  for (size_t i = 0; i < A; ++i) out[i] = a[i];
  for (size_t i = 0; i < B; ++i) out[A + i] = b[i];
  return out;
}

// The outline shows type declarations and `new` with a body, each of which
// holds its keyword (`@interface` holds "interface"), and the members of
// their bodies: fields, methods, constructors, constants, enum constants and
// annotation elements. A body sits in one of those declarations, or in an
// enum constant inside an enum's body; a method may also stand at the top
// of a file (an implicitly declared class).
constexpr std::array<Keyword, 6> kDeclarationKeywords{{
    {"class_declaration", "class"},
    {"interface_declaration", "interface"},
    {"enum_declaration", "enum"},
    {"record_declaration", "record"},
    {"annotation_type_declaration", "interface"},
    {"object_creation_expression", "new"},
}};
constexpr std::array<std::string_view, 7> kDeclarationHolders{
    "program",       "class_body",    "interface_body",       "enum_body",
    "enum_body_declarations", "enum_constant", "annotation_type_body",
};
constexpr AnchorGuard kOutlineGuard{kDeclarationKeywords, kDeclarationHolders};

// Folds are comments, which may stand between any two tokens and hold their
// opening, imports (which the grammar takes for statements anywhere), and the
// bodies of methods, constructors and initializers: members of the bodies
// above. A constructor's body is a child of its declaration, which holds no
// keyword.
constexpr auto kFoldKeywords = joined(std::array<Keyword, 3>{{
                                          {"line_comment", "//"},
                                          {"block_comment", "/*"},
                                          {"import_declaration", "import"},
                                      }},
                                      kDeclarationKeywords);
constexpr auto kFoldHolders =
    joined(kDeclarationHolders, std::array<std::string_view, 1>{"constructor_declaration"});
constexpr AnchorGuard kFoldGuard{kFoldKeywords, kFoldHolders};

// The skippable kinds of each guarded query, built once per process.
std::span<const uint8_t> skippable_kinds(QueryId id, const AnchorGuard& guard) {
  static std::array<std::once_flag, kQueryCount> once;
  static std::array<std::vector<uint8_t>, kQueryCount> tables;
  size_t index = static_cast<size_t>(id);
  std::call_once(once[index], [&] { tables[index] = kinds_except(guard.entered); });
  return tables[index];
}

}  // namespace

const AnchorGuard* anchor_guard(QueryId id) {
  switch (id) {
    case QueryId::DocumentSymbols: return &kOutlineGuard;
    case QueryId::FoldingRange: return &kFoldGuard;
    default: return nullptr;
  }
}

std::optional<SubtreeSkip> subtree_skip(QueryId id, std::string_view text) {
  const AnchorGuard* guard = anchor_guard(id);
  if (guard == nullptr) return std::nullopt;
  std::vector<std::string_view> words;
  for (const Keyword& k : guard->guarded)
    if (std::find(words.begin(), words.end(), k.word) == words.end()) words.push_back(k.word);
  return SubtreeSkip{skippable_kinds(id, *guard), word_offsets(text, words)};
}

}  // namespace vorel::support
