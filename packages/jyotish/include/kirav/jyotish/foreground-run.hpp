#pragma once
// The foreground runner of the workspace: one calculation at a time for what the screen shows
// (the foundation, the overview). A run is (key, load id, revision); a new key or load
// supersedes the run and stops it, `retry` starts a new revision, and a run that takes longer
// than 15,000 ms ends in "error" with a TimeoutError and is stopped. Lives on the core thread
// (the executor); loads run on the calculation pool and post their results back, where late
// results of superseded runs are dropped.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "kirav/jyotish/study-slot.hpp"
#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/executor.hpp"

namespace kirav::jyotish {

inline constexpr double kForegroundRunLimitMs = 15000;
inline constexpr std::string_view kTimeoutErrorName = "TimeoutError";
inline constexpr std::string_view kTimeoutErrorMessage = "The operation timed out.";

enum class RunPhase { Idle, Loading, Ready, Error };
std::string_view runPhaseName(RunPhase phase);  // "idle", "loading", "ready", "error"

struct RunError {
  std::string name;  // "TimeoutError", "Error"
  std::string message;
  bool operator==(const RunError&) const = default;
};

template <class T>
struct RunState {
  RunPhase phase = RunPhase::Idle;
  std::optional<std::string> key;
  std::string loadId;
  std::uint64_t revision = 0;
  std::shared_ptr<const T> data;  // in "ready"
  std::optional<RunError> error;  // in "error"
};

template <class T>
class ForegroundRunner {
 public:
  using Load = std::function<T(const StudySignal&)>;
  using Listener = std::function<void(const RunState<T>&)>;

  ForegroundRunner(runtime::Executor& executor, runtime::CalculationPool& pool, Listener listener = {},
                   double limitMs = kForegroundRunLimitMs)
      : impl_(std::make_shared<Impl>(executor, pool, std::move(listener), limitMs)) {}
  // The consumer is gone: the run is stopped and its result dropped.
  ~ForegroundRunner() { impl_->abort(); }
  ForegroundRunner(const ForegroundRunner&) = delete;
  ForegroundRunner& operator=(const ForegroundRunner&) = delete;

  // Runs `load` for `key` unless this key and load id are already the current run; no key
  // means idle (the current run is stopped).
  void run(std::optional<std::string> key, std::string loadId, Load load) {
    Impl& s = *impl_;
    if (!key) {
      s.abort();
      s.state = RunState<T>{};
      s.notify();
      return;
    }
    if (s.state.key == key && s.state.loadId == loadId && s.state.phase != RunPhase::Idle) return;
    s.load = std::move(load);
    s.start(std::move(*key), std::move(loadId), s.state.revision);
  }
  // A new revision of the current key and load.
  void retry() {
    Impl& s = *impl_;
    if (!s.state.key || !s.load) return;
    s.start(*s.state.key, s.state.loadId, s.state.revision + 1);
  }
  const RunState<T>& state() const { return impl_->state; }

 private:
  struct Impl : std::enable_shared_from_this<Impl> {
    Impl(runtime::Executor& e, runtime::CalculationPool& p, Listener l, double limit)
        : executor(e), pool(p), listener(std::move(l)), limitMs(limit) {}
    runtime::Executor& executor;
    runtime::CalculationPool& pool;
    Listener listener;
    double limitMs;
    Load load;
    RunState<T> state;
    std::uint64_t generation = 0;
    std::stop_source stop;
    std::optional<std::uint64_t> timer;

    void notify() {
      if (listener) listener(state);
    }
    void abort() {
      ++generation;
      stop.request_stop();
      if (timer) executor.cancelTimer(*timer), timer.reset();
    }
    void start(std::string key, std::string loadId, std::uint64_t revision) {
      abort();
      state = RunState<T>{RunPhase::Loading, std::move(key), std::move(loadId), revision, nullptr, std::nullopt};
      const std::uint64_t run = generation;
      std::weak_ptr<Impl> weak = this->shared_from_this();
      runtime::Executor* exec = &executor;
      Load work = load;
      stop = pool.submit([weak, run, exec, work](std::stop_token token) {
        StudySignal signal;
        signal.stop = token;
        try {
          auto value = std::make_shared<const T>(work(signal));
          if (token.stop_requested()) return;
          exec->post([weak, run, value] {
            if (auto s = weak.lock()) s->finish(run, value, std::nullopt);
          });
        } catch (const runtime::AbortError&) {
          // Superseded or timed out: nobody waits for it.
        } catch (const std::exception& e) {
          RunError error{"Error", e.what()};
          exec->post([weak, run, error] {
            if (auto s = weak.lock()) s->finish(run, nullptr, error);
          });
        } catch (...) {
          RunError error{"Error", "Something went wrong"};
          exec->post([weak, run, error] {
            if (auto s = weak.lock()) s->finish(run, nullptr, error);
          });
        }
      });
      timer = executor.postDelayed(limitMs, [weak, run] {
        if (auto s = weak.lock()) s->timeOut(run);
      });
      notify();
    }
    void finish(std::uint64_t run, std::shared_ptr<const T> value, std::optional<RunError> error) {
      if (run != generation || state.phase != RunPhase::Loading) return;
      if (timer) executor.cancelTimer(*timer), timer.reset();
      state.phase = value ? RunPhase::Ready : RunPhase::Error;
      state.data = std::move(value);
      state.error = std::move(error);
      notify();
    }
    void timeOut(std::uint64_t run) {
      if (run != generation || state.phase != RunPhase::Loading) return;
      timer.reset();
      ++generation;
      stop.request_stop();
      state.phase = RunPhase::Error;
      state.error = RunError{std::string(kTimeoutErrorName), std::string(kTimeoutErrorMessage)};
      notify();
    }
  };
  std::shared_ptr<Impl> impl_;
};

}  // namespace kirav::jyotish
