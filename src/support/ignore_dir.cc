#include "support/ignore_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "support/file_io.h"
#include "support/path.h"

namespace vorel::support {

namespace {

// The whole file; nothing for a file that does not exist (ignore files are
// optional), an error for one that exists but cannot be read. Only a regular
// file is read: a fifo in its place would block the walk for good.
support::Result<std::string> read_optional(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return std::string();
  auto fd = support::open_regular_file(path);
  if (!fd) return support::fail(path + ": " + fd.error().message());
  auto text = support::read_fd(fd->get());
  if (!text) return support::fail(path + ": " + text.error().message());
  return text;
}

Gitignore load(const std::string& path, std::vector<support::Error>& errors) {
  auto text = read_optional(path);
  if (!text) {
    errors.push_back(std::move(text.error()));
    return {};
  }
  return Gitignore(*text);
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 32) != (b[i] | 32)) return false;
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view skip_spaces(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  return s;
}

// A config value: quotes group, backslash escapes, an unquoted '#' or ';'
// starts a comment, unquoted spaces at either end are dropped.
std::string parse_config_value(std::string_view s) {
  std::string value;
  std::size_t kept = 0;  // length without trailing unquoted spaces
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (!quoted && (c == '#' || c == ';')) break;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == '\\' && i + 1 < s.size()) {
      char e = s[++i];
      value += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e;
      kept = value.size();
      continue;
    }
    if (!quoted && is_space(c)) {
      if (!value.empty()) value += c;
      continue;
    }
    value += c;
    kept = value.size();
  }
  value.resize(kept);
  return value;
}

}  // namespace

void IgnoreFiles::note(std::string_view name) {
  if (name == ".ignore")
    ignore = true;
  else if (name == ".gitignore")
    gitignore = true;
  else if (name == ".git")
    git = true;
}

IgnoreFiles IgnoreFiles::probe(const std::string& dir) {
  struct stat st;
  IgnoreFiles files;
  files.ignore = ::stat(join_path(dir, ".ignore").c_str(), &st) == 0;
  files.gitignore = ::stat(join_path(dir, ".gitignore").c_str(), &st) == 0;
  files.git = ::stat(join_path(dir, ".git").c_str(), &st) == 0;
  return files;
}

std::shared_ptr<const IgnoreDir> IgnoreDir::enter(std::shared_ptr<const IgnoreDir> parent, std::string dir,
                                                  const IgnoreFiles& files,
                                                  std::shared_ptr<const Gitignore> global,
                                                  std::vector<support::Error>& errors) {
  std::shared_ptr<IgnoreDir> node(new IgnoreDir());
  node->strip_ = dir.size() + (dir.ends_with('/') ? 0 : 1);
  node->has_git_ = files.git;
  node->in_repository_ = files.git || (parent && parent->in_repository_);
  if (files.ignore) node->ignore_ = load(join_path(dir, ".ignore"), errors);
  // A .gitignore outside every repository is never consulted, so not read.
  if (files.gitignore && node->in_repository_) node->gitignore_ = load(join_path(dir, ".gitignore"), errors);
  if (files.git) node->exclude_ = load(join_path(dir, ".git/info/exclude"), errors);
  node->parent_ = std::move(parent);
  node->global_ = std::move(global);
  return node;
}

std::shared_ptr<const IgnoreDir> IgnoreDir::above_root(const std::string& root,
                                                       std::shared_ptr<const Gitignore> global,
                                                       std::vector<support::Error>& errors) {
  char* resolved = ::realpath(root.c_str(), nullptr);
  if (resolved == nullptr) return nullptr;
  std::string absolute(resolved);
  ::free(resolved);
  if (absolute == "/") return nullptr;
  std::size_t root_strip = root.size() + (root.ends_with('/') ? 0 : 1);

  // Ancestors from "/" down to the root's parent.
  std::vector<std::string> ancestors;
  for (std::size_t slash = absolute.find('/'); slash != std::string::npos && slash < absolute.size();
       slash = absolute.find('/', slash + 1)) {
    ancestors.push_back(slash == 0 ? "/" : absolute.substr(0, slash));
  }
  std::shared_ptr<const IgnoreDir> chain;
  for (const std::string& dir : ancestors) {
    auto node = std::const_pointer_cast<IgnoreDir>(
        enter(chain, dir, IgnoreFiles::probe(dir), global, errors));
    node->strip_ = root_strip;
    node->prepend_ = absolute.substr(dir == "/" ? 1 : dir.size() + 1) + "/";
    chain = std::move(node);
  }
  return chain;
}

std::string_view IgnoreDir::relative(std::string_view path, std::string& scratch) const {
  std::string_view tail = path.substr(std::min(strip_, path.size()));
  if (prepend_.empty()) return tail;
  scratch.assign(prepend_);
  scratch.append(tail);
  return scratch;
}

IgnoreMatch IgnoreDir::matched(std::string_view path, bool is_dir) const {
  Gitignore::Hit gitignore, exclude, global;
  bool saw_git = false;
  std::string scratch;
  for (const IgnoreDir* node = this; node != nullptr; node = node->parent_.get()) {
    // Ignore files of the repository apply up to its root, not beyond.
    bool git_rules = in_repository_ && !saw_git;
    bool wants_gitignore = git_rules && gitignore.match == IgnoreMatch::None && !node->gitignore_.empty();
    bool wants_repo_files = git_rules && node->has_git_;
    saw_git = saw_git || node->has_git_;
    if (node->ignore_.empty() && !wants_gitignore && !wants_repo_files) continue;
    std::string_view rel = node->relative(path, scratch);
    if (!node->ignore_.empty()) {
      // .ignore outranks everything else, so its deepest match decides.
      auto hit = node->ignore_.matched(rel, is_dir);
      if (hit.match != IgnoreMatch::None) return hit.match;
    }
    if (wants_gitignore) gitignore = node->gitignore_.matched(rel, is_dir);
    if (wants_repo_files) {
      exclude = node->exclude_.matched(rel, is_dir);
      if (global_) global = global_->matched(rel, is_dir);
    }
  }
  for (const auto& hit : {gitignore, exclude, global})
    if (hit.match != IgnoreMatch::None) return hit.match;
  return IgnoreMatch::None;
}

std::optional<std::string> config_excludes_file(std::string_view text) {
  std::optional<std::string> value;
  bool in_core = false;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = skip_spaces(text.substr(0, nl));
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.front() == '[') {
      std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      // "[core]" only: a subsection ("[core \"x\"]", "[core.x]") is another section.
      in_core = iequals(line.substr(1, close - 1), "core");
      line = skip_spaces(line.substr(close + 1));
    }
    if (!in_core || line.empty() || line.front() == '#' || line.front() == ';') continue;
    std::size_t key_end = 0;
    while (key_end < line.size() && (std::isalnum(static_cast<unsigned char>(line[key_end])) || line[key_end] == '-'))
      ++key_end;
    if (!iequals(line.substr(0, key_end), "excludesfile")) continue;
    std::string_view rest = skip_spaces(line.substr(key_end));
    if (rest.empty() || rest.front() != '=') continue;
    value = parse_config_value(skip_spaces(rest.substr(1)));
  }
  return value;
}

std::string global_excludes_path(const std::string& home, const std::string& xdg_config_home) {
  std::string config_dir = !xdg_config_home.empty() ? xdg_config_home : home + "/.config";
  std::optional<std::string> configured;
  // git reads the XDG file first and ~/.gitconfig after it, so the latter wins.
  for (const std::string& file : {config_dir + "/git/config", home + "/.gitconfig"}) {
    auto text = read_optional(file);
    if (!text) continue;
    if (auto v = config_excludes_file(*text)) configured = std::move(v);
  }
  if (configured && !configured->empty()) {
    if (configured->starts_with("~/")) return home + configured->substr(1);
    return *configured;
  }
  return config_dir + "/git/ignore";
}

std::shared_ptr<const Gitignore> load_global_excludes() {
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (home == nullptr && xdg == nullptr) return nullptr;
  std::string path = global_excludes_path(home ? home : "", xdg ? xdg : "");
  auto text = read_optional(path);
  if (!text || text->empty()) return nullptr;
  return std::make_shared<const Gitignore>(*text);
}

}  // namespace vorel::support
