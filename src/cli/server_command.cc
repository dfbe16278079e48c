#include "cli/server_command.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "lsp/server.h"
#include "lsp/transport.h"
#include "support/file_io.h"

namespace vorel::cli {

namespace {

support::Error os_error() { return support::Error(support::os_error_text(errno)); }

// Listens on 127.0.0.1:`port` and accepts exactly one connection; the
// listener is closed before the connection is served.
support::Result<int> accept_one(uint16_t port) {
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) return support::fail(os_error());
  int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 128) != 0) {
    auto error = os_error();
    ::close(listener);
    return support::fail(std::move(error));
  }
  int connection;
  do {
    connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  } while (connection < 0 && errno == EINTR);
  auto error = os_error();
  ::close(listener);
  if (connection < 0) return support::fail(std::move(error));
  return connection;
}

// Each request on a large file builds and frees buffers of megabytes (match
// lists, the answer's text). With glibc's defaults those came from freshly
// mapped or trimmed pages every time: page faults cost a fifth of a
// semantic-tokens request on a 10,000-line file. Freed memory now stays for
// reuse; peak use does not change.
//
// One heap for every thread: a request's buffers are made on a worker and
// on the threads it splits its walk with, each of which otherwise draws
// from its own arena, so that a buffer freed by one request was seldom the
// one the next request got, and its pages were cold or not yet mapped.
// With one arena, semantic tokens on a 10,000-line file took a fifth less
// time over the wire; the small allocations of the parse are served from
// each thread's cache without the arena's lock. Set before any thread
// starts.
void keep_freed_memory() {
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
  ::mallopt(M_ARENA_MAX, 1);
}

}  // namespace

support::Result<> run_server(const ServerCommand& command) {
  keep_freed_memory();
  // A client that goes away must end writes with an error, not the process.
  std::signal(SIGPIPE, SIG_IGN);
  int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO;
  std::optional<int> socket;
  if (command.socket) {
    auto connection = accept_one(*command.socket);
    if (!connection) return support::fail(std::move(connection.error()));
    socket = *connection;
    in_fd = out_fd = *connection;
  }
  auto transport = lsp::Transport::start(in_fd, out_fd);
  lsp::ServerOptions options;
  options.backlog = transport.backlog();
  auto core = lsp::run_server_core(transport.incoming(), transport.outgoing(), options);
  auto io = transport.finish();
  if (socket) {
    // Wakes the reader if it still waits for input; the process ends next.
    ::shutdown(*socket, SHUT_RDWR);
  }
  if (!io) return io;
  return core;
}

}  // namespace vorel::cli
