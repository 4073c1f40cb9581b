#pragma once
// `kirav-sh --serve`: the embedded page and the bridge over HTTP on 127.0.0.1, for headless
// browsers and for users without a desktop session.
//
//   GET  /...                  embedded assets (unknown paths answer /index.html)
//   POST /bridge/invoke/NAME   a command; JSON body, or the raw body for raw-body commands
//   GET  /bridge/events        server-sent events {topic, payload, generation}
//
// A command answers {"ok":true,"result":...} or {"ok":false,"error":"<text>"} (404 for a
// command that does not exist, 400 for arguments that fail their schema, 200 for the command's
// own errors); a refused request answers the same shape with 401, 403, 405, 411, 413, 421 or
// 431 (more than kMaxRequestHeaders headers or kMaxRequestHeaderBytes of them, checked before
// anything else). A request with a Transfer-Encoding is refused (411): the page always sends a
// length. A request whose body is not read to its end is answered with "Connection: close".
//
// Clients are not trusted to be quick: one thread polls every connection (a command's reply
// resumes its connection later, from any thread), each request has a whole-request deadline
// for its headers and body, and past kMaxConnections the oldest idle connection is closed.
//
// Every bridge request must carry the launch token in the header "x-kirav-token". The page
// receives it once in the address it is opened with ("?token=..."), keeps it in the tab's
// session storage (per origin, so per port, unlike a cookie) and takes it out of the address
// before anything can record it. Host must be the listening address and Origin, if present,
// the served origin: that keeps pages of other sites and DNS-rebound names out. Assets need no
// token; they hold nothing secret.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kirav::app {
class Bridge;
}

namespace kirav::shell {

inline constexpr std::string_view kTokenHeader = "x-kirav-token";
inline constexpr std::size_t kMaxRequestHeaders = 64;
inline constexpr std::size_t kMaxRequestHeaderBytes = 16 * 1024;

struct ServeOptions {
  std::uint16_t port = 0;  // 0: any free port
  // The bridge to serve; when null, runServe makes one of its own.
  kirav::app::Bridge* bridge = nullptr;
  // Fixed token (tests); empty: a random one per launch.
  std::string token;
  // Stop by itself after this many seconds (tests); 0: run until SIGINT or SIGTERM.
  unsigned lifetimeSeconds = 0;
  // Told the address to open once the server listens; default: print it to stdout.
  std::function<void(const std::string& url)> onListening;
  // Headers and body of one request must arrive within this time (tests shorten it).
  std::chrono::milliseconds requestDeadline{10'000};
  // Connections kept at once; a new one past this closes the oldest idle one.
  std::size_t maxConnections = 64;
};

// Serves until stopped; returns the process exit status (0, or 1 when the port cannot be
// bound, after a line on stderr).
int runServe(ServeOptions options);

// The same server, started in the background (tests, embedding).
class Server {
 public:
  explicit Server(ServeOptions options);
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts serving; false when the port cannot be bound.
  bool start();
  void stop();
  std::uint16_t port() const;
  const std::string& token() const;
  // "http://127.0.0.1:PORT/?token=TOKEN"
  std::string url() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kirav::shell
