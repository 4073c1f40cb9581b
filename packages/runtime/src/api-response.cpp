/*
 * Reads JSON and failure details out of HTTP response bodies under byte and time limits, and
 * builds the API's own replies. Both readers move the body out of the response into an
 * HttpBodyStream, so a body can be read only once. They report trouble differently:
 * readBoundedJson throws, while readHttpFailure swallows whatever goes wrong and returns the
 * fields it managed to fill. On the reply side, apiJson and apiOptions only choose headers and
 * pass through apiResponse, which adds the shared ones.
 */
#include "kirav/runtime/api-response.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "kirav/runtime/json-text.hpp"

namespace kirav::runtime {
namespace {

constexpr std::size_t kMaxFailureTextUnits = 500;

// A stop source that fires when the caller's token does or when the time is up.
class Deadline {
 public:
  Deadline(std::stop_token outer, std::chrono::milliseconds timeout)
      : forward_(outer, [this] { source_.request_stop(); }), timer_([this, timeout] {
          std::unique_lock lock(mutex_);
          // wait_for gives false only if done_ is still unset when the time is up. The predicate
          // also covers a destructor that set done_ before this thread began to wait.
          if (!cv_.wait_for(lock, timeout, [this] { return done_; })) source_.request_stop();
        }) {}
  // Setting done_ under the mutex means the timer cannot miss the wake-up, so the join returns
  // promptly instead of lasting the whole timeout.
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    timer_.join();
  }
  std::stop_token token() const { return source_.get_token(); }

 private:
  // Member order matters. forward_ may call source_ during construction, when the outer token is
  // already stopped, and timer_ comes last because its thread uses the mutex, the condition
  // variable and done_ at once.
  std::stop_source source_;
  std::stop_callback<std::function<void()>> forward_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread timer_;
};

// Counts the bytes that start a character and skips continuation bytes (10xxxxxx). A four-byte
// sequence needs a surrogate pair, so F0 9F 98 80 counts as 2 and C3 A9 as 1. Expects valid UTF-8.
std::size_t utf16Length(std::string_view s) {
  std::size_t units = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

// Empty text counts as blank. Only ASCII white space is known here.
bool isBlankText(std::string_view s) {
  for (char c : s) {
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
  }
  return true;
}

std::string_view asText(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// Text over the limit is dropped whole, not cut: 500 units pass, 501 give nothing.
std::optional<std::string> shortText(const Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  const auto& text = it->get_ref<const std::string&>();
  if (isBlankText(text) || utf16Length(text) > kMaxFailureTextUnits) return std::nullopt;
  return text;
}

}  // namespace

Json readBoundedJson(HttpResponse& response, std::uint64_t maxBytes, std::stop_token stop) {
  // Refuses early, before a byte is read. The limit on the stream is still needed, because the
  // header may be absent or wrong.
  if (auto declared = response.contentLength(); declared && *declared > maxBytes) {
    if (response.body) response.body->cancel();
    throw ApiRequestError(413);
  }
  if (!response.body) throw ApiRequestError(400);
  HttpBodyStream stream(std::move(response.body));
  // The prepared exception makes an overflow found while reading end in the same 413 as a declared
  // one.
  Bytes bytes = readStreamBytes(stream, maxBytes, stop, std::make_exception_ptr(ApiRequestError(413)));
  JsonResult parsed = parseJson(asText(bytes), {.maxBytes = bytes.size()});
  if (!parsed) throw ApiRequestError(400);
  return std::move(parsed).value();
}

HttpFailure readHttpFailure(HttpResponse& response, const ReadHttpFailureOptions& options) {
  HttpFailure failure;
  if (!response.body) return failure;
  HttpBodyStream stream(std::move(response.body));
  try {
    Json object;
    {
      // The inner block ends the deadline as soon as the body is read and parsed. A timeout, a
      // caller's stop or an overflow throws from the read and ends in the catch below, leaving the
      // failure without details.
      Deadline deadline(options.stop, options.timeout);
      Bytes bytes = readStreamBytes(stream, options.maxBytes, deadline.token());
      JsonResult parsed = parseJson(asText(bytes), {.maxBytes = bytes.size()});
      if (parsed) object = std::move(parsed).value();
    }
    if (!object.is_object()) {
      stream.cancel();
      return failure;
    }
    auto message = object.find("message");
    auto protection = object.find("protection");
    // The type tests come before the reads, so a field of the wrong type gives false instead of an
    // exception. The same body under status 403 is not flagged.
    failure.deploymentProtected =
        response.status == 401 && message != object.end() && message->is_string() &&
        message->get_ref<const std::string&>() == "Protected by Vercel Authentication" && protection != object.end() &&
        protection->is_object() && protection->contains("vercel_auth_enabled") &&
        (*protection)["vercel_auth_enabled"].is_boolean() && (*protection)["vercel_auth_enabled"].get<bool>();
    failure.message = shortText(object, "error");
    failure.detail = shortText(object, "detail");
  } catch (...) {
    // A failure answer that cannot be read says nothing more than its status.
  }
  stream.cancel();
  return failure;
}

std::string_view deploymentAccessMessage() {
  return "Deployment access is required. Authenticate with Vercel on this page, then retry.";
}

std::string_view deploymentAccessCode() { return "DEPLOYMENT_AUTH_REQUIRED"; }

// The two headers are appended, not merged: a caller that passes one of them as well sends it
// twice.
ApiResponse apiResponse(std::string body, int status, HttpHeaders headers) {
  headers.push_back({"Access-Control-Allow-Origin", "*"});
  headers.push_back({"X-Content-Type-Options", "nosniff"});
  return ApiResponse{status, std::move(headers), std::move(body)};
}

ApiResponse apiJson(const nlohmann::ordered_json& body, int status, std::string_view cache) {
  return apiResponse(writeJson(body), status,
                     {{"Content-Type", "application/json"}, {"Cache-Control", std::string(cache)}});
}

// "POST" becomes "POST, OPTIONS". The max age is in seconds, so a browser may reuse the answer for
// ten minutes.
ApiResponse apiOptions(std::string_view method) {
  return apiResponse({}, 204,
                     {{"Access-Control-Allow-Methods", std::string(method) + ", OPTIONS"},
                      {"Access-Control-Allow-Headers", "Authorization, Content-Type, Accept"},
                      {"Access-Control-Max-Age", "600"},
                      {"Cache-Control", "no-store"}});
}

}  // namespace kirav::runtime
