#include "kirav/app/session.hpp"

#include <chrono>

#include "kirav/runtime/api-response.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/service-policy.hpp"

namespace kirav::app {

namespace {
constexpr std::uint64_t kMaxTokenAnswerBytes = 64 * 1024;
}

std::string loadReaderToken(runtime::HttpClient* client, std::string_view apiBaseUrl, bool development,
                            std::stop_token stop) {
  std::string url;
  try {
    if (!client) throw runtime::ApiUrlError("no client");
    url = runtime::resolveApiUrl("/auth/user", {std::string(apiBaseUrl), development});
  } catch (const std::exception& e) {
    throw ReaderTokenError("configuration", e.what());
  }
  runtime::HttpRequest request;
  request.method = "POST";
  request.url = url;
  request.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  const std::string body = R"({"userType":"anonUser"})";
  request.body = runtime::Bytes(body.begin(), body.end());
  request.maxBodyBytes = kMaxTokenAnswerBytes;
  runtime::Json answer;
  try {
    auto transfer = client->open(std::move(request));
    auto response = transfer->send(stop);
    if (response.status < 200 || response.status > 299)
      throw ReaderTokenError("response", "HTTP " + std::to_string(response.status));
    try {
      answer = runtime::readBoundedJson(response, kMaxTokenAnswerBytes, stop);
    } catch (const runtime::ApiRequestError& e) {
      throw ReaderTokenError("response", e.what());
    }
  } catch (const runtime::HttpError& e) {
    throw ReaderTokenError("request", e.what());
  }
  const auto token = answer.is_object() ? answer.find("accessToken") : answer.end();
  if (token == answer.end() || !token->is_string() || runtime::isBlank(token->get<std::string>()) ||
      token->get<std::string>().size() > 16 * 1024)
    throw ReaderTokenError("validation", "Reader access unavailable");
  return token->get<std::string>();
}

ReaderBootstrapStore::ReaderBootstrapStore(Options options) : options_(std::move(options)) {}

ReaderBootstrapStore::~ReaderBootstrapStore() {
  {
    std::lock_guard lock(mutex_);
    stop_.request_stop();
  }
  if (worker_.joinable()) worker_.join();
}

void ReaderBootstrapStore::start() {
  std::jthread previous;
  std::uint64_t attempt;
  std::stop_source stop;
  {
    std::lock_guard lock(mutex_);
    stop_.request_stop();
    stop_ = std::stop_source();
    stop = stop_;
    attempt = ++attempt_;
    status_ = "loading";
    error_.clear();
    previous = std::move(worker_);
  }
  if (previous.joinable()) previous.join();  // a stopped attempt ends at its next step
  std::jthread worker([this, attempt, stop] {
    // The attempt runs on its own thread; this one keeps the time limit.
    std::mutex m;
    std::condition_variable_any done;
    bool finished = false;
    std::optional<std::string> token;
    std::optional<FailureReport> failure;
    std::jthread request([&] {
      std::optional<std::string> t;
      std::optional<FailureReport> f;
      try {
        t = loadReaderToken(options_.http.get(), options_.apiBaseUrl, options_.development, stop.get_token());
      } catch (const ReaderTokenError& e) {
        f = FailureReport{"reader_bootstrap", e.stage(), "Error", e.what()};
      } catch (const std::exception& e) {
        f = FailureReport{"reader_bootstrap", "request", "Error", e.what()};
      }
      std::lock_guard lock(m);
      token = std::move(t);
      failure = std::move(f);
      finished = true;
      done.notify_all();
    });
    std::unique_lock lock(m);
    std::stop_source timeoutStop = stop;
    const bool inTime = done.wait_for(lock, std::chrono::milliseconds(options_.timeoutMs), [&] { return finished; });
    if (!inTime) {
      lock.unlock();
      timeoutStop.request_stop();
      finish(attempt, std::nullopt,
             FailureReport{"reader_bootstrap", "timeout", "TimeoutError", "The reading service timed out."});
      return;  // the request thread ends once it sees the stop
    }
    auto t = std::move(token);
    auto f = std::move(failure);
    lock.unlock();
    finish(attempt, std::move(t), std::move(f));
  });
  std::lock_guard lock(mutex_);
  worker_ = std::move(worker);
}

void ReaderBootstrapStore::finish(std::uint64_t attempt, std::optional<std::string> token,
                                  std::optional<FailureReport> failure) {
  {
    std::lock_guard lock(mutex_);
    if (attempt != attempt_) return;  // superseded by a retry
    if (token) {
      status_ = "ready";
      token_ = std::move(*token);
    } else {
      status_ = "unavailable";
      error_ = std::string(failure && failure->stage == "timeout" ? kReaderTimeout : kReaderUnreachable);
    }
    changed_.notify_all();
  }
  if (failure && options_.report) options_.report(*failure);
}

runtime::Json ReaderBootstrapStore::snapshot() const {
  std::lock_guard lock(mutex_);
  runtime::Json s = runtime::Json::object();
  s["status"] = status_;
  s["error"] = error_.empty() ? runtime::Json(nullptr) : runtime::Json(error_);
  return s;
}

std::optional<std::string> ReaderBootstrapStore::token() const {
  std::lock_guard lock(mutex_);
  if (status_ != "ready") return std::nullopt;
  return token_;
}

void ReaderBootstrapStore::waitIdle() {
  std::jthread worker;
  {
    std::lock_guard lock(mutex_);
    worker = std::move(worker_);
  }
  if (worker.joinable()) worker.join();
}

runtime::Json destinationRecoveryView(const PublicDestination& d) {
  runtime::Json v = runtime::Json::object();
  v["title"] = "Something went wrong";
  v["name"] = d.name;
  v["canonical"] = d.canonical;
  v["retry"] = "Try again";
  v["copy"] = "Copy link";
  v["copied"] = "Copied to clipboard";
  v["copyFailed"] = "Could not copy to clipboard";
  return v;
}

}  // namespace kirav::app
