// The served mode's request handling on raw bytes: each input is sent on a fresh loopback
// connection to a real server (the real handler, its limits and the bridge behind it), the
// sending side is closed, and the whole answer is read. The server must answer or close and
// keep serving; a request without the launch token never gets a command's result.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz-input.hpp"
#include "kirav/app/bridge.hpp"
#include "kirav/shell/serve.hpp"

namespace ks = kirav::shell;

namespace {

// The seeds carry this token, and "{HOST}" where the server's address goes.
const std::string kToken(64, 'a');
constexpr std::string_view kHostMark = "{HOST}";

ks::Server& server() {
  static kirav::app::Bridge bridge{[] { return std::int64_t{1'774'008'000'000}; }};
  static std::unique_ptr<ks::Server> s = [] {
    ks::ServeOptions options;
    options.bridge = &bridge;
    options.token = kToken;
    // A request cut short waits for its deadline: keep that short so the run moves.
    options.requestDeadline = std::chrono::milliseconds(100);
    auto made = std::make_unique<ks::Server>(options);
    fuzz::check(made->start());
    return made;
  }();
  return *s;
}

std::string exchange(std::string_view bytes) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(server().port());
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int fd = -1;
  for (int attempt = 0; attempt < 50 && fd < 0; ++attempt) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    std::fprintf(stderr, "connect: %s\n", std::strerror(errno));
    ::close(fd);
    fd = -1;
    ::usleep(10'000);
  }
  fuzz::check(fd >= 0);
  timeval timeout{2, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  while (!bytes.empty()) {
    const auto n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may close early on a refused request
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buf[4096];
  for (ssize_t n; answer.size() < (1 << 22) && (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) {
    answer.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

}  // namespace

// OpenSSL's per-thread state of the never-destroyed server's threads is still held at exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libcrypto.so"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string host = "127.0.0.1:" + std::to_string(server().port());
  for (auto at = bytes.find(kHostMark); at != std::string::npos; at = bytes.find(kHostMark, at + host.size())) {
    bytes.replace(at, kHostMark.size(), host);
  }
  const std::string answer = exchange(bytes);
  fuzz::check(answer.empty() || answer.starts_with("HTTP/1."));
  if (bytes.find(kToken) == std::string::npos) {
    fuzz::check(answer.find("\"ok\":true") == std::string::npos);
  }
  // Whatever came before, the server still answers a plain request.
  static unsigned runs = 0;
  if (++runs % 64 == 0) {
    const std::string probe = exchange("GET /index.html HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    fuzz::check(probe.starts_with("HTTP/1.1 200"));
  }
  return 0;
}
