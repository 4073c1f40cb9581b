// The HTTP client against a loopback HTTPS peer (tools/peers/https-test-peer.py) that trusts
// only a certificate authority made for this run. Skips when python3 or openssl is missing.

#include "kirav/shell/http-client.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>

#include "kirav/runtime/api-response.hpp"
#include "kirav/runtime/service-policy.hpp"
#include "kirav/runtime/url.hpp"

namespace kr = kirav::runtime;
namespace ks = kirav::shell;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* kPython = "/usr/bin/python3";

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string textOf(const kr::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// One peer process: started on construction, killed by its id on destruction.
class Peer {
 public:
  Peer(const fs::path& dir, const std::string& name) : log_(dir / (name + ".log")) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      const std::string script = std::string(KIRAV_SOURCE_ROOT) + "/tools/peers/https-test-peer.py";
      const std::string cert = (dir / "server.pem").string(), key = (dir / "server.key").string();
      execl(kPython, kPython, script.c_str(), "--cert", cert.c_str(), "--key", key.c_str(), "--log", log_.c_str(),
            "--lifetime", "60", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    FILE* in = fdopen(out[0], "r");
    char line[64] = {};
    if (in != nullptr && fgets(line, sizeof line, in) != nullptr) std::sscanf(line, "PORT %d", &port_);
    if (in != nullptr) fclose(in);
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  int port() const { return port_; }
  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string log() const { return readFile(log_); }
  // Waits (bounded) until the log holds `text`.
  bool waitForLog(const std::string& text, std::chrono::milliseconds limit = 5000ms) const {
    for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
      if (log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  int port_ = 0;
};

class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (access(kPython, X_OK) != 0 || std::system("command -v openssl >/dev/null 2>&1") != 0) return;
    char pattern[] = "/tmp/kirav-http-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = new fs::path(pattern);
    const std::string make =
        "bash '" + std::string(KIRAV_SOURCE_ROOT) + "/tools/peers/make-test-ca.sh' '" + dir_->string() + "'";
    if (std::system(make.c_str()) != 0) {
      fs::remove_all(*dir_);
      delete dir_;
      dir_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    if (dir_ != nullptr) fs::remove_all(*dir_);
    delete dir_;
    dir_ = nullptr;
  }

  void SetUp() override {
    if (dir_ == nullptr) GTEST_SKIP() << "python3 or openssl is missing";
    peer_ = std::make_unique<Peer>(*dir_, ::testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_GT(peer_->port(), 0) << "the peer did not start";
  }

  // A client that admits every path of the peer's origin but "/refused".
  std::unique_ptr<kr::HttpClient> client(std::uint64_t maxBody = 1 << 20) {
    ks::HttpClientOptions options;
    const std::string origin = peer_->origin();
    options.allows = [origin](std::string_view text) {
      auto url = kr::parseUrl(text);
      return url && url->origin() == origin && url->pathname() != "/refused";
    };
    options.caFile = (*dir_ / "ca.pem").string();
    options.maxBodyBytes = maxBody;
    return ks::createHttpClient(options);
  }

  kr::HttpRequest get(const std::string& path) {
    kr::HttpRequest request;
    request.url = peer_->origin() + path;
    return request;
  }

  static std::string readAll(kr::HttpBody& body, int* pieces = nullptr) {
    std::string all;
    for (int n = 0;; ++n) {
      auto piece = body.read();
      all += textOf(piece.bytes);
      if (piece.last) {
        if (pieces != nullptr) *pieces = n + 1;
        return all;
      }
    }
  }

  static kr::HttpErrorCode failureOf(kr::HttpClient& http, kr::HttpRequest request) {
    try {
      auto transfer = http.open(std::move(request));
      auto response = transfer->send();
      if (response.body) readAll(*response.body);
    } catch (const kr::HttpError& e) {
      return e.code();
    }
    ADD_FAILURE() << "the request succeeded";
    return kr::HttpErrorCode::Network;
  }

  static fs::path* dir_;
  std::unique_ptr<Peer> peer_;
};

fs::path* HttpClientTest::dir_ = nullptr;

}  // namespace

TEST_F(HttpClientTest, BodyArrivesAndItsLastPieceIsMarked) {
  auto http = client();
  auto response = http->open(get("/ok"))->send();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.statusText, "OK");
  EXPECT_EQ(response.url, peer_->origin() + "/ok");
  EXPECT_EQ(kr::findHeader(response.headers, "Content-Type"), "text/plain");
  ASSERT_TRUE(response.body);
  EXPECT_EQ(readAll(*response.body), "hello");
  auto after = response.body->read();
  EXPECT_TRUE(after.last);
  EXPECT_TRUE(after.bytes.empty());
}

TEST_F(HttpClientTest, RedirectIsAnErrorAndIsNotFollowed) {
  auto http = client();
  EXPECT_EQ(failureOf(*http, get("/redirect")), kr::HttpErrorCode::Redirect);
  EXPECT_EQ(peer_->log().find("GET /ok"), std::string::npos);
}

TEST_F(HttpClientTest, AnswersWithoutBodyHaveNoBodyHandle) {
  auto http = client();
  struct Case {
    const char* method;
    const char* path;
    int status;
  };
  for (const Case& c : {Case{"GET", "/no-content", 204}, Case{"GET", "/not-modified", 304}, Case{"HEAD", "/ok", 200}}) {
    auto request = get(c.path);
    request.method = c.method;
    auto response = http->open(std::move(request))->send();
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_FALSE(response.body) << c.method << " " << c.path;
  }
}

TEST_F(HttpClientTest, DeclaredLengthOverTheLimitFailsBeforeReading) {
  auto http = client(1000);
  auto transfer = http->open(get("/declared-large"));
  try {
    transfer->send();
    ADD_FAILURE() << "an oversized answer was accepted";
  } catch (const kr::HttpError& e) {
    EXPECT_EQ(e.code(), kr::HttpErrorCode::TooLarge);
  }
}

TEST_F(HttpClientTest, ActualBodyOverTheLimitFails) {
  auto http = client(20);  // the slow body is 35 bytes without a declared length
  EXPECT_EQ(failureOf(*http, get("/slow-chunked")), kr::HttpErrorCode::TooLarge);
}

TEST_F(HttpClientTest, SlowChunkedBodyArrivesInPieces) {
  auto http = client();
  auto response = http->open(get("/slow-chunked"))->send();
  ASSERT_TRUE(response.body);
  int pieces = 0;
  EXPECT_EQ(readAll(*response.body, &pieces), "piece-0piece-1piece-2piece-3piece-4");
  EXPECT_GE(pieces, 3) << "the body was not delivered as it arrived";
}

TEST_F(HttpClientTest, CancellingTheBodyClosesTheConnection) {
  auto http = client();
  auto transfer = http->open(get("/endless"));
  auto response = transfer->send();
  ASSERT_TRUE(response.body);
  EXPECT_FALSE(response.body->read().bytes.empty());
  response.body->cancel();
  EXPECT_TRUE(peer_->waitForLog("closed /endless")) << peer_->log();
  EXPECT_THROW(response.body->read(), kr::HttpError);
}

TEST_F(HttpClientTest, StopTokenCancelsAWaitingRead) {
  auto http = client();
  auto response = http->open(get("/endless"))->send();
  std::stop_source stop;
  stop.request_stop();
  try {
    response.body->read(stop.get_token());
    ADD_FAILURE() << "a stopped read returned";
  } catch (const kr::HttpError& e) {
    EXPECT_EQ(e.code(), kr::HttpErrorCode::Cancelled);
  }
  EXPECT_TRUE(peer_->waitForLog("closed /endless"));
}

TEST_F(HttpClientTest, RefusedUrlsMakeNoConnectionAtAll) {
  ks::HttpClientOptions options;
  auto policy = kr::createDesktopServicePolicy({"", "", peer_->origin()}, false);
  options.allows = [policy](std::string_view url) { return policy.allows(url); };
  options.caFile = (*dir_ / "ca.pem").string();
  auto http = ks::createHttpClient(options);
  const std::string http127 = "http://127.0.0.1:" + std::to_string(peer_->port());
  for (const std::string& url :
       {peer_->origin() + "/storage/v1/object", peer_->origin() + "/rest/v1/a%2fb", peer_->origin() + "/rest/v1/x#f",
        http127 + "/rest/v1/x", "https://user@127.0.0.1:" + std::to_string(peer_->port()) + "/rest/v1/x"}) {
    kr::HttpRequest request;
    request.url = url;
    try {
      http->open(std::move(request));
      ADD_FAILURE() << "opened " << url;
    } catch (const kr::HttpError& e) {
      EXPECT_EQ(e.code(), kr::HttpErrorCode::Refused) << url;
    }
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(peer_->log(), "");
  // The same client reaches a granted path, so the log above was able to record.
  auto response = http->open(get("/rest/v1/items"))->send();
  EXPECT_EQ(response.status, 404);
  EXPECT_TRUE(peer_->waitForLog("GET /rest/v1/items"));
}

TEST_F(HttpClientTest, HttpOnlyInDevelopmentOnLoopbackAndNeverCredentialsInTheUrl) {
  ks::HttpClientOptions options;
  options.allows = [](std::string_view) { return true; };
  options.development = true;
  auto dev = ks::createHttpClient(options);
  kr::HttpRequest remote;
  remote.url = "http://example.com/x";
  EXPECT_EQ(failureOf(*dev, remote), kr::HttpErrorCode::Refused);
  options.development = false;
  auto production = ks::createHttpClient(options);
  kr::HttpRequest local;
  local.url = "http://127.0.0.1:" + std::to_string(peer_->port()) + "/ok";
  EXPECT_EQ(failureOf(*production, local), kr::HttpErrorCode::Refused);
  kr::HttpRequest credentials;  // even where the URL test would let it through
  credentials.url = "https://user:secret@127.0.0.1:" + std::to_string(peer_->port()) + "/ok";
  EXPECT_EQ(failureOf(*production, credentials), kr::HttpErrorCode::Refused);
  EXPECT_EQ(peer_->log(), "");
}

TEST_F(HttpClientTest, BadMethodsAndHeadersAreRejectedBeforeSending) {
  auto http = client();
  struct Case {
    const char* method;
    kr::HttpHeader header;
  };
  const Case cases[] = {
      {"GE T", {"Accept", "*/*"}},
      {"CONNECT", {"Accept", "*/*"}},
      {"GET", {"Bad Name", "x"}},
      {"GET", {"", "x"}},
      {"GET", {"X-Split", "a\r\nHost: evil"}},
      {"GET", {"X-Nul", std::string("a\0b", 3)}},
      {"GET", {"X-Line", "a\nb"}},
      {"GET", {"Host", "evil.example"}},
      {"POST", {"Content-Length", "5"}},
      {"POST", {"Transfer-Encoding", "chunked"}},
      {"GET", {"X:Colon", "x"}},
  };
  for (const auto& c : cases) {
    auto request = get("/echo");
    request.method = c.method;
    request.headers = {c.header};
    EXPECT_EQ(failureOf(*http, request), kr::HttpErrorCode::InvalidRequest) << c.method << " " << c.header.name;
  }
  auto withBody = get("/echo");
  withBody.body = kr::Bytes{'x'};
  EXPECT_EQ(failureOf(*http, withBody), kr::HttpErrorCode::InvalidRequest);
  EXPECT_EQ(peer_->log(), "");
}

TEST_F(HttpClientTest, SendsMethodHeadersAndBodyAsGivenAndNoCookies) {
  auto http = client();
  auto request = get("/echo");
  request.method = "PUT";
  request.headers = {{"Authorization", "Bearer secret-token"}, {"X-Empty", ""}, {"Content-Type", "application/json"}};
  request.body = kr::Bytes{'{', '}'};
  auto response = http->open(std::move(request))->send();
  auto echo = kr::readBoundedJson(response, 65536);
  EXPECT_EQ(echo["method"], "PUT");
  EXPECT_EQ(echo["body"], "{}");
  auto header = [&](const std::string& name) -> std::string {
    for (const auto& pair : echo["headers"]) {
      if (pair[0] == name) return pair[1];
    }
    return "(absent)";
  };
  EXPECT_EQ(header("authorization"), "Bearer secret-token");
  EXPECT_EQ(header("x-empty"), "");
  EXPECT_EQ(header("content-type"), "application/json");
  EXPECT_EQ(header("cookie"), "(absent)");
  EXPECT_EQ(header("expect"), "(absent)");
}

TEST_F(HttpClientTest, UntrustedCertificateFails) {
  ks::HttpClientOptions options;
  options.allows = [](std::string_view) { return true; };
  auto http = ks::createHttpClient(options);  // the system's authorities do not know the test CA
  EXPECT_EQ(failureOf(*http, get("/ok")), kr::HttpErrorCode::Network);
}

TEST_F(HttpClientTest, BoundedJsonAndFailureReadingOverRealBodies) {
  auto http = client();
  auto small = http->open(get("/echo"))->send();
  try {
    kr::readBoundedJson(small, 10);
    ADD_FAILURE() << "an oversized body was read";
  } catch (const kr::ApiRequestError& e) {
    EXPECT_EQ(e.status(), 413);
  }
  auto none = http->open(get("/no-content"))->send();
  try {
    kr::readBoundedJson(none, 1000);
    ADD_FAILURE() << "a missing body was read";
  } catch (const kr::ApiRequestError& e) {
    EXPECT_EQ(e.status(), 400);
  }
  auto protectedAnswer = http->open(get("/protected"))->send();
  auto failure = kr::readHttpFailure(protectedAnswer);
  EXPECT_TRUE(failure.deploymentProtected);
  EXPECT_EQ(failure.message, "Authentication required");
  EXPECT_FALSE(failure.detail);
  auto notJson = http->open(get("/missing"))->send();
  auto plain = kr::readHttpFailure(notJson);
  EXPECT_FALSE(plain.deploymentProtected);
  EXPECT_FALSE(plain.message);
  auto endless = http->open(get("/endless"))->send();
  kr::ReadHttpFailureOptions quick;
  quick.timeout = 300ms;
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(kr::readHttpFailure(endless, quick).deploymentProtected);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST_F(HttpClientTest, SlowReaderGetsTheWholeLargeBodyInOrder) {
  auto http = client(8u << 20);
  auto response = http->open(get("/large"))->send();
  ASSERT_TRUE(response.body);
  // Let the transfer fill its queue and pause before anything is read.
  std::this_thread::sleep_for(300ms);
  std::size_t total = 0;
  bool inOrder = true;
  for (;;) {
    auto piece = response.body->read();
    for (auto byte : piece.bytes) {
      inOrder = inOrder && byte == static_cast<std::uint8_t>("abcdefgh"[total % 8]);
      ++total;
    }
    if (piece.last) break;
  }
  EXPECT_EQ(total, 4u << 20);
  EXPECT_TRUE(inOrder);
}

TEST_F(HttpClientTest, ClosingTheClientEndsOpenBodies) {
  auto http = client();
  auto response = http->open(get("/endless"))->send();
  ASSERT_TRUE(response.body);
  http.reset();
  try {
    for (int i = 0; i < 1000; ++i) {
      if (response.body->read().last) break;
    }
    ADD_FAILURE() << "the body went on after its client closed";
  } catch (const kr::HttpError& e) {
    EXPECT_EQ(e.code(), kr::HttpErrorCode::Cancelled);
  }
  EXPECT_TRUE(peer_->waitForLog("closed /endless"));
}

TEST_F(HttpClientTest, SilentServerHitsTheConnectTimeOut) {
  // A listener that never answers the TLS handshake: the connection phase cannot complete.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  ks::HttpClientOptions options;
  options.allows = [](std::string_view) { return true; };
  options.caFile = (*dir_ / "ca.pem").string();
  auto http = ks::createHttpClient(options);
  kr::HttpRequest request;
  request.url = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  request.connectTimeout = 300ms;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(failureOf(*http, request), kr::HttpErrorCode::Timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  close(listener);
}

TEST_F(HttpClientTest, TransfersUnderWayAreBounded) {
  ks::HttpClientOptions options;
  options.allows = [](std::string_view) { return true; };
  options.caFile = (*dir_ / "ca.pem").string();
  options.maxTransfers = 2;
  auto http = ks::createHttpClient(options);
  auto first = http->open(get("/endless"));
  auto second = http->open(get("/endless"));
  EXPECT_EQ(failureOf(*http, get("/ok")), kr::HttpErrorCode::Busy);
  first->cancel();
  // The place comes back once the transfer thread has let the cancelled one go.
  std::unique_ptr<kr::HttpTransfer> third;
  for (int i = 0; i < 100 && !third; ++i) {
    try {
      third = http->open(get("/ok"));
    } catch (const kr::HttpError& e) {
      ASSERT_EQ(e.code(), kr::HttpErrorCode::Busy);
      std::this_thread::sleep_for(20ms);
    }
  }
  ASSERT_TRUE(third);
  auto response = third->send();
  EXPECT_EQ(readAll(*response.body), "hello");
}

namespace {

// A loopback peer on plain HTTP that answers each connection with `answer` and then stays silent
// until it is destroyed (bounded: it waits at most five seconds).
class SilentPeer {
 public:
  explicit SilentPeer(std::string answer) : answer_(std::move(answer)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] {
      const int fd = accept(listener_, nullptr, nullptr);
      if (fd < 0) return;
      char buf[4096];
      std::string request;
      while (request.find("\r\n\r\n") == std::string::npos) {
        const auto n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      send(fd, answer_.data(), answer_.size(), MSG_NOSIGNAL);
      std::unique_lock lock(mutex_);
      done_.wait_for(lock, 5s, [this] { return stop_; });
      close(fd);
    });
  }
  ~SilentPeer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    done_.notify_all();
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable done_;
  bool stop_ = false;
};

}  // namespace

TEST(HttpClientTimes, AnAnswerThatDoesNotComeOrStopsEndsTheRequest) {
  struct Case {
    const char* what;
    std::string answer;
    const char* message;
  };
  const Case cases[] = {
      {"accepts and never answers", "", "The server did not answer in time."},
      {"headers, then silence", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", "The answer stopped arriving."},
      // Answers are read by whole lines: half a status line is no answer yet.
      {"half a status line", "HTTP/1.1 2", "The server did not answer in time."},
  };
  for (const auto& c : cases) {
    SilentPeer peer(c.answer);
    ks::HttpClientOptions options;
    options.allows = [](std::string_view) { return true; };
    options.development = true;
    options.firstByteTimeout = 300ms;
    options.stallTimeout = 300ms;
    auto http = ks::createHttpClient(options);
    kr::HttpRequest request;
    request.url = peer.url();
    const auto started = std::chrono::steady_clock::now();
    try {
      auto transfer = http->open(std::move(request));
      auto response = transfer->send();
      while (response.body && !response.body->read().last) {
      }
      ADD_FAILURE() << c.what << ": the request succeeded";
    } catch (const kr::HttpError& e) {
      EXPECT_EQ(e.code(), kr::HttpErrorCode::Timeout) << c.what;
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.what;
  }
}
