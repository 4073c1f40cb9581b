/*
 * Fetches an anonymous reader token and tracks the attempt as a status the page can show. Starting
 * an attempt publishes "loading", sets a timer on the core thread and hands the request to the
 * calculation pool. The answer is posted back to the core thread, where it competes with the
 * timer: whichever settles the current attempt first decides the status, and the other is dropped.
 */
#include "kirav/app/session.hpp"

#include "kirav/app/messages.hpp"

#include <chrono>

#include "kirav/runtime/api-response.hpp"
#include "kirav/runtime/js-string.hpp"
#include "kirav/runtime/service-policy.hpp"

namespace kirav::app {

namespace {
constexpr std::uint64_t kMaxTokenAnswerBytes = 64 * 1024;
}

// Failures are sorted by stage: "configuration" before anything is sent, "request" for transport
// errors, "response" for a bad status or unreadable body, "validation" for a body without a usable
// token.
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
  // An answer that is not an object becomes end() too, so it fails the same test as a missing
  // field. The string test must precede get(), which throws on other types. A token of 16384 bytes
  // still passes, one of 16385 does not.
  const auto token = answer.is_object() ? answer.find("accessToken") : answer.end();
  if (token == answer.end() || !token->is_string() || runtime::isBlank(token->get<std::string>()) ||
      token->get<std::string>().size() > 16 * 1024)
    throw ReaderTokenError("validation", "Reader access unavailable");
  return token->get<std::string>();
}

// self_ owns a cell holding the plain pointer. Callbacks keep a weak reference to that cell, so
// once the store is gone lock() fails and they do nothing. Locking keeps the cell alive, not the
// store, so the store must be destroyed on the core thread.
ReaderBootstrapStore::ReaderBootstrapStore(Options options, CoreThreads threads)
    : options_(std::move(options)),
      threads_(std::move(threads)),
      self_(std::make_shared<ReaderBootstrapStore*>(this)) {}

ReaderBootstrapStore::~ReaderBootstrapStore() {
  stop_.request_stop();
  if (timer_) threads_.core->cancelTimer(timer_);
}

void ReaderBootstrapStore::start() {
  stop_.request_stop();  // the attempt under way ends at its next step; its answer is dropped
  if (timer_) threads_.core->cancelTimer(timer_);
  // The number tells attempts apart. If a retry raises it from 1 to 2, an answer already posted
  // for 1 no longer matches in finish(). Callbacks waiting on attempt 1 stay queued and run when 2
  // settles.
  const std::uint64_t attempt = ++attempt_;
  status_ = "loading";
  error_.clear();
  if (threads_.publish) threads_.publish(snapshot(), ++revision_);
  auto self = std::weak_ptr(self_);
  timer_ = threads_.core->postDelayed(static_cast<double>(options_.timeoutMs), [self, attempt] {
    auto alive = self.lock();
    if (!alive) return;
    ReaderBootstrapStore& store = **alive;
    // This timer has fired, so its handle is cleared before finish() could cancel it.
    store.timer_ = 0;
    store.stop_.request_stop();
    store.finish(attempt, std::nullopt,
                 FailureReport{"reader_bootstrap", "timeout", "TimeoutError", "The reading service timed out."});
  });
  // The job captures copies of what it needs, so the worker thread does not touch the store; its
  // outcome reaches the store through the post to the core thread.
  stop_ = threads_.calc->submit([http = options_.http, base = options_.apiBaseUrl, development = options_.development,
                                 core = threads_.core, self, attempt](std::stop_token stop) {
    std::optional<std::string> token;
    std::optional<FailureReport> failure;
    try {
      token = loadReaderToken(http.get(), base, development, stop);
    } catch (const ReaderTokenError& e) {
      failure = FailureReport{"reader_bootstrap", e.stage(), "Error", e.what()};
    } catch (const std::exception& e) {
      failure = FailureReport{"reader_bootstrap", "request", "Error", e.what()};
    }
    if (stop.stop_requested()) return;  // timed out or retried: that path has answered
    core->post([self, attempt, token = std::move(token), failure = std::move(failure)]() mutable {
      if (auto alive = self.lock()) (*alive)->finish(attempt, std::move(token), std::move(failure));
    });
  });
}

void ReaderBootstrapStore::finish(std::uint64_t attempt, std::optional<std::string> token,
                                  std::optional<FailureReport> failure) {
  if (attempt != attempt_ || status_ != "loading") return;  // superseded, or already timed out
  if (timer_) threads_.core->cancelTimer(timer_);
  timer_ = 0;
  if (token) {
    status_ = "ready";
    token_ = std::move(*token);
  } else {
    status_ = "unavailable";
    // The page distinguishes a timeout from everything else; the exact stage and message go to the
    // report below.
    error_ = failure && failure->stage == "timeout" ? "error.reader-timeout" : "error.reader-unreachable";
  }
  if (threads_.publish) threads_.publish(snapshot(), ++revision_);
  if (failure && options_.report) options_.report(*failure);
  // The list is emptied before the callbacks run, since one of them may call start() and
  // whenSettled() again and so add to waiting_ during the loop.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& done : waiting) done();
}

// Runs the callback at once if no attempt was ever started or the last one has settled. Settled
// includes failure, so the callback has to look at token() for the result.
void ReaderBootstrapStore::whenSettled(std::function<void()> done) {
  if (!done) return;
  if (status_ != "loading" || attempt_ == 0) return done();
  waiting_.push_back(std::move(done));
}

runtime::Json ReaderBootstrapStore::snapshot() const {
  runtime::Json s = runtime::Json::object();
  s["status"] = status_;
  // The page shows the text of `errorId` in its own language.
  addScreenMessage(s, "error", error_, Language::English);
  return s;
}

std::optional<std::string> ReaderBootstrapStore::token() const {
  // token_ keeps its old value through a retry, so the status decides whether it may be handed
  // out.
  if (status_ != "ready") return std::nullopt;
  return token_;
}

runtime::Json destinationRecoveryView(const PublicDestination& d, Language language) {
  runtime::Json v = runtime::Json::object();
  v["title"] = msg("recovery.title", language);
  v["name"] = d.name;
  v["canonical"] = d.canonical;
  v["retry"] = msg("recovery.retry", language);
  v["copy"] = msg("recovery.copy", language);
  v["copied"] = msg("recovery.copied", language);
  v["copyFailed"] = msg("recovery.copy-failed", language);
  return v;
}

}  // namespace kirav::app
