#pragma once
// Start-up services of the application frame: the anonymous reading token and the recovery
// view of a destination that could not be opened.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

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

// The reading access of this run: loading, ready or unavailable (with the text to show). A
// retry stops the attempt under way; answers of a stopped attempt are dropped.
class ReaderBootstrapStore {
 public:
  struct Options {
    std::shared_ptr<runtime::HttpClient> http;
    std::string apiBaseUrl;
    bool development = false;
    std::int64_t timeoutMs = kReaderTimeoutMs;
    std::function<void(const FailureReport&)> report;
  };
  explicit ReaderBootstrapStore(Options options);
  ~ReaderBootstrapStore();
  ReaderBootstrapStore(const ReaderBootstrapStore&) = delete;
  ReaderBootstrapStore& operator=(const ReaderBootstrapStore&) = delete;

  void start();  // also a retry
  // {status: "loading"|"ready"|"unavailable", error: text|null}; the token never leaves the core.
  runtime::Json snapshot() const;
  std::optional<std::string> token() const;
  // Waits until the attempt under way has ended (tests).
  void waitIdle();

 private:
  void finish(std::uint64_t attempt, std::optional<std::string> token, std::optional<FailureReport> failure);

  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  std::uint64_t attempt_ = 0;
  std::string status_ = "loading";
  std::string error_;
  std::string token_;
  std::stop_source stop_;
  std::jthread worker_;
};

// A destination of the public pages: {name, href, canonical, external}.
struct PublicDestination {
  std::string name, href, canonical;
  bool external = false;
};
// The texts of the recovery view shown when opening a destination failed.
runtime::Json destinationRecoveryView(const PublicDestination& destination);

}  // namespace kirav::app
