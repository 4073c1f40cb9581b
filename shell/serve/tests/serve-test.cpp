#include "kirav/shell/serve.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kirav/app/bridge.hpp"
#include "kirav/app/panchang-controller.hpp"
#include "kirav/app/report-controller.hpp"
#include "kirav/runtime/bytes.hpp"
#include "kirav/runtime/clock.hpp"
#include "kirav/runtime/key-value-store.hpp"
#include "kirav/shell/assets.hpp"
#include "kirav/shell/http-client.hpp"

namespace kirav::shell {
namespace {

// 64 characters pass the constructor's check on tokens, and a fixed value lets the raw requests
// spell the header out themselves.
const std::string kToken(64, 'a');

// Each test gets its own bridge, server and client, so handlers or services set on the bridge in
// one test do not reach another.
class ServeTest : public ::testing::Test {
 protected:
  // The order matters: the port is known only once start() has succeeded, and both the client and
  // the expected Host value are built from it. ASSERT_TRUE ends the set-up on failure, and the
  // test body is then not run.
  void SetUp() override {
    ServeOptions options;
    options.bridge = &bridge;
    options.token = kToken;
    // Called after the defaults are set and before the server is built, so a derived fixture can
    // override any option. The virtual call reaches the derived version because SetUp runs on a
    // fully constructed object.
    adjust(options);
    server = std::make_unique<Server>(options);
    ASSERT_TRUE(server->start());
    host = "127.0.0.1:" + std::to_string(server->port());
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(5, 0);
  }
  virtual void adjust(ServeOptions&) {}

  // Headers is a multimap, so emplace adds the token beside whatever the caller passed and
  // replaces nothing. Passing a token in as well would send the header twice, which the server
  // answers with 401.
  httplib::Headers withToken(httplib::Headers more = {}) {
    more.emplace("x-kirav-token", kToken);
    return more;
  }

  // Declared before the server, which holds a pointer to it: members are destroyed in reverse
  // order, so the server goes first and the bridge outlives it. The constant clock makes time_now
  // predictable.
  app::Bridge bridge{[] { return std::int64_t{1'774'008'000'000}; }};
  std::unique_ptr<Server> server;
  std::unique_ptr<httplib::Client> client;
  std::string host;
};

TEST_F(ServeTest, ServesThePageWithItsPolicyAndDeepLinks) {
  for (const char* path : {"/", "/index.html", "/panchang/today?x=1"}) {
    auto res = client->Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
    const std::string policy = res->get_header_value("Content-Security-Policy");
    // The policy is matched only up to the start of the nonce, since the rest differs from one
    // response to the next.
    EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval' 'nonce-"), std::string::npos) << path;
    EXPECT_NE(res->body.find("<div id=\"root\"></div>"), std::string::npos);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
  }
  // Two loads of the same page must differ in their policy; an equal header would mean that a
  // nonce had been reused.
  auto a = client->Get("/");
  auto b = client->Get("/");
  EXPECT_NE(a->get_header_value("Content-Security-Policy"), b->get_header_value("Content-Security-Policy"));
}

TEST_F(ServeTest, ServesEmbeddedBrotliToBrowsersThatTakeIt) {
  // Script names are looked up in the embedded table rather than written here, so a renamed bundle
  // does not break the test. With several scripts the last one in the table is used.
  const Asset* script = nullptr;
  for (const auto& asset : allAssets()) {
    if (asset.path.ends_with(".js")) script = &asset;
  }
  ASSERT_NE(script, nullptr);
  const std::string path(script->path);
  auto plain = client->Get(path);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
  // Without brotli on offer the body must have the asset's own size, which shows that it was sent
  // uncompressed.
  EXPECT_EQ(plain->body.size(), script->size);
  // The type must stay that of the script: brotli is announced as an encoding and does not change
  // what the content is.
  auto br = client->Get(path, {{"Accept-Encoding", "gzip, br"}});
  ASSERT_TRUE(br);
  EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(br->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(ServeTest, TheBridgeAnswersCommands) {
  auto res = client->Post("/bridge/invoke/app_info", withToken(), "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  // Compared as a whole string, so a new version, another key order or an added field fails here.
  EXPECT_EQ(res->body, R"({"ok":true,"result":{"name":"kirav.sh","version":"1.6.0"}})");
  // An empty body is accepted for a command without arguments, just as {} is above. The expected
  // instant is the fixture's clock value.
  auto time = client->Post("/bridge/invoke/time_now", withToken(), "", "application/json");
  ASSERT_TRUE(time);
  EXPECT_NE(time->body.find(R"("instantMs":1774008000000)"), std::string::npos) << time->body;
}

TEST_F(ServeTest, AReportDownloadIsHandedOutOnceAndOnlyWithTheToken) {
  const runtime::Bytes pdf = runtime::bytesOf("%PDF-1.7\n%%EOF\n");
  const std::string token =
      app::reportDownloads().offer({pdf, "A-B-1990-05-01-one-page-kundali.pdf"}, runtime::systemClock().monotonicMs());
  const std::string path = "/bridge/report/" + token;
  auto anonymous = client->Get(path);
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 401);
  auto posted = client->Post(path, withToken(), "", "application/json");
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->status, 405);
  auto first = client->Get(path, withToken());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(first->get_header_value("Cache-Control"), "no-store");
  EXPECT_EQ(first->body, runtime::textOf(pdf));
  for (const std::string& again : {path, std::string("/bridge/report/not-a-token"), std::string("/bridge/report/")}) {
    auto res = client->Get(again, withToken());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << again;
  }
}

// Each row breaks one rule and keeps the rest of the request valid where it can, so the status and
// error code show which check refused it. The wrong token has the right length, which leaves its
// content as the only difference; the doubled token is correct both times and is still refused.
TEST_F(ServeTest, RefusesRequestsThatAreNotOurs) {
  struct Case {
    const char* what;
    std::string method;
    std::string path;
    httplib::Headers headers;
    std::string body;
    int status;
    const char* error;
  };
  // The port is needed so that the foreign Host differs in its name alone; the next Host row keeps
  // the address and changes only the port.
  const std::string port = std::to_string(server->port());
  const Case cases[] = {
      {"no token", "POST", "/bridge/invoke/app_info", {}, "{}", 401, "unauthorized"},
      {"wrong token",
       "POST",
       "/bridge/invoke/app_info",
       {{"x-kirav-token", std::string(64, 'b')}},
       "{}",
       401,
       "unauthorized"},
      {"short token", "POST", "/bridge/invoke/app_info", {{"x-kirav-token", "a"}}, "{}", 401, "unauthorized"},
      {"token twice",
       "POST",
       "/bridge/invoke/app_info",
       {{"x-kirav-token", kToken}, {"x-kirav-token", kToken}},
       "{}",
       401,
       "unauthorized"},
      {"events without token", "GET", "/bridge/events", {}, "", 401, "unauthorized"},
      {"rebound host", "POST", "/bridge/invoke/app_info", withToken({{"Host", "attacker.example:" + port}}), "{}", 421,
       "forbidden_host"},
      {"other port", "GET", "/", {{"Host", "127.0.0.1:1"}}, "", 421, "forbidden_host"},
      {"foreign origin", "POST", "/bridge/invoke/app_info", withToken({{"Origin", "http://attacker.example"}}), "{}",
       403, "forbidden_origin"},
      {"null origin", "POST", "/bridge/invoke/app_info", withToken({{"Origin", "null"}}), "{}", 403,
       "forbidden_origin"},
      {"other local port", "POST", "/bridge/invoke/app_info", withToken({{"Origin", "http://127.0.0.1:1"}}), "{}", 403,
       "forbidden_origin"},
      {"cross-site fetch", "GET", "/", {{"Sec-Fetch-Site", "cross-site"}}, "", 403, "forbidden_origin"},
      {"unknown command", "POST", "/bridge/invoke/rm_rf", withToken(), "{}", 404, "unknown_command"},
      {"unknown bridge path", "GET", "/bridge/other", withToken(), "", 404, "not_found"},
      {"command by GET", "GET", "/bridge/invoke/app_info", withToken(), "", 405, "method_not_allowed"},
      {"asset by POST", "POST", "/index.html", {}, "x", 405, "method_not_allowed"},
      {"bad arguments", "POST", "/bridge/invoke/app_info", withToken(), R"({"x":1})", 400, "invalid_arguments"},
      {"arguments too large", "POST", "/bridge/invoke/app_info", withToken(),
       std::string(app::kMaxArgumentsBytes + 1, ' '), 413, "too_large"},
  };
  for (const auto& c : cases) {
    httplib::Result res = c.method == "GET" ? client->Get(c.path, c.headers)
                                            : client->Post(c.path, c.headers, c.body, "application/json");
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
    // The whole body is compared, so a refusal can carry nothing beyond its error code.
    EXPECT_EQ(res->body, std::string(R"({"ok":false,"error":")") + c.error + "\"}") << c.what;
  }
  // The right origin passes.
  auto ok =
      client->Post("/bridge/invoke/app_info", withToken({{"Origin", "http://" + host}}), "{}", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

// The PDF goes up as the raw body, so the ticket has to travel in a header. The handler records
// both before it replies, and Post returns only after that reply, so the checks below see the
// final values.
TEST_F(ServeTest, ARawCommitCarriesItsTicketAndBody) {
  std::optional<std::string> seenTicket;
  std::size_t seenBytes = 0;
  app::ReportCommandHandlers handlers;
  handlers.commit = [&](std::optional<std::string> ticket, std::vector<std::uint8_t> bytes, app::Reply reply) {
    seenTicket = ticket;
    seenBytes = bytes.size();
    reply(app::Outcome::success(nullptr));
  };
  // The handlers capture locals by reference while the bridge belongs to the fixture, so no commit
  // may be sent once the test body has returned.
  bridge.setReportHandlers(handlers);
  const std::string pdf = "%PDF-1.7\n%%EOF\n";
  auto res = client->Post("/bridge/invoke/commit_report_pdf",
                          withToken({{"x-report-save-ticket", "0f8fad5b-d9cb-469f-a165-70867728950e"}}), pdf,
                          "application/pdf");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, R"({"ok":true,"result":null})");
  EXPECT_EQ(seenTicket, "0f8fad5b-d9cb-469f-a165-70867728950e");
  EXPECT_EQ(seenBytes, pdf.size());
}

TEST_F(ServeTest, EventsStreamToTheBrowserAndStopWithTheServer) {
  // Written only by the reader thread and read here only after join(); until then gotEvent is the
  // one thing the two threads share.
  std::string received;
  std::atomic<bool> gotEvent{false};
  std::thread reader([&] {
    httplib::Client events("127.0.0.1", server->port());
    // Far longer than the three seconds allowed below, so a stream that ends in time was ended by
    // the server and not by this client.
    events.set_read_timeout(20, 0);
    events.Get("/bridge/events", withToken(), [&](const char* data, std::size_t n) {
      received.append(data, n);
      // The search covers all the text so far, because a marker may be split between two chunks.
      // Returning true keeps the stream open.
      if (received.find("\"generation\":") != std::string::npos) gotEvent = true;
      return true;
    });
  });
  // One deadline of five seconds covers both waits: time spent on the connection is taken from the
  // wait for the event.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // The stream registers a sink on the server's side some time after the request is sent. Waiting
  // for it keeps the event from being published before there is a listener.
  while (bridge.events().sinkCount() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(bridge.events().sinkCount(), 1u);
  // The bridge publishes only its own topics, with payloads their schemas admit.
  const auto generation = bridge.events().beginGeneration("reader");
  bridge.events().publish("reader", runtime::Json{{"status", "ready"}, {"error", nullptr}}, generation);
  while (!gotEvent && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto stopAt = std::chrono::steady_clock::now();
  // stop() must come before join(): the reader's Get returns when the stream ends, and it is the
  // stop that ends it.
  server->stop();
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(3)) << "an open stream held the server";
  EXPECT_NE(received.find(R"(data: {"topic":"reader","payload":{"status":"ready","error":null},"generation":1})"),
            std::string::npos)
      << received;
  // The closed stream must also have removed its sink, or the bridge would go on publishing to a
  // dead connection.
  EXPECT_EQ(bridge.events().sinkCount(), 0u);
}

// Opens a plain loopback connection and returns its descriptor, which the caller closes, or -1 on
// failure. Each read waits at most three seconds, so a server that neither answers nor closes
// cannot hang a test.
int connectTo(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  timeval timeout{3, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return fd;
}

// send() may take only part of the bytes, so the loop drops what was sent and goes on with the
// rest. MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE would end the
// test process. Callers ignore a false result because the server may refuse and close before it
// has taken everything.
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Sends `request` on a fresh connection and returns the head of the answer (empty when the
// server closes or the wait runs out first).
std::string rawExchange(std::uint16_t port, const std::string& request) {
  const int fd = connectTo(port);
  if (fd < 0) return "connect failed";
  sendAll(fd, request);
  std::string answer;
  char buf[4096];
  // The whole head is enough: a kept-alive connection would only time out after it.
  for (ssize_t n; answer.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

TEST_F(ServeTest, MalformedRequestsGetAnErrorAndTheServerGoesOn) {
  const std::string hostLine = "Host: " + host + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    // starts_with("") is true for every answer, so rows with an empty string rest on the ok check
    // and on the good request after the loop.
    const char* statusLine;  // the start of the answer; empty: the server may just close
  };
  // The length rows fail for different reasons: -5 is not a valid length (400), 99999999999 is
  // valid but over the command's bound (413), and 100 with two bytes sent leaves the server
  // waiting for a body that does not come.
  const Case cases[] = {
      {"garbage", "GARBAGE\r\n\r\n", ""},
      {"no host", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 421"},
      {"huge header", "GET / HTTP/1.1\r\n" + hostLine + "X-Big: " + std::string(64 * 1024, 'a') + "\r\n\r\n", ""},
      {"negative length",
       "POST /bridge/invoke/app_info HTTP/1.1\r\n" + hostLine + "x-kirav-token: " + kToken +
           "\r\nContent-Length: -5\r\n\r\n{}",
       "HTTP/1.1 400"},
      {"length beyond the bound",
       "POST /bridge/invoke/commit_report_pdf HTTP/1.1\r\n" + hostLine + "x-kirav-token: " + kToken +
           "\r\nContent-Length: 99999999999\r\n\r\n",
       "HTTP/1.1 413"},
      {"body shorter than its length",
       "POST /bridge/invoke/app_info HTTP/1.1\r\n" + hostLine + "x-kirav-token: " + kToken +
           "\r\nContent-Length: 100\r\n\r\n{}",
       ""},
      {"long path", "GET /" + std::string(4096, 'p') + " HTTP/1.1\r\n" + hostLine + "\r\n", "HTTP/1.1 414"},
  };
  for (const auto& c : cases) {
    const std::string answer = rawExchange(server->port(), c.request);
    EXPECT_TRUE(answer.starts_with(c.statusLine)) << c.what << ": " << answer.substr(0, 80);
    EXPECT_EQ(answer.find("\"ok\":true"), std::string::npos) << c.what;
  }
  // A normal command after all the bad input shows that the server is still running and still
  // answers.
  auto res = client->Post("/bridge/invoke/app_info", withToken(), "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

// Everything the server sends until it closes (or three seconds of silence).
std::string readToClose(int fd) {
  std::string answer;
  char buf[4096];
  for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
  return answer;
}

// True when the server has closed `fd` (a read sees the end, not a time-out).
bool closedByServer(int fd) {
  char c;
  return ::recv(fd, &c, 1, 0) == 0;
}

// Moves on by one character after each hit, so overlapping matches count too. It is used to count
// status lines, one per response.
std::size_t countOf(std::string_view text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ServeTest, TooManyOrTooLargeHeadersAreRefusedBeforeAnythingElse) {
  // No token is sent, so 431 instead of 401 shows that the header limits are applied before the
  // token is looked at.
  const std::string head = "POST /bridge/invoke/app_info HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: 2\r\n";
  std::string many;
  for (int i = 0; i < 64; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";  // 66 with Host and length
  std::string huge;
  for (int i = 0; i < 40'000; ++i) huge += "X-" + std::to_string(i) + ": 1\r\n";
  struct Case {
    const char* what;
    std::string headers;
  };
  const Case cases[] = {
      {"65 headers, no token", many},
      {"over 16 KiB of headers", "X-Big: " + std::string(kMaxRequestHeaderBytes, 'a') + "\r\n"},
      {"40,000 headers", huge},
  };
  for (const auto& c : cases) {
    const int fd = connectTo(server->port());
    ASSERT_GE(fd, 0);
    sendAll(fd, head + c.headers + "\r\n{}");
    // Reading up to the close, not just to the end of the head, lets the server finish its answer
    // before this side closes the socket.
    const std::string answer = readToClose(fd);
    ::close(fd);
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 431")) << c.what << ": " << answer.substr(0, 80);
  }
  // 64 headers in all pass on to the token check.
  std::string fits;
  for (int i = 0; i < 61; ++i) fits += "X-" + std::to_string(i) + ": 1\r\n";
  // Still without a token: here the 401 is the proof that the headers were accepted and the next
  // check was reached.
  const std::string answer = rawExchange(server->port(), head + fits + "\r\n{}");
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 401")) << answer.substr(0, 80);
}

// A body the server does not read must never be taken for the next request.
TEST_F(ServeTest, AnUnreadBodyClosesTheConnection) {
  // A complete and valid command, token included, placed where the body of another request
  // belongs. If the server took it for a new request, the answer would hold a second status line
  // and an ok result.
  const std::string smuggled = "POST /bridge/invoke/app_info HTTP/1.1\r\nHost: " + host +
                               "\r\nx-kirav-token: " + kToken + "\r\nContent-Length: 2\r\n\r\n{}";
  const std::string length = std::to_string(smuggled.size());
  struct Case {
    const char* what;
    std::string request;
    const char* statusLine;
  };
  // Most rows declare exactly the length of the inner request. The 70000 row declares more than it
  // sends, so its refusal rests on the header alone, and the chunked row announces a chunk of hex
  // 10000000, which is 268,435,456 bytes. The asset row succeeds with 200 and must close the
  // connection all the same.
  const Case cases[] = {
      {"no token",
       "POST /bridge/invoke/app_info HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " + length + "\r\n\r\n" +
           smuggled,
       "HTTP/1.1 401"},
      {"unknown command",
       "POST /bridge/invoke/rm_rf HTTP/1.1\r\nHost: " + host + "\r\nx-kirav-token: " + kToken +
           "\r\nContent-Length: " + length + "\r\n\r\n" + smuggled,
       "HTTP/1.1 404"},
      {"asset with a body", "GET / HTTP/1.1\r\nHost: " + host + "\r\nContent-Length: " + length + "\r\n\r\n" + smuggled,
       "HTTP/1.1 200"},
      {"over the bound",
       "POST /bridge/invoke/app_info HTTP/1.1\r\nHost: " + host + "\r\nx-kirav-token: " + kToken +
           "\r\nContent-Length: 70000\r\n\r\n" + smuggled,
       "HTTP/1.1 413"},
      // A chunked body ignores the command's bound: no Transfer-Encoding is taken at all.
      {"chunked",
       "POST /bridge/invoke/commit_report_pdf HTTP/1.1\r\nHost: " + host + "\r\nx-kirav-token: " + kToken +
           "\r\nTransfer-Encoding: chunked\r\n\r\n" + "10000000\r\n" + smuggled,
       "HTTP/1.1 411"},
  };
  for (const auto& c : cases) {
    const int fd = connectTo(server->port());
    ASSERT_GE(fd, 0);
    sendAll(fd, c.request);
    const std::string answer = readToClose(fd);
    ::close(fd);
    EXPECT_TRUE(answer.starts_with(c.statusLine)) << c.what << ": " << answer.substr(0, 80);
    // Exactly one status line means that nothing after the first request was answered.
    EXPECT_EQ(countOf(answer, "HTTP/1.1 "), 1u) << c.what;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << c.what;
    EXPECT_EQ(answer.find("\"ok\":true"), std::string::npos) << c.what;
  }
}

// Clients that trickle their bytes hold neither the listener nor its shutdown.
class SlowClients : public ServeTest {
 protected:
  // A short deadline keeps these tests quick, and the cap of 64 leaves room for the 50 slow
  // clients, so those are not dropped to make space.
  void adjust(ServeOptions& options) override {
    options.requestDeadline = std::chrono::milliseconds(1500);
    options.maxConnections = 64;
  }

  // Times one whole command on a fresh connection, which also takes a place under the cap. Slow
  // clients that held up the server would show in the result.
  std::chrono::milliseconds timedRequest() {
    const auto start = std::chrono::steady_clock::now();
    const std::string answer =
        rawExchange(server->port(), "POST /bridge/invoke/app_info HTTP/1.1\r\nHost: " + host +
                                        "\r\nx-kirav-token: " + kToken + "\r\nContent-Length: 2\r\n\r\n{}");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 200")) << answer.substr(0, 80);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  }
};

TEST_F(SlowClients, TrickledHeadersMeetTheRequestDeadline) {
  std::vector<int> slow;
  for (int i = 0; i < 50; ++i) {
    const int fd = connectTo(server->port());
    ASSERT_GE(fd, 0);
    sendAll(fd, "G");
    slow.push_back(fd);
  }
  // A byte every 400 ms: each one would restart a read time-out, never the deadline.
  const auto start = std::chrono::steady_clock::now();
  // Bytes go out at about 0, 400 and 800 ms, and the last pause ends near 1200 ms, still inside
  // the deadline of 1500 ms. A good request in each round must finish within 200 ms while the 50
  // others stay open.
  for (int round = 0; round < 3; ++round) {
    for (const int fd : slow) sendAll(fd, "E");
    EXPECT_LT(timedRequest(), std::chrono::milliseconds(200)) << "round " << round;
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  }
  std::size_t closed = 0;
  for (const int fd : slow) {
    // Shortens the wait from three seconds to half a second, so a connection that is wrongly still
    // open fails soon even when many are.
    timeval shortWait{0, 500'000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &shortWait, sizeof shortWait);
    // By now the deadline (1.5 s) has passed for every one of them.
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(2000)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (closedByServer(fd)) ++closed;
    ::close(fd);
  }
  EXPECT_EQ(closed, slow.size());
}

TEST_F(SlowClients, PastTheCapTheOldestIdleConnectionMakesRoom) {
  std::vector<int> idle;
  // These fill the cap exactly, since the fixture's own client does not connect until its first
  // request. The timed request is then the 65th connection, and the first one opened here is the
  // one to go.
  for (std::size_t i = 0; i < 64; ++i) idle.push_back(connectTo(server->port()));
  EXPECT_LT(timedRequest(), std::chrono::milliseconds(200));
  EXPECT_TRUE(closedByServer(idle.front())) << "the oldest idle connection";
  for (const int fd : idle) ::close(fd);
}

TEST_F(SlowClients, StopEndsTheServerWhateverTheClientsDo) {
  app::ReportCommandHandlers handlers;
  // Keeps the replies alive without calling them, so the command stays pending. The handler does
  // not run on the test thread, hence the mutex.
  std::vector<app::Reply> never;  // a command whose reply never comes
  std::mutex neverMutex;
  handlers.discard = [&](std::string, app::Reply reply) {
    std::lock_guard lock(neverMutex);
    never.push_back(std::move(reply));
  };
  bridge.setReportHandlers(handlers);
  std::vector<int> clients;
  for (int i = 0; i < 50; ++i) {
    const int fd = connectTo(server->port());
    // Stops in the middle of a header name, so the server is still waiting for the rest of each
    // request when it is told to stop.
    sendAll(fd, "GET / HTTP/1.1\r\nHo");
    clients.push_back(fd);
  }
  const int waiting = connectTo(server->port());
  const std::string args = R"({"ticket":"0f8fad5b-d9cb-469f-a165-70867728950e"})";
  sendAll(waiting, "POST /bridge/invoke/discard_report_pdf_destination HTTP/1.1\r\nHost: " + host +
                       "\r\nx-kirav-token: " + kToken + "\r\nContent-Length: " + std::to_string(args.size()) +
                       "\r\n\r\n" + args);
  // Waits up to a second for the command to reach its handler, so that stop() meets a pending
  // command. The inner block releases the lock before the sleep, or the handler could not store
  // its reply.
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard lock(neverMutex);
      if (!never.empty()) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto stopAt = std::chrono::steady_clock::now();
  server->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(2));
  // stop() must answer the pending command with an error before closing; the bytes can still be
  // read here after the server has gone.
  const std::string answer = readToClose(waiting);
  EXPECT_NE(answer.find(R"({"ok":false,"error":"failed"})"), std::string::npos) << answer.substr(0, 200);
  ::close(waiting);
  for (const int fd : clients) ::close(fd);
}

// A place-search service that accepts and never answers: the HTTP client's answer time-out,
// not the served mode's long wait for a command, bounds the search.
TEST_F(ServeTest, ASilentPlaceSearchServiceEndsWithinTheClientsTimeOut) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener, 4), 0);  // the kernel completes the handshake; nobody reads
  // The address was bound with port 0, so the kernel picked a free one. getsockname() writes it
  // back, and it is needed for the base URL below.
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  HttpClientOptions http;
  http.allows = [](std::string_view) { return true; };
  http.development = true;
  // The 300 ms limit lies far below the three seconds allowed at the end and the five seconds of
  // the fixture's client, so a pass shows that this limit ended the search.
  http.firstByteTimeout = std::chrono::milliseconds(300);
  app::PanchangServices services;
  services.store = std::make_shared<runtime::MemoryKeyValueStore>();
  services.clock = [] { return std::int64_t{1'774'008'000'000}; };
  services.http = createHttpClient(std::move(http));
  services.placeSearchBaseUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  bridge.setPanchangServices(std::move(services));
  const auto started = std::chrono::steady_clock::now();
  auto res =
      client->Post("/bridge/invoke/panchang_search_places", withToken(), R"({"text":"Pune"})", "application/json");
  ASSERT_TRUE(res);
  // The failed search still reaches the browser as a complete answer with a message for the user,
  // not as a broken connection.
  EXPECT_NE(res->body.find("Place search is unavailable. Try again."), std::string::npos) << res->body;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  ::close(listener);
}

// With no place-search host set the served mode answers from the embedded gazetteer: the
// services hold no HTTP client at all.
TEST_F(ServeTest, PlaceSearchWithoutAHostAnswersOffline) {
  app::PanchangServices services;
  services.store = std::make_shared<runtime::MemoryKeyValueStore>();
  services.clock = [] { return std::int64_t{1'774'008'000'000}; };
  bridge.setPanchangServices(std::move(services));
  auto res =
      client->Post("/bridge/invoke/panchang_search_places", withToken(), R"({"text":"वाराणसी"})", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const auto answer = runtime::Json::parse(res->body);
  const auto& results = answer["result"]["results"];
  ASSERT_FALSE(results.empty()) << res->body;
  EXPECT_EQ(results[0]["label"], "वाराणसी");
  EXPECT_EQ(results[0]["timezone"], "Asia/Kolkata");
}

TEST(Serve, RefusesATokenThatIsNotWellFormed) {
  ServeOptions options;
  options.token = "secret";
  // The check sits in the constructor, so a server with a malformed token never gets as far as
  // opening a port.
  EXPECT_THROW(Server{options}, std::invalid_argument);
}

TEST(Serve, EachLaunchHasItsOwnTokenAndAFreePort) {
  // With default options the server makes its own token and takes a free port. Both servers run at
  // the same time, so their ports have to differ.
  Server a{ServeOptions{}};
  Server b{ServeOptions{}};
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(b.start());
  EXPECT_NE(a.port(), b.port());
  EXPECT_NE(a.token(), b.token());
  EXPECT_EQ(a.url(), "http://127.0.0.1:" + std::to_string(a.port()) + "/?token=" + a.token());
  // A port in use cannot be taken again.
  ServeOptions same;
  same.port = a.port();
  Server c{same};
  // A port that is taken makes start() return false and not throw. Server a must still be running
  // here, or the port would be free again.
  EXPECT_FALSE(c.start());
}

}  // namespace
}  // namespace kirav::shell
