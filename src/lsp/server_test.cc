#include "lsp/server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace vorel::lsp {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Test rows: `text` answers the snapshot's text at once; `held_text` waits
// until released or cancelled, so the test controls when it computes.
std::atomic<bool>& released() {
  static std::atomic<bool> flag{false};
  return flag;
}

support::Result<json> text(const RequestContext& c) { return c.document->text; }

support::Result<json> held_text(const RequestContext& c) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!released().load() && !c.cancel.load() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  return c.document->text;
}

support::Result<json> folder_count(const RequestContext& c) {
  return c.services != nullptr ? json(c.folders.size()) : json("no services");
}

// A handler that reads a field of the wrong type the unchecked way.
support::Result<json> unchecked_read(const RequestContext& c) {
  return c.params.at("line").get<std::string>();
}

const RequestRow kTestRows[] = {
    {"test/text", Route::Document, text},
    {"test/unchecked", Route::Workspace, unchecked_read},
    {"test/heldText", Route::Document, held_text},
    {"test/resolve", Route::Resolve, text},
    {"test/folders", Route::Workspace, folder_count},
};

// The core on its own thread, fed and read through the transport's channels.
class Core {
 public:
  explicit Core(ServerOptions options = {.requests = kTestRows}) {
    auto [in_tx, in_rx] = support::make_channel<Message>();
    auto [out_tx, out_rx] = support::make_channel<Outgoing>();
    in_ = std::make_unique<support::Sender<Message>>(std::move(in_tx));
    out_ = std::make_unique<support::Receiver<Outgoing>>(std::move(out_rx));
    thread_ = std::thread([this, in = std::move(in_rx), out = std::move(out_tx), options] {
      result_ = run_server_core(in, out, options);
    });
  }
  ~Core() {
    in_.reset();
    if (thread_.joinable()) thread_.join();
  }

  void send(Message m) { ASSERT_TRUE(in_->send(std::move(m))); }
  void request(int64_t id, std::string method, json params) {
    send(Request{id, std::move(method), std::move(params)});
  }
  void notify(std::string method, json params) {
    send(Notification{std::move(method), std::move(params)});
  }
  json next() {
    auto m = out_->recv_for(5s);
    if (!m || !*m) return "nothing";
    return to_json(**m);
  }
  void initialize(json capabilities = {{"textDocument", {{"diagnostic", json::object()}}}}) {
    request(1, "initialize", {{"capabilities", capabilities}});
    EXPECT_EQ(next()["result"]["serverInfo"]["name"], "vorel");
    notify("initialized", json::object());
  }
  void open(std::string uri, std::string text, int version = 1) {
    notify("textDocument/didOpen",
           {{"textDocument",
             {{"uri", uri}, {"languageId", "java"}, {"version", version}, {"text", text}}}});
  }
  support::Result<> finish() {
    in_.reset();
    thread_.join();
    return result_;
  }

 private:
  std::unique_ptr<support::Sender<Message>> in_;
  std::unique_ptr<support::Receiver<Outgoing>> out_;
  std::thread thread_;
  support::Result<> result_;
};

json doc(std::string uri) { return {{"textDocument", {{"uri", uri}}}}; }

TEST(Server, RequestDispatchedBeforeAChangeAnswersFromTheOldText) {
  released() = false;
  Core core;
  core.initialize();
  core.open("file:///A.java", "class A {}");
  core.request(10, "test/heldText", doc("file:///A.java"));
  core.notify("textDocument/didChange",
              {{"textDocument", {{"uri", "file:///A.java"}, {"version", 2}}},
               {"contentChanges", {{{"text", "class B {}"}}}}});
  core.request(11, "test/text", doc("file:///A.java"));
  // The change is applied at once even though request 10 still runs.
  json first = core.next();
  if (worker_count() > 1) {
    EXPECT_EQ(first, json({{"jsonrpc", "2.0"}, {"id", 11}, {"result", "class B {}"}}));
  }
  released() = true;
  json second = worker_count() > 1 ? core.next() : first;
  EXPECT_EQ(second["id"], 10);
  EXPECT_EQ(second["result"], "class A {}");
}

TEST(Server, CancellingARunningRequestAnswersOnceWithCancelled) {
  released() = false;
  Core core;
  core.initialize();
  core.open("file:///A.java", "class A {}");
  core.request(7, "test/heldText", doc("file:///A.java"));
  core.notify("$/cancelRequest", {{"id", 7}});
  EXPECT_EQ(core.next(), json({{"jsonrpc", "2.0"},
                               {"id", 7},
                               {"error", {{"code", -32800}, {"message", "cancelled"}}}}));
  core.request(8, "test/text", doc("file:///A.java"));
  EXPECT_EQ(core.next()["id"], 8);  // nothing else came for 7
}

TEST(Server, DispatchFailures) {
  Core core;
  core.initialize();
  core.open("file:///A.java", "class A {}", 4);
  core.notify("textDocument/didOpen",
              {{"textDocument",
                {{"uri", "file:///C.kt"}, {"languageId", "kotlin"}, {"version", 1}, {"text", ""}}}});
  EXPECT_EQ(core.next()["params"]["message"], "vorel[textDocument/didOpen]: non-java language_id: kotlin");

  struct Case {
    std::string method;
    json params;
    int code;
    std::string message;
  } cases[] = {
      {"test/text", doc("file:///X.java"), -32803, "document not open: file:///X.java"},
      {"test/text", doc("file:///C.kt"), -32803, "non-java document: file:///C.kt"},
      {"test/text", json::object(), -32803, "missing field `textDocument`"},
      {"test/resolve", {{"label", "x"}}, -32803, "data should be preserved"},
      {"test/resolve", {{"data", {{"uri", "file:///A.java"}, {"version", 3}}}}, -32801,
       "stale resolve request"},
      {"test/resolve", {{"data", {{"uri", "file:///Z.java"}, {"version", 3}}}}, -32803,
       "document not open: file:///Z.java"},
      {"textDocument/completion", json::object(), -32601, "unhandled request"},
  };
  int64_t id = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    core.request(++id, c.method, c.params);
    json answer = core.next();
    EXPECT_EQ(answer["id"], id);
    EXPECT_EQ(answer["error"], json({{"code", c.code}, {"message", c.message}}));
  }
  core.request(200, "test/resolve", {{"data", {{"uri", "file:///A.java"}, {"version", 4}}}});
  EXPECT_EQ(core.next()["result"], "class A {}");
  core.request(201, "test/folders", json::object());
  EXPECT_EQ(core.next()["result"], 0);
}

TEST(Server, ShutdownSequence) {
  {
    Core core({.exit_wait = 20ms, .requests = kTestRows});
    core.initialize();
    core.request(2, "shutdown", nullptr);
    EXPECT_EQ(core.next(), json({{"jsonrpc", "2.0"}, {"id", 2}, {"result", nullptr}}));
    std::this_thread::sleep_for(100ms);  // longer than the wait, channel still open
    auto r = core.finish();
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "timed out waiting for exit notification");
  }
  {
    Core core({.exit_wait = 5s, .requests = kTestRows});
    core.initialize();
    core.request(2, "shutdown", nullptr);
    core.next();
    core.notify("exit", nullptr);
    EXPECT_TRUE(core.finish());
  }
  {
    Core core({.exit_wait = 5s, .requests = kTestRows});
    core.initialize();
    core.request(2, "shutdown", nullptr);
    core.next();
    auto r = core.finish();  // closes the input
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message(), "channel disconnected waiting for exit notification");
  }
}

// A library exception in a handler once escaped the worker and ended the
// process: it becomes the request's -32803 answer and the server goes on.
TEST(Server, AnExceptionInAHandlerFailsOnlyItsRequest) {
  Core core;
  core.initialize();
  core.request(3, "test/unchecked", {{"line", 1e300}});
  json answer = core.next();
  EXPECT_EQ(answer["id"], 3);
  EXPECT_EQ(answer["error"]["code"], -32803);
  EXPECT_TRUE(answer["error"]["message"].get<std::string>().starts_with("internal error: "))
      << answer;
  core.request(4, "test/folders", json::object());
  EXPECT_EQ(core.next()["result"], 0);
}

// Requests still running at `shutdown` were never answered: each is now
// cancelled and answered before the `shutdown` answer.
TEST(Server, ShutdownAnswersRunningRequestsFirst) {
  released() = false;
  Core core({.exit_wait = 5s, .requests = kTestRows});
  core.initialize();
  core.open("file:///A.java", "class A {}");
  for (int64_t id = 10; id < 14; ++id) core.request(id, "test/heldText", doc("file:///A.java"));
  core.request(2, "shutdown", nullptr);
  std::set<int64_t> cancelled;
  for (int i = 0; i < 4; ++i) {
    json answer = core.next();
    EXPECT_EQ(answer["error"]["code"], -32800) << answer;
    if (answer["id"].is_number_integer()) cancelled.insert(answer["id"].get<int64_t>());
  }
  EXPECT_EQ(cancelled, (std::set<int64_t>{10, 11, 12, 13}));
  EXPECT_EQ(core.next(), json({{"jsonrpc", "2.0"}, {"id", 2}, {"result", nullptr}}));
  core.notify("exit", nullptr);
  EXPECT_TRUE(core.finish());
}

// Clients end a server with `exit` alone and wait for it to end.
TEST(Server, ExitWithoutShutdownEndsTheCoreWithAnError) {
  Core core;
  core.initialize();
  core.notify("exit", nullptr);
  auto r = core.finish();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "exit notification without shutdown");
  EXPECT_EQ(core.next(), "nothing");
}

TEST(Server, MalformedInitializeParamsEndTheCoreUnanswered) {
  Core core;
  core.request(1, "initialize", {{"capabilities", 3}});
  auto r = core.finish();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "invalid initialize params: `capabilities` is not an object");
  EXPECT_EQ(core.next(), "nothing");
}

}  // namespace
}  // namespace vorel::lsp
