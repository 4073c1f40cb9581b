#pragma once
// The keyed result of one Sanskrit analysis for a view (`useVidyutResult`). The owner calls
// update() with the analysis' key, its load function and whether its view is active, on the
// core thread, whenever any of them may have changed:
//   - no key: idle, nothing runs;
//   - a new key, a new load (a new loadRevision) or retry(): loading, but only while the view is
//     active; the load runs on the calculation pool under a stop token of its own;
//   - it settles as ready with its data, or as error; a run still going after 15,000 ms is
//     stopped and settles as an error named "TimeoutError";
//   - a run whose key (or load) has changed, or whose view went inactive, is stopped and its late
//     result dropped.
// Failures (timeouts included, cancellations not) are reported with operation
// "vidyut_analysis" and the stage. The data is an empty list until ready.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "kirav/app/core-threads.hpp"
#include "kirav/runtime/json-text.hpp"

namespace kirav::app {

inline constexpr double kVidyutTimeoutMs = 15000;
inline constexpr std::string_view kVidyutOperation = "vidyut_analysis";
inline constexpr std::string_view kVidyutTimeoutMessage =
    "The Sanskrit analysis took longer than 15 seconds and was stopped. Try again with a shorter text.";

enum class VidyutStage : unsigned char { Chandas, Padas, Sandhi, Grammar, Transliteration };
std::string_view vidyutStageName(VidyutStage stage);  // "chandas", ..., "transliteration"

enum class AsyncStatus : unsigned char { Idle, Loading, Ready, Error };
std::string_view asyncStatusName(AsyncStatus status);  // "idle", "loading", "ready", "error"

struct VidyutFailure {
  std::string operation;  // "vidyut_analysis"
  std::string stage;
  std::string name;  // "TimeoutError", "Error", ...
  std::string message;
};
// By default failures go to runtime::recordFault (code "vidyut_analysis", where the stage).
using VidyutReporter = std::function<void(const VidyutFailure&)>;

class VidyutResult {
 public:
  // Runs on a calculation thread; returns the data (a list) or throws.
  using Load = std::function<runtime::Json(std::stop_token)>;
  struct Error {
    std::string name, message;
  };

  VidyutResult(CoreThreads threads, VidyutStage stage, VidyutReporter report = {}, std::function<void()> onChange = {});
  ~VidyutResult();
  VidyutResult(const VidyutResult&) = delete;
  VidyutResult& operator=(const VidyutResult&) = delete;

  void update(std::optional<std::string> key, Load load, std::uint64_t loadRevision, bool active);
  void retry();

  AsyncStatus status() const { return status_; }
  const runtime::Json& data() const { return data_; }
  const std::optional<Error>& error() const { return error_; }
  // {status, data, error: {name, message} | null}.
  runtime::Json snapshot() const;

 private:
  struct Run;
  void start();
  void stopRun();
  void settle(std::uint64_t generation, AsyncStatus status, runtime::Json data, std::optional<Error> error);
  void changed();

  CoreThreads threads_;
  VidyutStage stage_;
  VidyutReporter report_;
  std::function<void()> onChange_;
  std::optional<std::string> key_;
  Load load_;
  std::uint64_t loadRevision_ = 0;
  bool active_ = false;
  bool pendingRun_ = false;  // the current key and load have not yet finished a run
  std::uint64_t generation_ = 0;
  std::optional<std::stop_source> stop_;
  std::optional<std::uint64_t> timer_;
  AsyncStatus status_ = AsyncStatus::Idle;
  runtime::Json data_ = runtime::Json::array();
  std::optional<Error> error_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// One render of a view's analysis (`useVidyutResult` (key, load, stage)): updates the holder
// and answers its snapshot.
runtime::Json useVidyutResult(VidyutResult& result, std::optional<std::string> key, VidyutResult::Load load,
                              std::uint64_t loadRevision, bool active);

}  // namespace kirav::app
