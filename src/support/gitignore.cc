#include "support/gitignore.h"

#include <cstring>

namespace vorel::support {

namespace {

enum class Wild { Match, NoMatch, AbortAll, AbortToStarStar };

bool is_glob_special(unsigned char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// Bytes at or past the end read as NUL, like the C strings git walks.
unsigned char byte_at(std::string_view s, std::size_t i) {
  return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

bool ascii_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

struct NamedClass {
  const char* name;
  bool (*test)(unsigned char);
};
// POSIX classes inside brackets, ASCII only as in git.
const NamedClass kNamedClasses[] = {
    {"alnum", [](unsigned char c) { return ascii_alpha(c) || ascii_digit(c); }},
    {"alpha", ascii_alpha},
    {"blank", [](unsigned char c) { return c == ' ' || c == '\t'; }},
    {"cntrl", [](unsigned char c) { return c < 32 || c == 127; }},
    {"digit", ascii_digit},
    {"graph", [](unsigned char c) { return c > 32 && c < 127; }},
    {"lower", [](unsigned char c) { return c >= 'a' && c <= 'z'; }},
    {"print", [](unsigned char c) { return c >= 32 && c < 127; }},
    {"punct", [](unsigned char c) { return c > 32 && c < 127 && !ascii_alpha(c) && !ascii_digit(c); }},
    {"space", [](unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }},
    {"upper", [](unsigned char c) { return c >= 'A' && c <= 'Z'; }},
    {"xdigit", [](unsigned char c) { return ascii_digit(c) || ((c | 32) >= 'a' && (c | 32) <= 'f'); }},
};

const NamedClass* find_named_class(std::string_view name) {
  for (const auto& c : kNamedClasses)
    if (name == c.name) return &c;
  return nullptr;
}

// match_class and dowild stay long on purpose: they follow git's wildmatch.c
// line for line (same names, same order of tests), which is what lets a
// reader check them against git's own code and its test table.

// A bracket expression starting at pat[p] == '['. On return `p` is at the
// closing ']'. AbortAll for an unterminated or malformed class.
Wild match_class(std::string_view pat, std::size_t& p, unsigned char tc, bool pathname) {
  unsigned char pc = byte_at(pat, ++p);
  if (pc == '^') pc = '!';
  bool negated = pc == '!';
  if (negated) pc = byte_at(pat, ++p);
  unsigned char prev = 0;
  bool matched = false;
  do {
    if (pc == 0) return Wild::AbortAll;
    if (pc == '\\') {
      pc = byte_at(pat, ++p);
      if (pc == 0) return Wild::AbortAll;
      if (tc == pc) matched = true;
    } else if (pc == '-' && prev != 0 && byte_at(pat, p + 1) != 0 && byte_at(pat, p + 1) != ']') {
      pc = byte_at(pat, ++p);
      if (pc == '\\') {
        pc = byte_at(pat, ++p);
        if (pc == 0) return Wild::AbortAll;
      }
      if (tc <= pc && tc >= prev) matched = true;
      pc = 0;  // a range end cannot start another range
    } else if (pc == '[' && byte_at(pat, p + 1) == ':') {
      std::size_t name_start = p + 2, q = name_start;
      while (byte_at(pat, q) != 0 && byte_at(pat, q) != ']') ++q;
      if (byte_at(pat, q) == 0) return Wild::AbortAll;
      if (q < name_start + 1 || pat[q - 1] != ':') {
        // No ":]": the '[' is an ordinary member.
        if (tc == '[') matched = true;
        pc = '[';
        continue;
      }
      const NamedClass* cls = find_named_class(pat.substr(name_start, q - 1 - name_start));
      if (cls == nullptr) return Wild::AbortAll;
      if (cls->test(tc)) matched = true;
      p = q;
      pc = 0;
    } else if (tc == pc) {
      matched = true;
    }
  } while (prev = pc, (pc = byte_at(pat, ++p)) != ']');
  if (matched == negated || (pathname && tc == '/')) return Wild::NoMatch;
  return Wild::Match;
}

Wild dowild(std::string_view pat, std::size_t p, std::string_view text, std::size_t t,
            bool pathname) {
  for (; byte_at(pat, p) != 0; ++p, ++t) {
    unsigned char pc = byte_at(pat, p);
    unsigned char tc = byte_at(text, t);
    if (tc == 0 && pc != '*') return Wild::AbortAll;
    switch (pc) {
      case '\\':
        pc = byte_at(pat, ++p);
        if (tc != pc) return Wild::NoMatch;
        continue;
      case '?':
        if (pathname && tc == '/') return Wild::NoMatch;
        continue;
      case '[': {
        Wild w = match_class(pat, p, tc, pathname);
        if (w != Wild::Match) return w;
        continue;
      }
      case '*':
        break;
      default:
        if (tc != pc) return Wild::NoMatch;
        continue;
    }

    // A run of stars. "**" spans slashes only when it stands between slashes
    // or at either end of the pattern; otherwise it is one "*".
    bool match_slash;
    std::size_t first_star = p;
    if (byte_at(pat, ++p) == '*') {
      while (byte_at(pat, ++p) == '*') {
      }
      unsigned char next = byte_at(pat, p);
      if (!pathname) {
        match_slash = true;
      } else if ((first_star == 0 || pat[first_star - 1] == '/') &&
                 (next == 0 || next == '/' || (next == '\\' && byte_at(pat, p + 1) == '/'))) {
        // "a/**/b" also matches "a/b": try the rest with no directory at all.
        if (next == '/' && dowild(pat, p + 1, text, t, pathname) == Wild::Match)
          return Wild::Match;
        match_slash = true;
      } else {
        match_slash = false;
      }
    } else {
      match_slash = !pathname;
    }

    unsigned char next = byte_at(pat, p);
    if (next == 0) {
      if (!match_slash && text.find('/', t) != std::string_view::npos) return Wild::NoMatch;
      return Wild::Match;
    }
    if (!match_slash && next == '/') {
      // One star before a slash eats exactly one path component.
      std::size_t slash = text.find('/', t);
      if (slash == std::string_view::npos) return Wild::NoMatch;
      t = slash;
      continue;
    }
    while (tc != 0) {
      if (!is_glob_special(next)) {
        // Skip ahead to the next occurrence of the literal that follows.
        while ((tc = byte_at(text, t)) != 0 && (match_slash || tc != '/')) {
          if (tc == next) break;
          ++t;
        }
        if (tc != next) return Wild::NoMatch;
      }
      Wild w = dowild(pat, p, text, t, pathname);
      if (w != Wild::NoMatch) {
        if (!match_slash || w != Wild::AbortToStarStar) return w;
      } else if (!match_slash && tc == '/') {
        return Wild::AbortToStarStar;
      }
      tc = byte_at(text, ++t);
    }
    return Wild::AbortAll;
  }
  return t < text.size() ? Wild::NoMatch : Wild::Match;
}

std::size_t literal_prefix_length(std::string_view glob) {
  std::size_t n = 0;
  while (n < glob.size() && !is_glob_special(static_cast<unsigned char>(glob[n]))) ++n;
  return n;
}

// git keeps trailing spaces only when escaped with a backslash.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::size_t keep = line.size();
  bool in_spaces = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == ' ') {
      if (!in_spaces) keep = i;
      in_spaces = true;
    } else if (line[i] == '\\') {
      if (++i == line.size()) return line;
      in_spaces = false;
    } else {
      in_spaces = false;
    }
  }
  return in_spaces ? line.substr(0, keep) : line;
}

}  // namespace

bool wildmatch(std::string_view pattern, std::string_view text, bool pathname) {
  return dowild(pattern, 0, text, 0, pathname) == Wild::Match;
}

Gitignore::Gitignore(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::size_t line_number = 0;
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    add_line(text.substr(0, nl), ++line_number);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
  }
}

void Gitignore::add_line(std::string_view line, std::size_t line_number) {
  if (line.empty() || line.front() == '#') return;
  if (line.back() == '\r') line.remove_suffix(1);
  line = trim_trailing_spaces(line);
  Pattern p{};
  p.line = line_number;
  if (!line.empty() && line.front() == '!') {
    p.negated = true;
    line.remove_prefix(1);
  }
  if (!line.empty() && line.back() == '/') {
    p.dir_only = true;
    line.remove_suffix(1);
  }
  p.basename = line.find('/') == std::string_view::npos;
  // A leading slash only anchors; the match is relative to the file's directory.
  if (!p.basename && line.front() == '/') line.remove_prefix(1);
  p.glob = std::string(line);
  p.literal_len = literal_prefix_length(p.glob);
  if (p.literal_len == p.glob.size())
    p.kind = Kind::Literal;
  else if (p.basename && p.glob.front() == '*' && literal_prefix_length(line.substr(1)) == line.size() - 1)
    p.kind = Kind::Suffix;
  else
    p.kind = Kind::Wild;
  if (p.negated) ++whitelists_;
  patterns_.push_back(std::move(p));
}

bool Gitignore::pattern_matches(const Pattern& p, std::string_view path, std::string_view name) const {
  if (p.basename) {
    switch (p.kind) {
      case Kind::Literal:
        return name == p.glob;
      case Kind::Suffix:
        return name.ends_with(std::string_view(p.glob).substr(1));
      case Kind::Wild:
        return wildmatch(p.glob, name, false);
    }
  }
  // As git does, the literal head is compared first and the rest is matched
  // as a pattern of its own (which matters for a "**" right after it).
  if (p.literal_len > path.size() || path.compare(0, p.literal_len, p.glob, 0, p.literal_len) != 0)
    return false;
  std::string_view glob_rest = std::string_view(p.glob).substr(p.literal_len);
  std::string_view path_rest = path.substr(p.literal_len);
  if (glob_rest.empty()) return path_rest.empty();
  return wildmatch(glob_rest, path_rest, true);
}

Gitignore::Hit Gitignore::matched(std::string_view path, bool is_dir) const {
  std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->dir_only && !is_dir) continue;
    if (pattern_matches(*it, path, name)) return {it->negated ? IgnoreMatch::Whitelist : IgnoreMatch::Ignore, it->line};
  }
  return {};
}

support::Result<> validate_glob(std::string_view glob) {
  auto bad = [&](const char* why) {
    return support::fail("error parsing glob '" + std::string(glob) + "': " + why);
  };
  for (std::size_t p = 0; p < glob.size(); ++p) {
    if (glob[p] == '\\') {
      if (++p == glob.size()) return bad("dangling '\\'");
    } else if (glob[p] == '[') {
      // Run the class against a byte that can never be in a path; only the
      // AbortAll outcome (malformed) matters here.
      if (match_class(glob, p, 0, false) == Wild::AbortAll)
        return bad("unclosed character class; missing ']'");
    }
  }
  return {};
}

}  // namespace vorel::support
