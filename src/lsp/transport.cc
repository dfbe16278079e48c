#include "lsp/transport.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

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

std::variant<Message, Response> decode_body(std::string_view body) {
  nlohmann::json value;
  try {
    value = nlohmann::json::parse(body);
  } catch (const nlohmann::json::parse_error& e) {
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

std::string encode_frame(const Message& message) {
  std::string body = to_json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

namespace {

// Reads frames until end of input or a framing error. Bodies that are not
// messages are answered here and reading goes on with the next frame.
support::Result<> read_loop(int fd, const support::Sender<Message>& incoming,
                            const OutgoingSender& outgoing) {
  std::string buffer;
  std::size_t start = 0;  // consumed prefix of `buffer`, dropped in bulk
  char chunk[65536];
  while (true) {
    while (true) {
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

Transport Transport::start(int in_fd, int out_fd) {
  Transport t;
  auto [in_tx, in_rx] = support::make_channel<Message>();
  auto [out_tx, out_rx] = support::make_channel<Outgoing>();
  t.incoming_ = std::make_unique<support::Receiver<Message>>(std::move(in_rx));
  t.outgoing_ = std::make_unique<OutgoingSender>(out_tx);
  t.writer_error_ = std::make_shared<std::optional<support::Error>>();

  // The reader is detached: after `exit` the client may keep its end open
  // and the process must still end. Its result is published before its
  // sender is dropped, so a framing error is visible once the core has seen
  // the channel close.
  std::promise<support::Result<>> reader_result;
  t.reader_done_ = reader_result.get_future().share();
  std::thread([fd = in_fd, in = std::move(in_tx), out = out_tx,
               done = std::move(reader_result)]() mutable {
    auto result = read_loop(fd, in, out);
    done.set_value(std::move(result));
    in.release();
    out.release();
  }).detach();

  t.writer_ = std::thread([fd = out_fd, rx = std::move(out_rx), error = t.writer_error_] {
    while (auto item = rx.recv()) {
      if (!*item) return;  // finish(): everything before it is written
      if (auto r = support::write_all(fd, encode_frame(**item)); !r) {
        *error = r.error();
        return;  // dropping the receiver makes later sends fail
      }
    }
  });
  return t;
}

support::Result<> Transport::finish() {
  if (outgoing_) {
    (void)outgoing_->send(std::nullopt);
    outgoing_.reset();
  }
  if (writer_.joinable()) writer_.join();
  if (reader_done_.valid() &&
      reader_done_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    if (auto r = reader_done_.get(); !r) return r;
  }
  if (writer_error_ && *writer_error_) return support::fail(**writer_error_);
  return {};
}

Transport::~Transport() {
  if (writer_.joinable()) (void)finish();
}

}  // namespace vorel::lsp
