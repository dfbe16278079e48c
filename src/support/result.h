// Error values: a message plus a chain of causes, outermost first. Every
// fallible function returns Result<T>; broken invariants abort through
// expect()/VOREL_ASSERT instead. Plain values, safe to move across threads.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace vorel::support {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}

  /// Wraps this error: `outer` becomes the message and the old message the
  /// first cause.
  Error context(std::string outer) && {
    causes_.insert(causes_.begin(), std::move(message_));
    message_ = std::move(outer);
    return std::move(*this);
  }

  const std::string& message() const { return message_; }
  const std::vector<std::string>& causes() const { return causes_; }

  /// Message and causes joined with ": " (the server's form).
  std::string joined() const;

  /// "Error: " form of the command line: the message, then a blank line,
  /// "Caused by:" and one cause per line when there are causes.
  std::string to_report() const;

  bool operator==(const Error&) const = default;

 private:
  std::string message_;
  std::vector<std::string> causes_;
};

template <class T = void>
using Result = tl::expected<T, Error>;

inline tl::unexpected<Error> fail(std::string message) {
  return tl::make_unexpected(Error(std::move(message)));
}
inline tl::unexpected<Error> fail(Error error) { return tl::make_unexpected(std::move(error)); }

/// Prints `what` on standard error and aborts. For broken invariants only.
[[noreturn]] void panic(std::string_view what);

template <class T>
T expect(Result<T> r, std::string_view what) {
  if (!r) panic(std::string(what) + ": " + r.error().joined());
  return std::move(*r);
}

}  // namespace vorel::support

#define VOREL_ASSERT(cond, what)                              \
  do {                                                        \
    if (!(cond)) ::vorel::support::panic(what);               \
  } while (0)
