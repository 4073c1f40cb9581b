#include "kirav/shell/serve.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "kirav/app/bridge.hpp"
#include "kirav/shell/assets.hpp"

namespace kirav::shell {
namespace {

const std::string kToken(64, 'a');

class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServeOptions options;
    options.bridge = &bridge;
    options.token = kToken;
    server = std::make_unique<Server>(options);
    ASSERT_TRUE(server->start());
    host = "127.0.0.1:" + std::to_string(server->port());
    client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    client->set_read_timeout(5, 0);
  }

  httplib::Headers withToken(httplib::Headers more = {}) {
    more.emplace("x-kirav-token", kToken);
    return more;
  }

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
    EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval' 'nonce-"), std::string::npos) << path;
    EXPECT_NE(res->body.find("<div id=\"root\"></div>"), std::string::npos);
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(res->get_header_value("Referrer-Policy"), "no-referrer");
  }
  auto a = client->Get("/");
  auto b = client->Get("/");
  EXPECT_NE(a->get_header_value("Content-Security-Policy"), b->get_header_value("Content-Security-Policy"));
}

TEST_F(ServeTest, ServesEmbeddedBrotliToBrowsersThatTakeIt) {
  const Asset* script = nullptr;
  for (const auto& asset : allAssets()) {
    if (asset.path.ends_with(".js")) script = &asset;
  }
  ASSERT_NE(script, nullptr);
  const std::string path(script->path);
  auto plain = client->Get(path);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->get_header_value("Content-Encoding"), "");
  EXPECT_EQ(plain->body.size(), script->size);
  auto br = client->Get(path, {{"Accept-Encoding", "gzip, br"}});
  ASSERT_TRUE(br);
  EXPECT_EQ(br->get_header_value("Content-Encoding"), "br");
  EXPECT_EQ(br->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
}

TEST_F(ServeTest, TheBridgeAnswersCommands) {
  auto res = client->Post("/bridge/invoke/app_info", withToken(), "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->body, R"({"ok":true,"result":{"name":"kirav.sh","version":"1.6.0"}})");
  auto time = client->Post("/bridge/invoke/time_now", withToken(), "", "application/json");
  ASSERT_TRUE(time);
  EXPECT_NE(time->body.find(R"("instantMs":1774008000000)"), std::string::npos) << time->body;
}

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
    EXPECT_EQ(res->body, std::string(R"({"ok":false,"error":")") + c.error + "\"}") << c.what;
  }
  // The right origin passes.
  auto ok =
      client->Post("/bridge/invoke/app_info", withToken({{"Origin", "http://" + host}}), "{}", "application/json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST_F(ServeTest, ARawCommitCarriesItsTicketAndBody) {
  std::optional<std::string> seenTicket;
  std::size_t seenBytes = 0;
  app::ReportCommandHandlers handlers;
  handlers.commit = [&](std::optional<std::string> ticket, std::vector<std::uint8_t> bytes, app::Reply reply) {
    seenTicket = ticket;
    seenBytes = bytes.size();
    reply(app::Outcome::success(nullptr));
  };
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
  std::string received;
  std::atomic<bool> gotEvent{false};
  std::thread reader([&] {
    httplib::Client events("127.0.0.1", server->port());
    events.set_read_timeout(20, 0);
    events.Get("/bridge/events", withToken(), [&](const char* data, std::size_t n) {
      received.append(data, n);
      if (received.find("\"generation\":") != std::string::npos) gotEvent = true;
      return true;
    });
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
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
  server->stop();
  reader.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(3)) << "an open stream held the server";
  EXPECT_NE(received.find(R"(data: {"topic":"reader","payload":{"status":"ready","error":null},"generation":1})"),
            std::string::npos)
      << received;
  EXPECT_EQ(bridge.events().sinkCount(), 0u);
}

// Sends `request` on a fresh connection and returns the head of the answer (empty when the
// server closes or two seconds pass first).
std::string rawExchange(std::uint16_t port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return "connect failed";
  }
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::size_t sent = 0;
  while (sent < request.size()) {
    const auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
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
    const char* statusLine;  // the start of the answer; empty: the server may just close
  };
  const Case cases[] = {
      {"garbage", "GARBAGE\r\n\r\n", "HTTP/1.1 400"},
      {"no host", "GET / HTTP/1.0\r\n\r\n", "HTTP/1.1 421"},
      {"huge header", "GET / HTTP/1.1\r\n" + hostLine + "X-Big: " + std::string(64 * 1024, 'a') + "\r\n\r\n", ""},
      {"negative length",
       "POST /bridge/invoke/app_info HTTP/1.1\r\n" + hostLine + "x-kirav-token: " + kToken +
           "\r\nContent-Length: -5\r\n\r\n{}",
       "HTTP/1.1 413"},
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
  auto res = client->Post("/bridge/invoke/app_info", withToken(), "{}", "application/json");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
}

TEST(Serve, RefusesATokenThatIsNotWellFormed) {
  ServeOptions options;
  options.token = "secret";
  EXPECT_THROW(Server{options}, std::invalid_argument);
}

TEST(Serve, EachLaunchHasItsOwnTokenAndAFreePort) {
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
  EXPECT_FALSE(c.start());
}

}  // namespace
}  // namespace kirav::shell
