#include "lsp/transport.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "lsp/json_read.h"
#include "lsp/json_writer.h"
#include "support/file_io.h"

namespace vorel::lsp {

namespace {

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

FrameParse invalid(std::string error) {
  FrameParse p;
  p.status = FrameParse::Status::Invalid;
  p.error = std::move(error);
  return p;
}

}  // namespace

FrameParse parse_frame(std::string_view buffer, std::size_t max_body) {
  std::size_t end = buffer.find("\r\n\r\n");
  if (end == std::string_view::npos) {
    if (buffer.size() > kMaxHeaderBytes) return invalid("header block too long");
    return {};
  }
  if (end > kMaxHeaderBytes) return invalid("header block too long");
  std::optional<std::size_t> length;
  std::string_view headers = buffer.substr(0, end);
  while (true) {
    std::size_t eol = headers.find("\r\n");
    std::string_view line = headers.substr(0, eol);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      return invalid("malformed header line: " + std::string(line.substr(0, 80)));
    std::string_view name = trim(line.substr(0, colon));
    std::string_view value = trim(line.substr(colon + 1));
    if (iequals(name, "Content-Length")) {
      std::size_t n = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || ec != std::errc() || ptr != value.data() + value.size())
        return invalid("invalid Content-Length: " + std::string(value.substr(0, 40)));
      if (length && *length != n) return invalid("conflicting Content-Length headers");
      length = n;
    }
    if (eol == std::string_view::npos) break;
    headers.remove_prefix(eol + 2);
  }
  if (!length) return invalid("missing Content-Length header");
  if (*length > max_body)
    return invalid("message of " + std::to_string(*length) + " bytes exceeds the limit of " +
                   std::to_string(max_body) + " bytes");
  std::size_t body_start = end + 4;
  if (buffer.size() - body_start < *length) return {};
  FrameParse p;
  p.status = FrameParse::Status::Complete;
  p.consumed = body_start + *length;
  p.body = buffer.substr(body_start, *length);
  return p;
}

bool nests_deeper_than(std::string_view body, std::size_t limit) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '"') {
      i = json_string_end(body, i);  // a document's text is skipped eight bytes at a time
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}

namespace {

std::variant<Message, Response> decode_checked(std::string_view body) {
  if (nests_deeper_than(body, kMaxJsonDepth))
    return make_error(std::nullopt, error_code::kParseError,
                      "parse error: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  // The reader refuses out-of-range numbers (1e400) and invalid UTF-8 too,
  // not only syntax errors: each refusal is a parse error for the client.
  nlohmann::json value;
  try {
    value = read_json(body);
  } catch (const nlohmann::json::exception& e) {
    return make_error(std::nullopt, error_code::kParseError, std::string("parse error: ") + e.what());
  }
  // An invalid message keeps its id when it has a readable one, so the client
  // can match the answer.
  std::optional<RequestId> id;
  if (value.is_object())
    if (auto it = value.find("id"); it != value.end()) id = id_from_json(*it);
  auto message = message_from_json(std::move(value));
  if (!message)
    return make_error(std::move(id), error_code::kInvalidRequest,
                      "invalid request: " + message.error().message());
  return std::move(*message);
}

// The frame of a result written as text: the envelope around it is what the
// JSON library writes for the same response (keys in its sorted order), so
// the bytes do not depend on the way the result was built.
std::string encode_raw_frame(const Response& response) {
  std::string id = response.id ? write_json(id_to_json(*response.id)) : "null";
  constexpr std::string_view kHead = "{\"id\":";
  constexpr std::string_view kMiddle = ",\"jsonrpc\":\"2.0\",\"result\":";
  const std::string& result = response.raw_result->text;
  std::size_t body_size = kHead.size() + id.size() + kMiddle.size() + result.size() + 1;
  std::string frame = "Content-Length: " + std::to_string(body_size) + "\r\n\r\n";
  frame.reserve(frame.size() + body_size);
  frame.append(kHead).append(id).append(kMiddle).append(result).append("}");
  return frame;
}

}  // namespace

std::variant<Message, Response> decode_body(std::string_view body) {
  try {
    return decode_checked(body);
  } catch (const std::exception& e) {
    // Last resort (memory exhaustion, a library check we did not foresee):
    // the body is refused and reading goes on.
    return make_error(std::nullopt, error_code::kParseError, std::string("parse error: ") + e.what());
  }
}

std::string encode_frame(Message message) {
  if (const auto* response = std::get_if<Response>(&message);
      response != nullptr && response->raw_result && !response->error)
    return encode_raw_frame(*response);
  std::string body = write_json(to_json(std::move(message)));
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

void OutgoingBacklog::add(std::size_t bytes) {
  {
    std::lock_guard lock(bytes_mutex_);
    bytes_ += bytes;
  }
  room_.notify_all();  // a message left the queue: waiters re-check it
}

void OutgoingBacklog::remove(std::size_t bytes) {
  {
    std::lock_guard lock(bytes_mutex_);
    bytes_ -= std::min(bytes, bytes_);
  }
  room_.notify_all();
}

void OutgoingBacklog::wait_for_room() const {
  std::unique_lock lock(bytes_mutex_);
  // Lock order: this mutex, then the outgoing channel's.
  room_.wait(lock, [&] { return closed_ || (bytes_ <= bound_ && queued_() == 0); });
}

void OutgoingBacklog::close() {
  {
    std::lock_guard lock(bytes_mutex_);
    closed_ = true;
  }
  room_.notify_all();
}

std::size_t OutgoingBacklog::bytes() const {
  std::lock_guard lock(bytes_mutex_);
  return bytes_;
}

namespace {

// The frame of `message`, or of an error answer in its place: no failure
// while encoding may end the writer or lose a request's only answer.
std::string encode_for_client(Message message) {
  // The id is kept aside: the message itself is moved into the encoder, never
  // copied (a copy of a deeply nested answer would recurse).
  std::optional<RequestId> id;
  if (const auto* response = std::get_if<Response>(&message)) id = response->id;
  try {
    return encode_frame(std::move(message));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vorel: cannot encode a message: %s\n", e.what());
    if (!id) return {};
    try {
      return encode_frame(make_error(std::move(id), error_code::kRequestFailed,
                                     "internal error: the answer cannot be encoded"));
    } catch (const std::exception&) {
      return {};
    }
  }
}

// Reads frames until end of input or a framing error. Bodies that are not
// messages are answered here and reading goes on with the next frame.
support::Result<> read_loop(int fd, const support::Sender<Message>& incoming,
                            const OutgoingSender& outgoing, const OutgoingBacklog& backlog) {
  std::string buffer;
  std::size_t start = 0;  // consumed prefix of `buffer`, dropped in bulk
  char chunk[65536];
  while (true) {
    while (true) {
      // A client that does not read its answers gets no more of its input
      // handled: at most one answer beyond the bound comes from here.
      backlog.wait_for_room();
      FrameParse frame = parse_frame(std::string_view(buffer).substr(start));
      if (frame.status == FrameParse::Status::Invalid) return support::fail(std::move(frame.error));
      if (frame.status == FrameParse::Status::Incomplete) break;
      auto decoded = decode_body(frame.body);
      start += frame.consumed;
      if (auto* answer = std::get_if<Response>(&decoded)) {
        if (!outgoing.send(Message(std::move(*answer)))) return {};
      } else if (!incoming.send(std::move(std::get<Message>(decoded)))) {
        return {};  // the core is gone
      }
    }
    if (start > 0) {
      buffer.erase(0, start);
      start = 0;
    }
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return support::fail(support::os_error_text(errno));
    }
    // End of input, also in the middle of a frame: the client is gone, which
    // the core sees as a closed channel.
    if (n == 0) return {};
    buffer.append(chunk, static_cast<std::size_t>(n));
  }
}

}  // namespace

Transport Transport::start(int in_fd, int out_fd, std::size_t backlog_bound) {
  Transport t;
  auto [in_tx, in_rx] = support::make_channel<Message>(kMaxQueuedIncoming);
  auto [out_tx, out_rx] = support::make_channel<Outgoing>();
  auto [frame_tx, frame_rx] = support::make_channel<std::optional<std::string>>();
  t.incoming_ = std::make_unique<support::Receiver<Message>>(std::move(in_rx));
  t.outgoing_ = std::make_unique<OutgoingSender>(out_tx);
  t.writer_error_ = std::make_shared<std::optional<support::Error>>();
  t.backlog_ = std::make_shared<OutgoingBacklog>(
      backlog_bound, [queue = out_tx] { return queue.queued(); });

  // The reader is detached: after `exit` the client may keep its end open
  // and the process must still end. Its result is published before its
  // sender is dropped, so a framing error is visible once the core has seen
  // the channel close.
  std::promise<support::Result<>> reader_result;
  t.reader_done_ = reader_result.get_future().share();
  std::thread([fd = in_fd, in = std::move(in_tx), out = out_tx, backlog = t.backlog_,
               done = std::move(reader_result)]() mutable {
    support::Result<> result;
    try {
      result = read_loop(fd, in, out, *backlog);
    } catch (const std::exception& e) {
      result = support::fail(std::string("cannot read input: ") + e.what());
    }
    done.set_value(std::move(result));
    in.release();
    out.release();
  }).detach();

  t.encoder_ = std::thread([rx = std::move(out_rx), tx = std::move(frame_tx),
                            backlog = t.backlog_] {
    while (auto item = rx.recv()) {
      if (!*item) break;  // finish(): everything before it is queued
      std::string frame = encode_for_client(std::move(**item));
      backlog->add(frame.size());
      // A refused send means the writer failed; dropping our receiver then
      // makes later sends fail.
      if (!tx.send(std::move(frame))) return;
    }
    (void)tx.send(std::nullopt);
  });

  t.writer_ = std::thread([fd = out_fd, rx = std::move(frame_rx), error = t.writer_error_,
                           backlog = t.backlog_] {
    while (auto frame = rx.recv()) {
      if (!*frame) break;
      auto r = support::write_all(fd, **frame);
      backlog->remove((*frame)->size());
      if (!r) {
        *error = r.error();
        break;
      }
    }
    backlog->close();  // nobody may wait for a writer that is gone
  });
  return t;
}

support::Result<> Transport::finish() {
  if (outgoing_) {
    (void)outgoing_->send(std::nullopt);
    outgoing_.reset();
  }
  if (encoder_.joinable()) encoder_.join();
  if (writer_.joinable()) writer_.join();
  if (reader_done_.valid() &&
      reader_done_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    if (auto r = reader_done_.get(); !r) return r;
  }
  if (writer_error_ && *writer_error_) return support::fail(**writer_error_);
  return {};
}

Transport::~Transport() {
  if (encoder_.joinable() || writer_.joinable()) (void)finish();
}

}  // namespace vorel::lsp
