// The workspace index: fully qualified top-level type names mapped to the
// files that hold them, found by scanning source trees without parsing (file
// name plus package line) and the class entries of Java archives named as
// roots. Built by `analyze` and, per workspace folder, by the server; the scan
// runs on the calling thread plus the walker's threads. A finished index is
// immutable and shared read-only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/result.h"

namespace vorel::lsp {

/// Name (UTF-8) → file path. Iteration order carries no meaning.
using NameTable = std::unordered_map<std::string, std::string>;

struct WorkspaceIndex {
  NameTable names;
};

/// Receives one per-file problem of a scan as a line without its newline
/// ("file error: ..." or "internal error: <path> ..."). Called from the
/// walker's threads, concurrently: the caller decides where the line goes.
using ScanProblemSink = std::function<void(std::string_view line)>;

/// Scans `roots` with the walker's ignore rules, the "*.java" type filter and
/// the exclusions "!**/package-info.java" and "!**/module-info.java"; a root
/// that is a file is read whatever its name, and only roots are opened as
/// archives. Per-file problems go to `problems` and the file is skipped;
/// fails only when the walk cannot be set up.
support::Result<WorkspaceIndex> scan_workspace(const std::vector<std::string>& roots,
                                               const ScanProblemSink& problems);

/// How far into a Java file the package line is looked for (1 MiB). Only
/// comments and annotations may come before a package declaration, so this
/// loses no real file, and a huge file costs no more than this.
inline constexpr std::size_t kPackageSearchBytes = std::size_t{1} << 20;

/// The package of the regular file at `path`: find_package over its first
/// kPackageSearchBytes. A fifo, device or socket fails with
/// support::kNotRegularFile without being read.
support::Result<std::optional<std::string>> read_package(const std::string& path);

/// The package of a Java text: the name on its first line matching
/// `^\s*package\s+([a-zA-Z0-9_.]+)\s*;` (ASCII white space, lines end at LF).
std::optional<std::string_view> find_package(std::string_view text);

/// The type names an archive's central directory declares: one per ".class"
/// entry that is not nested ("$"), module-info or package-info; its
/// directory with "/" as "." plus "." plus its stem. The file is memory-mapped.
support::Result<std::vector<std::string>> archive_type_names(const std::string& path);

/// A folder as workspace requests see it: its URI and its finished index.
struct IndexedFolder {
  std::string uri;
  std::shared_ptr<const WorkspaceIndex> index;
};

}  // namespace vorel::lsp
