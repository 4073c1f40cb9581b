#pragma once
// HTTP as the core sees it, without knowing the transport: open a request, send it, read the
// body piece by piece, cancel either. The shell provides the implementation (libcurl); tests
// and loopback peers can provide others. Every call may block and takes a stop token.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "kirav/runtime/byte-stream.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::runtime {

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// The value of the first header named `name` (ASCII case-insensitive).
std::optional<std::string> findHeader(const HttpHeaders& headers, std::string_view name);

enum class HttpErrorCode {
  Refused,         // the URL is outside the policy or the scheme is not allowed; nothing was sent
  InvalidRequest,  // a bad method, header name or value
  Redirect,        // the server answered with a redirect, which is never followed
  TooLarge,        // the body is, or is declared to be, over the byte limit
  Timeout,         // no connection within the connect time-out, or an answer too slow to come
  Cancelled,       // the request or its body was cancelled
  Network,         // any other transport failure
  Busy,            // too many transfers under way
};

// A failed request. The message never carries header values or the URL's query.
class HttpError : public std::runtime_error {
 public:
  HttpError(HttpErrorCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  HttpErrorCode code() const { return code_; }

 private:
  HttpErrorCode code_;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::optional<Bytes> body;  // none, or the bytes to send
  int maxRedirections = 0;    // only 0 is supported: a redirect is an error
  std::chrono::milliseconds connectTimeout{15000};
  std::optional<std::uint64_t> maxBodyBytes;  // the client's limit when absent
};

struct HttpBodyPiece {
  Bytes bytes;
  bool last = false;  // no more pieces follow
};

// A response body, read in pieces in order. Destroying it cancels the transfer.
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  // Waits for the next piece; after the last one, further reads return {{}, true}.
  // Throws HttpError (Cancelled when `stop` fires or the body was cancelled).
  virtual HttpBodyPiece read(std::stop_token stop = {}) = 0;
  // Ends the transfer and closes its connection; pending and later reads fail as Cancelled.
  virtual void cancel() = 0;
};

struct HttpResponse {
  int status = 0;
  std::string statusText;
  std::string url;  // the URL the response came from (no redirect is followed)
  HttpHeaders headers;
  std::unique_ptr<HttpBody> body;  // null for HEAD and the statuses without a body

  // The declared Content-Length, when it is a plain decimal number.
  std::optional<std::uint64_t> contentLength() const;
};

// One request. Destroying it cancels the transfer unless its response's body has been taken.
class HttpTransfer {
 public:
  virtual ~HttpTransfer() = default;
  // Waits for the status and headers. Throws HttpError.
  virtual HttpResponse send(std::stop_token stop = {}) = 0;
  virtual void cancel() = 0;
};

// A body as a ByteStream, for readStreamBytes: chunks until the last piece, then the end. A
// read stopped by the token returns an empty chunk, so the reader reports the stop itself.
class HttpBodyStream final : public ByteStream {
 public:
  explicit HttpBodyStream(std::unique_ptr<HttpBody> body) : body_(std::move(body)) {}
  std::optional<Bytes> read(std::stop_token stop) override;
  void cancel() noexcept override;

 private:
  std::unique_ptr<HttpBody> body_;
  bool ended_ = false;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Checks the request (policy, scheme, method, headers) and starts nothing on failure:
  // throws HttpError Refused or InvalidRequest before any connection is made.
  virtual std::unique_ptr<HttpTransfer> open(HttpRequest request) = 0;
};

// Statuses that never carry a body.
bool isNullBodyStatus(int status);

// Token characters of an HTTP field name or method (RFC 9110 section 5.6.2).
bool isHttpToken(std::string_view text);

// A field value without CR, LF or NUL.
bool isHttpFieldValue(std::string_view text);

}  // namespace kirav::runtime
