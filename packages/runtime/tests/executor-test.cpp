/*
 * Runs tasks, timers and calculations through two kinds of executor and pool: manual ones that the
 * test drives on its own thread, and threaded ones with real worker threads. The manual tests fix
 * exact order and times, because nothing runs until runPending, advance or runAll is called. The
 * threaded tests use latches to hold a worker while work is queued behind it, and promises to wait
 * for results, so none of them relies on sleeping. They also cover shutdown, stop requests that
 * reach running or queued work, and exceptions that leave a task.
 */
#include "kirav/runtime/executor.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <future>
#include <latch>
#include <mutex>
#include <string>
#include <vector>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/diagnostics.hpp"

namespace kirav::runtime {
namespace {

std::string threadName() {
  // Linux limits a thread name to 16 bytes including the final zero, so this buffer holds any
  // name.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

TEST(ManualExecutor, RunsTasksInPostedOrderOnlyWhenTold) {
  ManualExecutor executor;
  std::vector<int> order;
  executor.post([&] {
    order.push_back(1);
    // Task 3 is posted while task 1 runs, so it joins the queue behind task 2. The same runPending
    // call still picks it up, which is why it reports 3.
    executor.post([&] { order.push_back(3); });
  });
  executor.post([&] { order.push_back(2); });
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(executor.runPending(), 3u);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ManualExecutor, IsCurrentOnlyInsideATask) {
  ManualExecutor executor;
  bool inside = false;
  executor.post([&] { inside = executor.isCurrent(); });
  EXPECT_FALSE(executor.isCurrent());
  executor.runPending();
  EXPECT_TRUE(inside);
  EXPECT_FALSE(executor.isCurrent());
}

TEST(ManualExecutor, TimersRunAtTheirDueTimeInOrder) {
  ManualExecutor executor(1'000, 50);
  std::vector<std::pair<std::string, double>> seen;
  const auto at = [&](std::string name) {
    // The name is captured by value because the parameter is gone by the time the timer fires. The
    // reading is taken inside the task, so it shows what the clock says while that timer runs.
    return [&, name] { seen.emplace_back(name, executor.clock().monotonicMs()); };
  };
  executor.postDelayed(30, at("c"));
  executor.postDelayed(10, at("a"));
  executor.postDelayed(10, at("b"));  // same due time: posted order
  // A negative delay counts as due now, so this runs at 50, ahead of timers posted before it.
  executor.postDelayed(-5, at("now"));
  executor.postDelayed(100, at("later"));
  // Time goes from 50 to 80, but the clock stops at each due time on the way: 60 for a and b, 80
  // for c. The last timer is due at 150 and stays pending.
  executor.advance(30);
  const std::vector<std::pair<std::string, double>> expected{{"now", 50}, {"a", 60}, {"b", 60}, {"c", 80}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(executor.clock().monotonicMs(), 80);
  EXPECT_EQ(executor.clock().wallMs(), 1'030);
  EXPECT_EQ(executor.pendingTimers(), 1u);
}

TEST(ManualExecutor, CancelledTimerNeverRuns) {
  ManualExecutor executor;
  int ran = 0;
  const auto id = executor.postDelayed(10, [&] { ++ran; });
  executor.cancelTimer(id);
  executor.cancelTimer(id);      // twice: ignored
  executor.cancelTimer(12'345);  // unknown: ignored
  executor.advance(20);
  EXPECT_EQ(ran, 0);
}

TEST(ManualExecutor, ATimerPostedByATimerRunsWithinTheSameAdvance) {
  ManualExecutor executor;
  std::vector<double> at;
  executor.postDelayed(10, [&] {
    at.push_back(executor.clock().monotonicMs());
    // Posted at 10 with a delay of 5, this is due at 15, exactly where the advance ends. The end
    // point is included, and timers added during an advance are considered too.
    executor.postDelayed(5, [&] { at.push_back(executor.clock().monotonicMs()); });
  });
  executor.advance(15);
  EXPECT_EQ(at, (std::vector<double>{10, 15}));
}

TEST(ThreadExecutor, RunsInOrderOnItsOwnNamedThread) {
  ThreadExecutor executor;
  std::vector<int> order;
  std::promise<std::string> name;
  for (int i = 0; i < 100; ++i) executor.post([&order, i] { order.push_back(i); });
  // This task is posted last and tasks run in order, so once its promise is fulfilled the 100
  // entries have been written and can be read here.
  executor.post([&] { name.set_value(executor.isCurrent() ? threadName() : "not current"); });
  EXPECT_EQ(name.get_future().get(), "kirav-core");
  EXPECT_FALSE(executor.isCurrent());
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(ThreadExecutor, TimerWithNoDelayRunsAfterTasksAlreadyQueued) {
  ThreadExecutor executor;
  std::vector<std::string> order;
  std::promise<void> done;
  std::latch hold(1);
  // Blocking the core thread ensures that both the timer and the task are queued before either can
  // run. Without it the timer might fire before the task is posted.
  executor.post([&] { hold.wait(); });
  executor.postDelayed(0, [&] {
    order.push_back("timer");
    done.set_value();
  });
  executor.post([&] { order.push_back("task"); });
  hold.count_down();
  done.get_future().get();
  EXPECT_EQ(order, (std::vector<std::string>{"task", "timer"}));
}

TEST(ThreadExecutor, ShutdownRunsQueuedTasksAndDropsPendingTimers) {
  std::atomic<int> ran = 0;
  std::atomic<bool> timerRan = false;
  {
    // The inner scope makes the destructor run before the checks. It finishes the ten queued
    // tasks, but does not wait a minute for the timer.
    ThreadExecutor executor;
    std::latch hold(1);
    executor.post([&] { hold.wait(); });
    for (int i = 0; i < 10; ++i) executor.post([&] { ++ran; });
    executor.postDelayed(60'000, [&] { timerRan = true; });
    hold.count_down();
  }
  EXPECT_EQ(ran, 10);
  EXPECT_FALSE(timerRan);
}

TEST(ThreadCalculationPool, WorkRunsOnANamedCalculationThread) {
  ThreadCalculationPool pool;
  std::promise<std::string> name;
  pool.submit([&](std::stop_token) { name.set_value(threadName()); });
  EXPECT_EQ(name.get_future().get(), "kirav-calc");
}

TEST(ThreadCalculationPool, StoppingTheSourceReachesRunningWorkAtItsNextCheckpoint) {
  ThreadCalculationPool pool;
  std::latch started(1);
  std::promise<std::string> outcome;
  auto stop = pool.submit([&](std::stop_token token) {
    // This checkpoint uses the default yield and clock.
    auto checkpoint = createTaskCheckpoint(token);
    started.count_down();
    try {
      // The loop has no exit of its own and ends only when a checkpoint throws. Catching the error
      // here is what fulfils the promise the test waits on.
      for (;;) checkpoint();
    } catch (const AbortError& e) {
      outcome.set_value(std::string(e.name()));
    }
  });
  started.wait();
  const double stoppedAt = systemClock().monotonicMs();
  stop.request_stop();
  EXPECT_EQ(outcome.get_future().get(), "AbortError");
  // A figure for the record: the bound that matters is the slice between two checkpoints.
  std::printf("cancel -> AbortError on a calculation thread: %.3f ms\n", systemClock().monotonicMs() - stoppedAt);
}

TEST(ThreadCalculationPool, ShutdownStopsRunningWorkAndTellsQueuedWork) {
  std::promise<bool> runningSawStop;
  std::promise<bool> queuedSawStop;
  std::latch started(1);
  // Holding the pool by pointer lets reset() destroy it at a chosen moment, while the promises
  // that its work refers to are still alive.
  auto pool = std::make_unique<ThreadCalculationPool>();
  pool->submit([&](std::stop_token token) {
    started.count_down();
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    // The predicate is always false, so only a stop request on the token can end this wait. If
    // shutdown did not stop running work, reset() would hang.
    cv.wait(lock, token, [] { return false; });
    runningSawStop.set_value(token.stop_requested());
  });
  // Work still queued at shutdown is called with a stopped token instead of being dropped, so it
  // can report its own end.
  pool->submit([&](std::stop_token token) { queuedSawStop.set_value(token.stop_requested()); });
  started.wait();
  pool.reset();
  EXPECT_TRUE(runningSawStop.get_future().get());
  EXPECT_TRUE(queuedSawStop.get_future().get());
}

TEST(ThreadCalculationPool, WorkSubmittedAfterShutdownIsDroppedWithAStoppedSource) {
  ThreadCalculationPool pool;
  pool.shutdown();
  bool ran = false;
  // After shutdown the work is not called at all. The caller learns this from the returned source,
  // which is already stopped.
  auto stop = pool.submit([&](std::stop_token) { ran = true; });
  EXPECT_TRUE(stop.stop_requested());
  EXPECT_FALSE(ran);
}

TEST(Executors, AnEscapingFailureIsRecordedAndTheThreadGoesOn) {
  std::mutex m;
  std::vector<std::string> faults;
  // The observer runs on the thread whose task failed, hence the lock. It refers to local
  // variables, so the previous observer is put back before they go out of scope.
  const auto previous = setFaultObserver([&](const Fault& f) {
    std::lock_guard lock(m);
    faults.push_back(f.code + " " + f.where + ": " + f.message);
  });
  {
    ThreadCalculationPool pool;
    std::promise<void> second;
    pool.submit([](std::stop_token) { throw std::runtime_error("boom"); });
    // The second piece of work is the proof that the pool survived: its promise is fulfilled only
    // if work still runs after the exception. The core block below does the same.
    pool.submit([&](std::stop_token) { second.set_value(); });
    second.get_future().get();
  }
  {
    ThreadExecutor core;
    std::promise<void> second;
    core.post([] { throw std::runtime_error("bang"); });
    core.post([&] { second.set_value(); });
    second.get_future().get();
  }
  setFaultObserver(previous);
  EXPECT_EQ(faults,
            (std::vector<std::string>{"unexpected_error kirav-calc: boom", "unexpected_error kirav-core: bang"}));
}

TEST(ManualCalculationPool, WorkWaitsForTheTestAndSeesItsStop) {
  ManualCalculationPool pool;
  std::vector<std::string> log;
  auto first = pool.submit([&](std::stop_token t) { log.push_back(t.stop_requested() ? "first stopped" : "first"); });
  pool.submit([&](std::stop_token t) { log.push_back(t.stop_requested() ? "second stopped" : "second"); });
  EXPECT_EQ(pool.pending(), 2u);
  // Each submit returns its own source, so stopping the first leaves the second alone. An index
  // past the end reports false, and stopped work is still called and counted by runAll.
  first.request_stop();
  EXPECT_TRUE(pool.stopRequested(0));
  EXPECT_FALSE(pool.stopRequested(1));
  EXPECT_FALSE(pool.stopRequested(2));
  EXPECT_EQ(pool.runAll(), 2u);
  EXPECT_EQ(log, (std::vector<std::string>{"first stopped", "second"}));
  EXPECT_FALSE(pool.runNext());
}

TEST(Executors, AResultPostedBackFromThePoolRunsOnTheExecutor) {
  ManualExecutor executor;
  ThreadCalculationPool pool;
  std::promise<void> posted;
  int result = 0;
  bool onExecutor = false;
  pool.submit([&](std::stop_token) {
    executor.post([&] {
      result = 42;
      onExecutor = executor.isCurrent();
    });
    posted.set_value();
  });
  // This waits only until the post has been made. The posted task then sits in the queue until
  // runPending runs it on this thread, so result needs no lock.
  posted.get_future().get();
  EXPECT_EQ(result, 0);
  executor.runPending();
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(onExecutor);
}

}  // namespace
}  // namespace kirav::runtime
