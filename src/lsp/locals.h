// The locals table of one document: which local declaration (local variable,
// pattern binding, parameter, record component, type parameter) a name refers
// to at a byte offset. Fields, methods and types are never recorded, so a name
// without a local in scope is a member. Built from the locals query for each
// request that needs it (semantic tokens, hover, definition) and owned by that
// request; building and lookups are pure and run on any worker thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <tree_sitter/api.h>

#include "support/anchors.h"
#include "support/queries.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

/// The semantic token types (legend indices) a local gives the names that
/// resolve to it.
inline constexpr uint32_t kLocalParameter = 7;
inline constexpr uint32_t kLocalProperty = 8;
inline constexpr uint32_t kLocalTypeParameter = 10;
inline constexpr uint32_t kLocalVariable = 11;

struct LocalDefinition {
  /// The declared type; none for lambda parameters without types and for
  /// type parameters. A node of the tree the table was built from, valid
  /// while that tree lives.
  std::optional<TSNode> type;
  /// The declared identifier.
  support::SourceRange definition;
  /// Where uses of the name resolve to this declaration.
  support::SourceRange scope;
  /// kLocalVariable, kLocalParameter, kLocalProperty or kLocalTypeParameter.
  uint32_t local_type = kLocalVariable;
};

class LocalsTable {
 public:
  /// An empty table sized so that typical files never rehash it.
  LocalsTable();

  /// The local that `name` (exact bytes) refers to when it occurs at byte
  /// `offset` (the start of the identifier being resolved): the most recently
  /// recorded declaration whose scope or definition span contains the offset,
  /// bounds inclusive. Null when the name is not a local there.
  const LocalDefinition* resolve(std::string_view name, uint32_t offset) const;

  /// Every declaration of `name`, in the order the query found them.
  std::span<const LocalDefinition> definitions(std::string_view name) const;

  /// Number of distinct names with at least one declaration.
  std::size_t name_count() const { return names_.size(); }

  /// Records a declaration of `name` after the earlier ones.
  void add(std::string_view name, LocalDefinition definition);

 private:
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, std::vector<LocalDefinition>, NameHash, std::equal_to<>> names_;
};

/// Runs the locals query over `tree` with source `text`.
/// Fails on a pattern without its definition, start or end capture, on a name
/// that is not valid UTF-8, and with "cancelled" when `cancel` was set during
/// the run. `tree` must outlive the table (see LocalDefinition::type).
support::Result<LocalsTable> build_locals(const support::Tree& tree, std::string_view text,
                                          const support::CancelFlag& cancel);

/// build_locals from the matches of the locals query already run over `tree`
/// (see support::run_anchored_together).
support::Result<LocalsTable> build_locals(const support::MatchList& matches,
                                          const support::Tree& tree, std::string_view text,
                                          const support::CancelFlag& cancel);

/// The text of the local's declared type, or none when it has no type node.
std::optional<std::string_view> local_type_text(const LocalDefinition& local,
                                                std::string_view text);

}  // namespace vorel::lsp
