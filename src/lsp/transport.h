// The LSP byte transport: Content-Length framing over a pair of file
// descriptors, a reader thread that delivers whole messages on the incoming
// channel and a writer thread that alone writes the outgoing channel's
// messages. The frame parser is a pure function (fuzzed in transport_fuzz.cc).
// The core meets the transport only through the two channels.
#pragma once

#include <cstddef>
#include <future>
#include <memory>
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

/// What a frame's body becomes: a message for the core, or an error answer
/// (-32700 for a body that is not JSON, -32600 for JSON that is no message).
std::variant<Message, Response> decode_body(std::string_view body);

/// `Content-Length: N\r\n\r\n` followed by the message's JSON, written
/// without recursion however deep the message is nested.
std::string encode_frame(Message message);

class Transport {
 public:
  /// Starts the reader on `in_fd` and the writer on `out_fd` (the same
  /// descriptor for a socket). The descriptors stay owned by the caller.
  static Transport start(int in_fd, int out_fd);

  Transport(Transport&&) = default;
  ~Transport();

  /// Whole messages in arrival order; closes at end of input or on a
  /// framing error.
  support::Receiver<Message>& incoming() { return *incoming_; }
  OutgoingSender outgoing() const { return *outgoing_; }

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
  std::thread writer_;
  std::shared_ptr<std::optional<support::Error>> writer_error_;
};

}  // namespace vorel::lsp
