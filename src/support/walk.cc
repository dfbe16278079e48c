#include "support/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/file_io.h"
#include "support/gitignore.h"
#include "support/ignore_dir.h"
#include "support/overrides.h"
#include "support/path.h"

namespace vorel::support {

namespace {

// A root, a directory waiting to be visited and read, or an admitted file
// waiting to be visited. Files go through the queue too, so that a directory
// of many files keeps every thread busy rather than the one that read it.
struct Work {
  std::string path;
  std::size_t depth = 0;
  std::shared_ptr<const IgnoreDir> parent;  // state of the directory that holds it
  bool root = false;
  bool file = false;
};

enum class Kind { File, Dir, Other };

struct Child {
  std::string name;
  Kind kind;
};

Kind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return Kind::File;
  if (S_ISDIR(mode)) return Kind::Dir;
  return Kind::Other;  // symbolic links (never followed), fifos, devices, sockets
}

class Walk {
 public:
  Walk(const WalkOptions& options, OverrideMatcher overrides)
      : types_(options.types),
        overrides_(std::move(overrides)),
        global_(load_global_excludes()) {
    // Roots are taken from the back; push them reversed so the first starts first.
    for (auto it = options.roots.rbegin(); it != options.roots.rend(); ++it)
      queue_.push_back(Work{*it, 0, nullptr, true});
  }

  void run(std::size_t threads, const VisitorFactory& factory) {
    std::vector<std::unique_ptr<Visitor>> visitors;
    for (std::size_t i = 0; i < threads; ++i) visitors.push_back(factory());
    {
      std::vector<std::jthread> pool;
      for (auto& v : visitors)
        pool.emplace_back([this, visitor = std::move(v)]() mutable {
          Work work;
          while (next(work)) {
            handle(work, *visitor);
            done();
          }
          visitor.reset();  // the visitor's end-of-walk work runs on its own thread
        });
    }  // joins
  }

 private:
  bool next(Work& work) {
    std::unique_lock lock(queue_mutex_);
    queue_ready_.wait(lock, [&] { return quit_ || !queue_.empty() || busy_ == 0; });
    if (quit_ || queue_.empty()) return false;
    work = std::move(queue_.back());
    queue_.pop_back();
    ++busy_;
    return true;
  }

  void done() {
    bool finished;
    {
      std::lock_guard lock(queue_mutex_);
      finished = --busy_ == 0 && queue_.empty();
    }
    if (finished) queue_ready_.notify_all();
  }

  void push(Work work) {
    {
      std::lock_guard lock(queue_mutex_);
      queue_.push_back(std::move(work));
    }
    queue_ready_.notify_one();
  }

  void quit() {
    {
      // Set under the lock so that a thread about to wait cannot miss it.
      std::lock_guard lock(queue_mutex_);
      quit_ = true;
    }
    queue_ready_.notify_all();
  }

  bool quitting() const { return quit_.load(std::memory_order_relaxed); }

  // Reports `state`; true when the walk goes on.
  bool keep_going(WalkState state) {
    if (state != WalkState::Quit) return true;
    quit();
    return false;
  }

  void report(Visitor& visitor, support::Error error) { keep_going(visitor.error(error)); }

  void handle(Work& work, Visitor& visitor) {
    if (work.file) {
      keep_going(visitor.visit(WalkEntry{std::move(work.path), false, false, work.depth}));
      return;
    }
    if (!work.root) {
      WalkState state = visitor.visit(WalkEntry{work.path, true, false, work.depth});
      if (keep_going(state) && state != WalkState::Skip) read_dir(work, visitor);
      return;
    }
    if (work.path == "-") {
      keep_going(visitor.visit(WalkEntry{"-", false, true, 0}));
      return;
    }
    // The system reads a path only up to a NUL: "/w\0" would be "/w", and
    // each of its subdirectories "/w" again, without end.
    if (work.path.find('\0') != std::string::npos)
      return report(visitor, os_error(work.path.c_str(), EINVAL));
    // A root is taken as named: a symbolic link given as a root is followed.
    struct stat st;
    if (::stat(work.path.c_str(), &st) != 0) return report(visitor, os_error(work.path, errno));
    if (!S_ISDIR(st.st_mode)) {
      keep_going(visitor.visit(WalkEntry{work.path, false, false, 0}));
      return;
    }
    std::vector<support::Error> errors;
    work.parent = IgnoreDir::above_root(work.path, global_, errors);
    for (auto& e : errors) report(visitor, std::move(e));
    WalkState state = visitor.visit(WalkEntry{work.path, true, false, 0});
    if (keep_going(state) && state != WalkState::Skip) read_dir(work, visitor);
  }

  void read_dir(const Work& work, Visitor& visitor) {
    DIR* dir = ::opendir(work.path.c_str());
    if (dir == nullptr) return report(visitor, os_error(work.path, errno));
    std::vector<Child> children;
    IgnoreFiles files;
    errno = 0;
    while (dirent* d = ::readdir(dir)) {
      std::string_view name = d->d_name;
      files.note(name);
      if (name.front() == '.') continue;  // hidden entries, "." and ".."
      Kind kind = d->d_type == DT_REG ? Kind::File : d->d_type == DT_DIR ? Kind::Dir : Kind::Other;
      if (d->d_type == DT_UNKNOWN) {
        struct stat st;
        if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) kind = kind_of(st.st_mode);
      }
      if (kind != Kind::Other) children.push_back(Child{std::string(name), kind});
    }
    int read_error = errno;
    ::closedir(dir);
    if (read_error != 0) return report(visitor, os_error(work.path, read_error));

    std::vector<support::Error> errors;
    auto ignores = IgnoreDir::enter(work.parent, work.path, files, global_, errors);
    for (auto& e : errors) report(visitor, std::move(e));

    for (const Child& child : children) {
      if (quitting()) return;
      bool is_dir = child.kind == Kind::Dir;
      std::string path = join_path(work.path, child.name);
      if (!admitted(path, child.name, is_dir, *ignores)) continue;
      push(Work{std::move(path), work.depth + 1, is_dir ? ignores : nullptr, false, !is_dir});
    }
  }

  // Overrides first (they outrank everything), then the ignore files, then
  // the file types.
  bool admitted(const std::string& path, std::string_view name, bool is_dir, const IgnoreDir& ignores) const {
    IgnoreMatch forced = overrides_.matched(path, is_dir);
    if (forced != IgnoreMatch::None) return forced == IgnoreMatch::Whitelist;
    if (ignores.matched(path, is_dir) == IgnoreMatch::Ignore) return false;
    if (is_dir || types_.empty()) return true;
    for (const std::string& type : types_)
      if (wildmatch(type, name, false)) return true;
    return false;
  }

  const std::vector<std::string> types_;
  const OverrideMatcher overrides_;
  const std::shared_ptr<const Gitignore> global_;

  std::mutex queue_mutex_;  // guards queue_ and busy_, and orders setting quit_
  std::condition_variable queue_ready_;
  std::vector<Work> queue_;
  std::size_t busy_ = 0;  // threads handling a work item
  std::atomic<bool> quit_ = false;
};

}  // namespace

support::Result<> walk_parallel(const WalkOptions& options, const VisitorFactory& factory) {
  auto overrides = OverrideMatcher::compile(options.overrides);
  if (!overrides) return support::fail(std::move(overrides.error()));
  for (const std::string& type : options.types)
    if (auto valid = validate_glob(type); !valid) return support::fail(std::move(valid.error()));
  std::size_t threads = options.threads;
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  Walk(options, std::move(*overrides)).run(threads, factory);
  return {};
}

}  // namespace vorel::support
