#pragma once
// Where the core's work runs. One serial executor (the core thread) owns every controller and
// store, so they need no locks; computations longer than about a millisecond run on the
// calculation pool under a std::stop_token and post their results back to the executor.
// Tests use ManualExecutor and ManualCalculationPool: time moves and work runs only when the
// test says so, so no test sleeps.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "kirav/runtime/clock.hpp"

namespace kirav::runtime {

// Runs tasks one at a time, in the order posted (timers in order of their due time).
class Executor {
 public:
  using Task = std::function<void()>;
  virtual ~Executor() = default;
  // From any thread; never runs `task` inside the call.
  virtual void post(Task task) = 0;
  // Runs `task` once the executor's monotonic clock reaches `delayMs` from now. The returned
  // id cancels it with cancelTimer (a timer that already ran or was cancelled is ignored).
  virtual std::uint64_t postDelayed(double delayMs, Task task) = 0;
  virtual void cancelTimer(std::uint64_t id) = 0;
  // True on the executor's own thread (inside a task).
  virtual bool isCurrent() const = 0;
  virtual const Clock& clock() const = 0;
};

// Runs computations off the core thread. `work` runs on a pool thread with a token that
// becomes stop-requested when the returned source is stopped (or the pool shuts down).
class CalculationPool {
 public:
  using Work = std::function<void(std::stop_token)>;
  virtual ~CalculationPool() = default;
  virtual std::stop_source submit(Work work) = 0;
};

// Below, a task or work that throws is recorded as an "unexpected_error" fault (diagnostics.hpp)
// and the thread goes on with the next.

// The core thread: one thread (named "kirav-core") running tasks in order, timers on `clock`.
// Destruction finishes the running task and the immediate tasks already queued, then joins;
// pending timers and tasks posted after that are destroyed without running.
class ThreadExecutor final : public Executor {
 public:
  explicit ThreadExecutor(const Clock& clock = systemClock(), std::string threadName = "kirav-core");
  ~ThreadExecutor() override;
  ThreadExecutor(const ThreadExecutor&) = delete;
  ThreadExecutor& operator=(const ThreadExecutor&) = delete;

  void post(Task task) override;
  std::uint64_t postDelayed(double delayMs, Task task) override;
  void cancelTimer(std::uint64_t id) override;
  bool isCurrent() const override;
  const Clock& clock() const override { return *clock_; }
  // Stops and joins as the destructor does; later posts are dropped. Not from the thread itself.
  void shutdown();

 private:
  void run(std::stop_token stop);

  const Clock* clock_;
  std::string threadName_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<Task> ready_;
  std::map<std::pair<double, std::uint64_t>, Task> timers_;  // (due, id) -> task
  std::map<std::uint64_t, double> timerDue_;                 // id -> due
  std::uint64_t nextTimer_ = 1;
  bool stopping_ = false;
  std::thread::id threadId_;
  std::jthread thread_;
};

// The core thread of tests: tasks and timers run only inside runPending/advance, on the
// caller's thread; time is a ManualClock moved by advance. Posting is safe from any thread.
class ManualExecutor final : public Executor {
 public:
  explicit ManualExecutor(std::int64_t wallMs = 0, double monotonicMs = 0) : clock_(wallMs, monotonicMs) {}

  void post(Task task) override;
  std::uint64_t postDelayed(double delayMs, Task task) override;
  void cancelTimer(std::uint64_t id) override;
  bool isCurrent() const override;
  const Clock& clock() const override { return clock_; }
  ManualClock& manualClock() { return clock_; }

  // Runs queued tasks, and those they post, until none is left; returns how many ran.
  std::size_t runPending();
  // Moves time forward by `ms`, running each timer at its due time (the clock reads that
  // time while it runs) and the tasks posted meanwhile; returns how many tasks ran.
  std::size_t advance(double ms);
  std::size_t pendingTasks() const;
  std::size_t pendingTimers() const;

 private:
  bool runOne();

  ManualClock clock_;
  mutable std::mutex mutex_;
  std::deque<Task> ready_;
  std::map<std::pair<double, std::uint64_t>, Task> timers_;
  std::map<std::uint64_t, double> timerDue_;
  std::uint64_t nextTimer_ = 1;
  std::thread::id runner_;
};

// Calculation threads (named "kirav-calc"), first come first served. Destruction stops every
// running and queued work: queued work still runs, with a stopped token, so that whoever waits
// on it hears AbortError; work submitted after that is dropped with a stopped source.
class ThreadCalculationPool final : public CalculationPool {
 public:
  explicit ThreadCalculationPool(std::size_t threads = 1, std::string threadName = "kirav-calc");
  ~ThreadCalculationPool() override;
  ThreadCalculationPool(const ThreadCalculationPool&) = delete;
  ThreadCalculationPool& operator=(const ThreadCalculationPool&) = delete;

  std::stop_source submit(Work work) override;
  // Stops all work and joins the threads, as the destructor does.
  void shutdown();

 private:
  struct Job {
    Work work;
    std::stop_source stop;
  };
  void run();

  std::string threadName_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> queue_;
  std::vector<std::stop_source> running_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// The calculation pool of tests: submitted work waits until the test runs it, on the test's
// thread, so a test decides what is "still running" when the next action arrives.
class ManualCalculationPool final : public CalculationPool {
 public:
  std::stop_source submit(Work work) override;
  // Runs the oldest waiting work; false when none waits.
  bool runNext();
  // Runs waiting work (and work it submits) until none is left; returns how many ran.
  std::size_t runAll();
  std::size_t pending() const;
  // Whether the waiting work at `index` (0 = oldest) has been asked to stop.
  bool stopRequested(std::size_t index) const;

 private:
  struct Job {
    Work work;
    std::stop_source stop;
  };
  mutable std::mutex mutex_;
  std::deque<Job> queue_;
};

}  // namespace kirav::runtime
