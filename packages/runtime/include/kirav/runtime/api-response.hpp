#pragma once
// Reading hosted-service answers defensively, and building the answers of our own service
// handlers (the loopback peers share these).

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <string_view>

#include "kirav/runtime/http.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::runtime {

// "Invalid API request." with the HTTP status that describes the fault (400, 413).
class ApiRequestError : public std::runtime_error {
 public:
  explicit ApiRequestError(int status) : std::runtime_error("Invalid API request."), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// Reads a JSON body of at most `maxBytes`: 413 when the declared or actual length is over the
// limit, 400 when there is no body or it is not UTF-8 JSON (parseJson's rules, nested at most
// 64 deep); AbortError when `stop` fires. The body is consumed.
Json readBoundedJson(HttpResponse& response, std::uint64_t maxBytes, std::stop_token stop = {});

struct HttpFailure {
  bool deploymentProtected = false;
  std::optional<std::string> message;  // the answer's "error" text
  std::optional<std::string> detail;   // the answer's "detail" text
};

struct ReadHttpFailureOptions {
  std::stop_token stop;
  std::chrono::milliseconds timeout{2000};
  std::uint64_t maxBytes = 65536;
};

// What a failed answer says, read within the time and size bounds; never throws. The body is
// always cancelled afterwards. A response whose body was already taken yields the default.
HttpFailure readHttpFailure(HttpResponse& response, const ReadHttpFailureOptions& options = {});

// What to tell the user when a preview deployment's access protection answered.
std::string_view deploymentAccessMessage();
std::string_view deploymentAccessCode();

struct ApiResponse {
  int status = 200;
  HttpHeaders headers;
  std::string body;
};

// Adds "Access-Control-Allow-Origin: *" and "X-Content-Type-Options: nosniff".
ApiResponse apiResponse(std::string body, int status = 200, HttpHeaders headers = {});
// JSON (JavaScript number text) with "Cache-Control" set to `cache`.
ApiResponse apiJson(const nlohmann::ordered_json& body, int status = 200, std::string_view cache = "no-store");
// The 204 answer to a CORS preflight for `method`.
ApiResponse apiOptions(std::string_view method);

}  // namespace kirav::runtime
