#include "lsp/workspace_index.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include <zip.h>

#include "support/walk.h"
#include "support/channel.h"
#include "support/file_io.h"
#include "support/path.h"
#include "support/text.h"

namespace vorel::lsp {

namespace {

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool is_package_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// The package name if `line` is a package line.
std::optional<std::string_view> package_of_line(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && is_ascii_space(line[i])) ++i;
  if (line.compare(i, 7, "package") != 0) return std::nullopt;
  i += 7;
  std::size_t gap = i;
  while (i < line.size() && is_ascii_space(line[i])) ++i;
  if (i == gap) return std::nullopt;
  std::size_t start = i;
  while (i < line.size() && is_package_char(line[i])) ++i;
  if (i == start) return std::nullopt;
  std::size_t end = i;
  while (i < line.size() && is_ascii_space(line[i])) ++i;
  if (i == line.size() || line[i] != ';') return std::nullopt;
  return line.substr(start, end - start);
}

support::Error zip_failure(zip_error_t* error) {
  support::Error e(zip_error_strerror(error));
  zip_error_fini(error);
  return e;
}

// The type name of one archive entry, if it names a top-level class.
std::optional<std::string> class_entry_name(std::string_view entry) {
  if (entry.empty() || entry.back() == '/') return std::nullopt;  // a directory
  std::string_view file = support::file_name(entry);
  std::string_view dir = entry.substr(0, entry.size() - file.size());
  if (!dir.empty()) dir.remove_suffix(1);  // the slash
  auto parts = support::split_extension(file);
  if (!parts || parts->extension != "class") return std::nullopt;
  std::string_view stem = parts->stem;
  if (stem.find('$') != std::string_view::npos || stem == "module-info" || stem == "package-info")
    return std::nullopt;
  std::string name(dir);
  for (char& c : name)
    if (c == '/') c = '.';
  name += '.';
  name += stem;
  return name;
}

// One per walker thread: fills a private table and hands it over when the
// walk ends (in its destructor, on its own thread).
class ScanVisitor : public support::Visitor {
 public:
  ScanVisitor(support::Sender<NameTable> results, const ScanProblemSink& problems)
      : results_(std::move(results)), problems_(problems) {}
  ~ScanVisitor() override { (void)results_.send(std::move(names_)); }

  support::WalkState visit(const support::WalkEntry& entry) override {
    if (entry.is_dir) return support::WalkState::Continue;
    if (auto done = scan_file(entry); !done)
      problems_("internal error: " + entry.path + " " + done.error().joined());
    return support::WalkState::Continue;
  }

  support::WalkState error(const support::Error& error) override {
    problems_("file error: " + error.joined());
    return support::WalkState::Continue;
  }

 private:
  support::Result<> scan_file(const support::WalkEntry& entry) {
    std::string_view name = support::file_name(entry.path);
    auto parts = support::split_extension(name);
    if (name == ".." || !parts) return {};
    std::string_view extension = parts->extension;
    std::string stem = support::utf8_lossy(parts->stem);
    if (extension == "java") {
      auto package = read_package(entry.path);
      if (!package) return support::fail(std::move(package.error()));
      if (*package) names_.insert_or_assign(std::move(**package) + "." + stem, entry.path);
    } else if (extension == "jar" && entry.depth == 0) {
      auto names = archive_type_names(entry.path);
      if (!names) return support::fail(std::move(names.error()));
      for (auto& n : *names) names_.insert_or_assign(std::move(n), entry.path);
    }
    return {};
  }

  support::Sender<NameTable> results_;
  const ScanProblemSink& problems_;
  NameTable names_;
};

}  // namespace

support::Result<std::optional<std::string>> read_package(const std::string& path) {
  auto fd = support::open_regular_file(path);
  if (!fd) return support::fail(std::move(fd.error()));
  auto head = support::read_at_most(fd->get(), kPackageSearchBytes);
  if (!head) return support::fail(std::move(head.error()));
  // A line cut by the limit is searched as far as it was read.
  auto package = find_package(*head);
  if (!package) return std::optional<std::string>();
  return std::optional<std::string>(*package);
}

std::optional<std::string_view> find_package(std::string_view text) {
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    if (auto package = package_of_line(text.substr(0, nl))) return package;
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return std::nullopt;
}

support::Result<std::vector<std::string>> archive_type_names(const std::string& path) {
  // Plain reads, never a memory map: another process may truncate the jar
  // while we read it, which must be this file's error, not a SIGBUS that
  // ends the scan (and, in the server, the editor's session).
  auto fd = support::open_regular_file(path);
  if (!fd) return support::fail(std::move(fd.error()));
  struct stat st;
  if (::fstat(fd->get(), &st) != 0) return support::fail(support::os_error_text(errno));
  zip_error_t error;
  zip_error_init(&error);
  if (st.st_size == 0) {
    zip_error_set(&error, ZIP_ER_NOZIP, 0);
    return support::fail(zip_failure(&error));
  }
  // The archive is read through the descriptor checked above, never reopened
  // by name (by then the name could be a fifo).
  FILE* file = ::fdopen(fd->get(), "rb");
  if (file == nullptr) return support::fail(support::os_error_text(errno));
  fd->release();
  zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(file);
    return support::fail(zip_failure(&error));
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    return support::fail(zip_failure(&error));
  }
  zip_error_fini(&error);
  std::vector<std::string> names;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* entry = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (entry == nullptr) continue;
    if (auto name = class_entry_name(entry)) names.push_back(std::move(*name));
  }
  zip_discard(archive);  // read-only: nothing to write back; also frees the source
  return names;
}

support::Result<WorkspaceIndex> scan_workspace(const std::vector<std::string>& roots,
                                               const ScanProblemSink& problems) {
  support::WalkOptions options;
  options.roots = roots;
  options.types = {"*.java"};
  options.overrides.globs = {"!**/package-info.java", "!**/module-info.java"};
  auto channel = support::make_channel<NameTable>();
  auto& sender = channel.first;
  auto& receiver = channel.second;
  auto walked = support::walk_parallel(options, [&sender, &problems] { return std::make_unique<ScanVisitor>(sender, problems); });
  sender.release();
  if (!walked) return support::fail(std::move(walked.error()));
  WorkspaceIndex index;
  while (auto table = receiver.recv())
    for (auto& [name, path] : *table) index.names.insert_or_assign(name, std::move(path));
  return index;
}

}  // namespace vorel::lsp
