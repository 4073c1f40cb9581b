#pragma once
// Start-up services of the application frame: the anonymous reading token and the recovery
// view of a destination that could not be opened.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "kirav/app/core-threads.hpp"
#include "kirav/app/messages.hpp"
#include "kirav/runtime/http.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {

inline constexpr std::string_view kReaderTimeout =
    "The reading service took too long to respond. Check your connection and try again.";
inline constexpr std::string_view kReaderUnreachable =
    "Cannot connect to the reading service. Check your connection and try again.";
inline constexpr std::int64_t kReaderTimeoutMs = 15'000;

// A failure as the diagnostics see it.
struct FailureReport {
  std::string operation;  // "reader_bootstrap"
  std::string stage;      // configuration, response, validation, timeout, request
  std::string name;       // "TimeoutError", "Error"
  std::string message;
};

// POST {apiBase}/auth/user with {"userType":"anonUser"}: the answer's non-blank accessToken.
// Throws ReaderTokenError with the stage of the failure.
class ReaderTokenError : public std::runtime_error {
 public:
  ReaderTokenError(std::string stage, const std::string& message)
      : std::runtime_error(message), stage_(std::move(stage)) {}
  const std::string& stage() const { return stage_; }

 private:
  std::string stage_;
};
std::string loadReaderToken(runtime::HttpClient* client, std::string_view apiBaseUrl, bool development,
                            std::stop_token stop = {});

// The reading access of this run: loading, ready or unavailable (with the text to show). It
// lives on the core thread: the request waits on the calculation pool, the time limit is a
// timer of the core executor, and a retry stops the attempt under way, whose answer is then
// dropped. Every change of status is published.
class ReaderBootstrapStore {
 public:
  struct Options {
    std::shared_ptr<runtime::HttpClient> http;
    std::string apiBaseUrl;
    bool development = false;
    std::int64_t timeoutMs = kReaderTimeoutMs;
    std::function<void(const FailureReport&)> report;
  };
  // `threads.core` and `threads.calc` must outlive the store; destroy it on the core thread,
  // or once that thread has stopped.
  ReaderBootstrapStore(Options options, CoreThreads threads);
  ~ReaderBootstrapStore();
  ReaderBootstrapStore(const ReaderBootstrapStore&) = delete;
  ReaderBootstrapStore& operator=(const ReaderBootstrapStore&) = delete;

  void start();  // also a retry
  bool started() const { return attempt_ > 0; }
  // {status: "loading"|"ready"|"unavailable", error: text|null}; the token never leaves the core.
  runtime::Json snapshot() const;
  std::optional<std::string> token() const;
  // Calls `done` once the attempt under way has settled (at once when none is under way).
  void whenSettled(std::function<void()> done);

 private:
  void finish(std::uint64_t attempt, std::optional<std::string> token, std::optional<FailureReport> failure);

  Options options_;
  CoreThreads threads_;
  std::uint64_t attempt_ = 0;
  std::uint64_t revision_ = 0;
  std::string status_ = "loading";
  std::string error_;
  std::string token_;
  std::stop_source stop_{std::nostopstate};
  std::uint64_t timer_ = 0;
  std::shared_ptr<ReaderBootstrapStore*> self_;
  std::vector<std::function<void()>> waiting_;
};

// A destination of the public pages: {name, href, canonical, external}.
struct PublicDestination {
  std::string name, href, canonical;
  bool external = false;
};
// The texts of the recovery view shown when opening a destination failed.
runtime::Json destinationRecoveryView(const PublicDestination& destination, Language language = Language::English);

}  // namespace kirav::app
