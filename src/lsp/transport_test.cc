#include "lsp/transport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/text.h"

namespace vorel::lsp {
namespace {

using Status = FrameParse::Status;

std::string frame(std::string_view body) {
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
}

TEST(FrameParser, Table) {
  struct Case {
    std::string input;
    Status status;
    std::string body;  // Complete: the body; Invalid: a part of the error
  } cases[] = {
      {frame("{}"), Status::Complete, "{}"},
      {"Content-Length: 2\r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\n{}",
       Status::Complete, "{}"},
      {"content-length:2\r\n\r\n{}", Status::Complete, "{}"},  // names are case-insensitive
      {frame("{}") + frame("[]"), Status::Complete, "{}"},      // joined: the first one only
      {"Content-Length: 5\r\n\r\n{}", Status::Incomplete, ""},  // body split
      {"Content-Len", Status::Incomplete, ""},                   // header split
      {"Content-Length: 2\r\n", Status::Incomplete, ""},
      {"", Status::Incomplete, ""},
      {"Content-Type: text\r\n\r\n{}", Status::Invalid, "missing Content-Length"},
      {"Content-Length: x\r\n\r\n", Status::Invalid, "invalid Content-Length"},
      {"Content-Length: -1\r\n\r\n", Status::Invalid, "invalid Content-Length"},
      {"Content-Length: 99999999999999999999999\r\n\r\n", Status::Invalid, "invalid Content-Length"},
      {"Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", Status::Invalid, "conflicting"},
      {"garbage\r\n\r\n", Status::Invalid, "malformed header line"},
      {"\r\n\r\n", Status::Invalid, "malformed header line"},
      {"Content-Length: 67108865\r\n\r\n", Status::Invalid, "exceeds the limit of 67108864"},
      {std::string(kMaxHeaderBytes + 1, 'a'), Status::Invalid, "header block too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 80));
    auto p = parse_frame(c.input);
    ASSERT_EQ(p.status, c.status) << p.error;
    if (c.status == Status::Complete) {
      EXPECT_EQ(p.body, c.body);
      EXPECT_EQ(p.consumed, c.input.find(c.body) + c.body.size());
    }
    if (c.status == Status::Invalid) {
      EXPECT_NE(p.error.find(c.body), std::string::npos) << p.error;
    }
  }
}

// Every prefix of a valid stream is incomplete or yields the first frame:
// a message split at any byte is never misread.
TEST(FrameParser, EverySplitPointWaitsForTheRest) {
  std::string stream = frame(R"({"jsonrpc":"2.0","method":"x"})");
  for (std::size_t i = 0; i < stream.size(); ++i)
    EXPECT_EQ(parse_frame(std::string_view(stream).substr(0, i)).status, Status::Incomplete) << i;
  EXPECT_EQ(parse_frame(stream).status, Status::Complete);
}

TEST(DecodeBody, ClassifiesMessagesAndAnswersBadOnes) {
  auto request = decode_body(R"({"jsonrpc":"2.0","id":"a","method":"m","params":{"x":1}})");
  ASSERT_TRUE(std::holds_alternative<Message>(request));
  const auto& r = std::get<Request>(std::get<Message>(request));
  EXPECT_EQ(r.id, RequestId(std::string("a")));
  EXPECT_EQ(r.params["x"], 1);

  auto notification = decode_body(R"({"jsonrpc":"2.0","method":"n"})");
  EXPECT_TRUE(std::holds_alternative<Notification>(std::get<Message>(notification)));
  auto response = decode_body(R"({"jsonrpc":"2.0","id":0,"result":null})");
  EXPECT_TRUE(std::holds_alternative<Response>(std::get<Message>(response)));

  struct Bad {
    std::string body;
    int code;
    nlohmann::json id;
  } bad[] = {
      {"{not json", error_code::kParseError, nullptr},
      {"", error_code::kParseError, nullptr},
      {"[1,2]", error_code::kInvalidRequest, nullptr},
      {R"({"id":7})", error_code::kInvalidRequest, 7},
      {R"({"id":1.5,"method":"m"})", error_code::kInvalidRequest, nullptr},
      {R"({"method":3})", error_code::kInvalidRequest, nullptr},
      // Refusals other than syntax errors once ended the process.
      {R"({"jsonrpc":"2.0","id":1,"method":"m","params":1e400})", error_code::kParseError, nullptr},
      {R"({"jsonrpc":"2.0","method":"m","params":[-1e400]})", error_code::kParseError, nullptr},
      {"{\"method\":\"m\",\"params\":\"\xff\"}", error_code::kParseError, nullptr},
      {std::string(513, '[') + std::string(513, ']'), error_code::kParseError, nullptr},
      {R"({"id":2,"method":"m","params":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       error_code::kParseError, nullptr},
      // Odd but valid numbers are read on.
      {R"({"id":18446744073709551616,"method":"m"})", error_code::kInvalidRequest, nullptr},
      {R"({"id":-9223372036854775809,"method":"m"})", error_code::kInvalidRequest, nullptr},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.body);
    auto decoded = decode_body(b.body);
    ASSERT_TRUE(std::holds_alternative<Response>(decoded));
    auto json = to_json(std::get<Response>(decoded));
    EXPECT_EQ(json["error"]["code"], b.code);
    EXPECT_EQ(json["id"], b.id);
  }
}

// Depth is counted on the bytes before anything is built, so a body deep
// enough to exhaust a stack is refused without recursing.
TEST(DecodeBody, NestingIsBoundedByTheByteScan) {
  struct Case {
    std::string body;
    bool too_deep;
  } cases[] = {
      {std::string(512, '[') + std::string(512, ']'), false},
      {std::string(513, '[') + std::string(513, ']'), true},
      {std::string(300, '{') + std::string(300, '['), true},  // mixed, unclosed
      {"[\"" + std::string(600, '[') + "\"]", false},          // brackets inside a string
      {"[\"\\\"" + std::string(600, '[') + "\"]", false},     // after an escaped quote
      {std::string(600, ']') + "[[]]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body.substr(0, 40));
    EXPECT_EQ(nests_deeper_than(c.body, kMaxJsonDepth), c.too_deep);
  }
  std::string deepest = std::string(kMaxJsonDepth - 2, '[') + std::string(kMaxJsonDepth - 2, ']');
  auto accepted = decode_body(R"({"jsonrpc":"2.0","method":"m","params":[)" + deepest + "]}");
  ASSERT_TRUE(std::holds_alternative<Message>(accepted));
  // The accepted value copies and renders within the same bound.
  EXPECT_FALSE(debug_render(std::get<Message>(accepted)).empty());
}

// Error texts quote a client's message: only its beginning, whole characters.
TEST(Message, DebugRenderKeepsTheBeginning) {
  std::string long_text;
  for (int i = 0; i < 5000; ++i) long_text += "é";
  Notification note{"textDocument/didOpen", nlohmann::json{{"text", long_text}}};
  std::string shown = debug_render(Message(note));
  EXPECT_LE(shown.size(), kDebugRenderBytes + std::string_view("…").size());
  EXPECT_TRUE(shown.ends_with("…"));
  EXPECT_TRUE(support::is_valid_utf8(shown));
  EXPECT_NE(shown.find("textDocument/didOpen"), std::string::npos);
  Notification small{"m", nlohmann::json::object()};
  EXPECT_EQ(debug_render(Message(small)), R"({"jsonrpc":"2.0","method":"m","params":{}})");
}

TEST(Message, IdsAreEchoedUnchanged) {
  for (auto id : {nlohmann::json(0), nlohmann::json(-3), nlohmann::json(9007199254740993LL),
                  nlohmann::json("0"), nlohmann::json("")}) {
    auto parsed = id_from_json(id);
    ASSERT_TRUE(parsed) << id;
    EXPECT_EQ(to_json(make_result(*parsed, 1))["id"], id);
  }
  EXPECT_NE(*id_from_json(1), *id_from_json("1"));
}

// The real threads over a pipe pair: frames in, a bad body answered in place,
// then a framing error ends reading with an error.
TEST(Transport, ReadsFramesAnswersBadBodiesAndStopsOnBrokenHeaders) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  auto transport = Transport::start(in[0], out[1]);
  std::string input = frame(R"({"jsonrpc":"2.0","method":"a"})") + frame("{oops") +
                      frame(R"({"jsonrpc":"2.0","id":1,"method":"b"})") + "Content-Type: x\r\n\r\n";
  ASSERT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  auto first = transport.incoming().recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(std::get<Notification>(*first).method, "a");
  auto second = transport.incoming().recv();
  ASSERT_TRUE(second);
  EXPECT_EQ(std::get<Request>(*second).method, "b");
  EXPECT_FALSE(transport.incoming().recv());  // closed after the broken header
  ASSERT_TRUE(transport.outgoing().send(Message(make_result(int64_t{1}, "ok"))));
  auto finished = transport.finish();
  ASSERT_FALSE(finished);
  EXPECT_NE(finished.error().message().find("missing Content-Length"), std::string::npos);

  close(out[1]);
  std::string written;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) written.append(buffer, n);
  // The parse error answer, then our result, each framed whole.
  auto parse_error = parse_frame(written);
  ASSERT_EQ(parse_error.status, Status::Complete);
  EXPECT_EQ(nlohmann::json::parse(parse_error.body)["error"]["code"], -32700);
  auto result = parse_frame(std::string_view(written).substr(parse_error.consumed));
  ASSERT_EQ(result.status, Status::Complete);
  EXPECT_EQ(nlohmann::json::parse(result.body)["result"], "ok");
  close(in[0]);
  close(in[1]);
  close(out[0]);
}

// A client that stops reading: once the encoded backlog is over the bound,
// the reader takes no more input, so the client's writes stay unread; once
// the client reads, everything is answered.
TEST(Transport, StopsReadingWhileTheClientDoesNotRead) {
  int in[2], out[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  constexpr std::size_t kBound = 256 << 10;
  auto transport = Transport::start(in[0], out[1], kBound);
  // Bodies the reader answers itself, each answer about as large as it.
  std::string big = frame("{" + std::string(60000, ' ') + "oops");
  std::string input;
  for (int i = 0; i < 64; ++i) input += big;  // ~3.8 MB of answers if all were read
  std::thread client([&] {
    std::string_view rest = input;
    while (!rest.empty()) {
      ssize_t n = write(in[1], rest.data(), rest.size());
      if (n <= 0) return;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    close(in[1]);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Bound plus one answer in flight, plus what the pipes hold.
  EXPECT_LE(transport.backlog()->bytes(), kBound + big.size() + (64 << 10));

  std::string written;
  char buffer[65536];
  std::size_t answers = 0;
  while (answers < 64) {
    ssize_t n = read(out[0], buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    written.append(buffer, static_cast<std::size_t>(n));
    while (true) {
      auto f = parse_frame(written);
      if (f.status != Status::Complete) break;
      EXPECT_EQ(nlohmann::json::parse(f.body)["error"]["code"], -32700);
      written.erase(0, f.consumed);
      ++answers;
    }
  }
  client.join();
  EXPECT_FALSE(transport.incoming().recv());  // end of input
  EXPECT_TRUE(transport.finish());
  close(in[0]);
  close(out[0]);
  close(out[1]);
}

TEST(OutgoingBacklog, WaitersPassOnceBelowTheBoundOrClosed) {
  OutgoingBacklog backlog(10);
  backlog.add(11);
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    backlog.wait_for_room();
    passed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(passed.load());
  backlog.remove(1);
  waiter.join();
  EXPECT_TRUE(passed.load());
  backlog.add(100);
  std::thread closed([&] { backlog.wait_for_room(); });
  backlog.close();
  closed.join();
}

}  // namespace
}  // namespace vorel::lsp
