/*
 * Sends one HTTP request over a fresh loopback socket and turns the raw bytes of the answer into a
 * response. open() only checks the address and packs the request into a Transfer; the socket is
 * made, used and closed inside send(). Reading goes on until the peer closes, which is why the
 * request asks for "Connection: close". The collected text is then split into status, headers and
 * body, chunks are joined, and a Body hands the result over in one piece.
 */
#pragma once
// A plain-HTTP client for loopback peers in tests: one request per connection, the whole answer
// read before send() returns. The shell's client is the real one; this one only lets the
// literature tests reach a peer without depending on the shell.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "kirav/runtime/http.hpp"
#include "kirav/runtime/url.hpp"

namespace kirav::literature::testing {

class LoopbackHttpClient final : public runtime::HttpClient {
 public:
  std::unique_ptr<runtime::HttpTransfer> open(runtime::HttpRequest request) override {
    const auto url = runtime::parseUrl(request.url);
    // Only the literal address passes; even "localhost" is refused, so no name is ever looked up.
    if (!url || url->scheme != "http" || url->host != "127.0.0.1")
      throw runtime::HttpError(runtime::HttpErrorCode::Refused, "loopback only");
    return std::make_unique<Transfer>(std::move(request), url->port.value_or(80), url->pathname() + url->search());
  }
  std::size_t opened = 0;

 private:
  class Body final : public runtime::HttpBody {
   public:
    explicit Body(runtime::Bytes bytes) : bytes_(std::move(bytes)) {}
    runtime::HttpBodyPiece read(std::stop_token) override {
      if (done_) return {{}, true};
      done_ = true;
      // The bytes are moved out, so done_ makes a second read report the end instead of the
      // emptied buffer.
      return {std::move(bytes_), true};
    }
    void cancel() override { done_ = true; }

   private:
    runtime::Bytes bytes_;
    bool done_ = false;
  };

  class Transfer final : public runtime::HttpTransfer {
   public:
    Transfer(runtime::HttpRequest r, std::uint16_t port, std::string target)
        : request_(std::move(r)), port_(port), target_(std::move(target)) {}
    runtime::HttpResponse send(std::stop_token stop) override {
      const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
      if (fd < 0) throw runtime::HttpError(runtime::HttpErrorCode::Network, "socket");
      // Closes the socket on each way out of send(), the throws included.
      struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
      } closer{fd};
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(port_);
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw runtime::HttpError(runtime::HttpErrorCode::Network, "connect");
      std::string head = request_.method + " " + target_ + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                         "\r\nConnection: close\r\n";
      for (const auto& h : request_.headers) head += h.name + ": " + h.value + "\r\n";
      // The length is sent even without a body, as 0, so the peer knows that nothing follows the
      // headers.
      const std::size_t bodySize = request_.body ? request_.body->size() : 0;
      head += "Content-Length: " + std::to_string(bodySize) + "\r\n\r\n";
      std::string all = head + (request_.body ? std::string(request_.body->begin(), request_.body->end()) : "");
      // send() may take only part of the data, so the loop goes on from where it stopped.
      // MSG_NOSIGNAL turns a closed connection into an error here instead of a signal that would
      // end the test process.
      for (std::size_t sent = 0; sent < all.size();) {
        const auto n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw runtime::HttpError(runtime::HttpErrorCode::Network, "send");
        sent += static_cast<std::size_t>(n);
      }
      std::string in;
      char buf[16384];
      for (;;) {
        if (stop.stop_requested()) throw runtime::HttpError(runtime::HttpErrorCode::Cancelled, "cancelled");
        // Waits at most 50 ms at a time, so a stop is noticed soon even while the peer is silent.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) == 0) continue;
        const auto n = ::recv(fd, buf, sizeof buf, 0);
        if (n < 0) throw runtime::HttpError(runtime::HttpErrorCode::Network, "recv");
        // Zero bytes means that the peer has closed, which marks the end of the answer.
        if (n == 0) break;
        in.append(buf, static_cast<std::size_t>(n));
        // The buffer holds headers and chunk sizes besides the body, so 65536 bytes are allowed on
        // top of the limit.
        if (request_.maxBodyBytes && in.size() > *request_.maxBodyBytes + 65536)
          throw runtime::HttpError(runtime::HttpErrorCode::TooLarge, "too large");
      }
      const auto end = in.find("\r\n\r\n");
      if (end == std::string::npos || in.compare(0, 9, "HTTP/1.1 ") != 0)
        throw runtime::HttpError(runtime::HttpErrorCode::Network, "bad answer");
      runtime::HttpResponse response;
      // "HTTP/1.1 " is nine characters long, so the three digits of the status start at position
      // 9.
      response.status = std::stoi(in.substr(9, 3));
      response.url = request_.url;
      // Starts after the status line. The last header's line break is the first half of the blank
      // line at end, so the step past it lands beyond end and stops the loop.
      std::size_t line = in.find("\r\n") + 2;
      bool chunked = false;
      while (line < end) {
        const auto eol = in.find("\r\n", line);
        const std::string h = in.substr(line, eol - line);
        const auto colon = h.find(':');
        if (colon != std::string::npos) {
          std::string value = h.substr(colon + 1);
          while (!value.empty() && value.front() == ' ') value.erase(0, 1);
          response.headers.push_back({h.substr(0, colon), value});
          if (h.substr(0, colon) == "Transfer-Encoding" || h.substr(0, colon) == "transfer-encoding")
            chunked = value == "chunked";
        }
        line = eol + 2;
      }
      std::string body = in.substr(end + 4);
      if (chunked) {
        std::string plain;
        std::size_t at = 0;
        // Each chunk is a size in hex, a line break, the data and another line break. For
        // "5\r\nhello\r\n0", eol is 1, the data starts at 3 and the next size is at 1 + 2 + 5 + 2
        // = 10, where 0 ends the loop.
        while (at < body.size()) {
          const auto eol = body.find("\r\n", at);
          const std::size_t size = std::stoul(body.substr(at, eol - at), nullptr, 16);
          if (size == 0) break;
          plain += body.substr(eol + 2, size);
          at = eol + 2 + size + 2;
        }
        body = plain;
      }
      // Statuses that cannot have a body, such as 204, leave the pointer empty, so callers must
      // check it before reading.
      if (!runtime::isNullBodyStatus(response.status))
        response.body = std::make_unique<Body>(runtime::Bytes(body.begin(), body.end()));
      return response;
    }
    void cancel() override {}

   private:
    runtime::HttpRequest request_;
    std::uint16_t port_;
    std::string target_;
  };
};

}  // namespace kirav::literature::testing
