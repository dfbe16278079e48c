// The LSP byte transport: Content-Length framing over a pair of file
// descriptors, a reader thread that delivers whole messages on the incoming
// channel and a writer thread that alone writes the outgoing channel's
// messages. The frame parser is a pure function (fuzzed in transport_fuzz.cc).
// The core meets the transport only through the two channels.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "lsp/message.h"
#include "support/channel.h"
#include "support/result.h"

namespace vorel::lsp {

/// The largest message body accepted (64 MiB). A larger Content-Length ends
/// the connection: skipping the body would mean trusting a length we refuse.
inline constexpr std::size_t kMaxFrameBytes = std::size_t{64} << 20;
/// A header block that has not ended after this many bytes is refused.
inline constexpr std::size_t kMaxHeaderBytes = 8192;
/// The deepest nesting of arrays and objects a body may have. Far beyond
/// anything the protocol needs; it bounds the recursion of every later copy,
/// comparison and rendering of a client's value.
inline constexpr std::size_t kMaxJsonDepth = 512;

/// How many bytes of encoded messages may wait for a client that does not
/// read (16 MiB). Over it, the server stops reading input and starting jobs
/// until the client has read enough.
inline constexpr std::size_t kMaxOutgoingBacklog = std::size_t{16} << 20;
/// How many decoded messages may wait for the main loop. The reader decodes
/// faster than the loop handles most messages, and the loop stops taking
/// them while the outgoing backlog is full: without this bound the reader
/// would read on into memory for as long as the client writes.
inline constexpr std::size_t kMaxQueuedIncoming = 32;

/// The bytes encoded for the client and not yet written. The writer adds and
/// removes; the reader, the main loop and the workers wait for room before
/// taking more work, so a stalled client costs at most the bound plus one
/// message per waiting thread. Thread-safe.
class OutgoingBacklog {
 public:
  /// `queued` counts the messages sent but not yet encoded; room is only
  /// granted once they are counted in bytes.
  explicit OutgoingBacklog(std::size_t bound = kMaxOutgoingBacklog,
                           std::function<std::size_t()> queued = [] { return std::size_t{0}; })
      : bound_(bound), queued_(std::move(queued)) {}
  void add(std::size_t bytes);
  void remove(std::size_t bytes);
  /// Blocks while the backlog is over the bound and the writer still runs.
  void wait_for_room() const;
  /// The writer has ended: nobody waits any more.
  void close();
  std::size_t bytes() const;

 private:
  mutable std::mutex bytes_mutex_;  // guards bytes_ and closed_
  mutable std::condition_variable room_;
  const std::size_t bound_;
  const std::function<std::size_t()> queued_;
  std::size_t bytes_ = 0;
  bool closed_ = false;
};

/// What the outgoing channel carries: a message to write, or none to stop
/// the writer once everything queued before it is written.
using Outgoing = std::optional<Message>;
using OutgoingSender = support::Sender<Outgoing>;

struct FrameParse {
  enum class Status { Incomplete, Complete, Invalid };
  Status status = Status::Incomplete;
  /// Complete: header plus body bytes to drop from the buffer.
  std::size_t consumed = 0;
  std::string_view body;
  /// Invalid: why the stream cannot be read on.
  std::string error;
};

/// Reads one frame from the front of `buffer`: header lines ending in CR LF,
/// a blank line, then Content-Length bytes of body. Content-Type and unknown
/// headers are ignored.
FrameParse parse_frame(std::string_view buffer, std::size_t max_body = kMaxFrameBytes);

/// Whether the arrays and objects of `body` nest deeper than `limit`. A scan
/// of the bytes, without recursion, run before anything is built from them.
bool nests_deeper_than(std::string_view body, std::size_t limit);

/// What a frame's body becomes: a message for the core, or an error answer
/// (-32700 for a body the JSON reader refuses for any reason, nesting deeper
/// than kMaxJsonDepth included; -32600 for JSON that is no message). Never
/// throws.
std::variant<Message, Response> decode_body(std::string_view body);

/// `Content-Length: N\r\n\r\n` followed by the message's JSON, written
/// without recursion however deep the message is nested.
std::string encode_frame(Message message);

class Transport {
 public:
  /// Starts the reader on `in_fd` and the writer on `out_fd` (the same
  /// descriptor for a socket). The descriptors stay owned by the caller.
  static Transport start(int in_fd, int out_fd, std::size_t backlog_bound = kMaxOutgoingBacklog);

  Transport(Transport&&) = default;
  ~Transport();

  /// Whole messages in arrival order; closes at end of input or on a
  /// framing error.
  support::Receiver<Message>& incoming() { return *incoming_; }
  OutgoingSender outgoing() const { return *outgoing_; }
  /// The unwritten bytes, for everyone who must stop while the client lags.
  std::shared_ptr<OutgoingBacklog> backlog() const { return backlog_; }

  /// Writes everything queued so far, stops the writer and reports the
  /// transport's I/O or framing error, if any. The reader is not waited for
  /// unless it already ended: it may be blocked on an input that the client
  /// keeps open after `exit`.
  support::Result<> finish();

 private:
  Transport() = default;
  std::unique_ptr<support::Receiver<Message>> incoming_;
  std::unique_ptr<OutgoingSender> outgoing_;
  std::shared_future<support::Result<>> reader_done_;
  std::shared_ptr<OutgoingBacklog> backlog_;
  // The encoder turns queued messages into bytes at once, so the backlog
  // counts every answer as soon as it exists; the writer writes the bytes.
  std::thread encoder_;
  std::thread writer_;
  std::shared_ptr<std::optional<support::Error>> writer_error_;
};

}  // namespace vorel::lsp
