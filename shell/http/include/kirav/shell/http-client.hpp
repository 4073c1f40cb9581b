#pragma once
// The shell's HTTP client over libcurl: every transfer runs on one thread of its own (curl
// multi) and hands its body to the caller in pieces. Requests are checked before anything is
// sent: the service policy, https only (http only in development and only to loopback), token
// methods and header names, header values without CR/LF/NUL, bounded bodies. It follows no
// redirect (a 301, 302, 303, 307 or 308 answer is an error), keeps no cookies, and logs
// nothing, so neither an Authorization header nor a query ever leaves the process another way.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "kirav/runtime/http.hpp"

namespace kirav::shell {

struct HttpClientOptions {
  // The service policy's URL test; a client without one refuses every request.
  std::function<bool(std::string_view url)> allows;
  bool development = false;
  // A PEM bundle of trusted certificate authorities instead of the system's (tests).
  std::string caFile;
  std::uint64_t maxBodyBytes = 16u * 1024 * 1024;
  std::uint64_t maxRequestBodyBytes = 16u * 1024 * 1024;
  std::size_t maxTransfers = 32;
  // Once the request is sent, the answer's first byte must come within this time, and each
  // later byte within stallTimeout of the one before (a body the caller is slow to read does
  // not count). Either ends the request with HttpErrorCode::Timeout.
  std::chrono::milliseconds firstByteTimeout{15'000};
  std::chrono::milliseconds stallTimeout{30'000};
};

std::unique_ptr<runtime::HttpClient> createHttpClient(HttpClientOptions options);

}  // namespace kirav::shell
