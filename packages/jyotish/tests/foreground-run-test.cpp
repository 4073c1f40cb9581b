// The foreground runner on a manual executor and pool: phases, supersession, the 15 s limit,
// retry and a consumer that goes away. No test sleeps.

#include "kirav/jyotish/foreground-run.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace kirav::jyotish {
namespace {

// The runner is declared last so that it is built after, and destroyed before, the executor, the
// pool and the phase list its callback writes to. The callback captures this, so a Harness must
// stay where it was created.
struct Harness {
  runtime::ManualExecutor executor;
  runtime::ManualCalculationPool pool;
  std::vector<RunPhase> phases;
  ForegroundRunner<int> runner{executor, pool, [this](const RunState<int>& s) { phases.push_back(s.phase); }};
};

TEST(ForegroundRun, ALoadRunsOnThePoolAndItsValueArrivesOnTheExecutor) {
  Harness h;
  EXPECT_EQ(h.runner.state().phase, RunPhase::Idle);
  h.runner.run("profile-a", "foundation", [](const StudySignal&) { return 7; });
  EXPECT_EQ(h.runner.state().phase, RunPhase::Loading);
  ASSERT_EQ(h.pool.pending(), 1u);
  // The load runs here, on the calling thread, but its value is only queued for the executor. The
  // state cannot change until runPending delivers it.
  h.pool.runAll();
  EXPECT_EQ(h.runner.state().phase, RunPhase::Loading);  // delivered by the executor
  h.executor.runPending();
  ASSERT_EQ(h.runner.state().phase, RunPhase::Ready);
  EXPECT_EQ(*h.runner.state().data, 7);
  // The same key and load again is the same run.
  h.runner.run("profile-a", "foundation", [](const StudySignal&) { return 8; });
  EXPECT_EQ(h.pool.pending(), 0u);
  // The starting Idle state is not reported to the callback, and the repeated request adds no
  // second Loading.
  EXPECT_EQ((h.phases), (std::vector<RunPhase>{RunPhase::Loading, RunPhase::Ready}));
}

TEST(ForegroundRun, ANewKeyStopsTheOldRunAndDropsItsLateValue) {
  Harness h;
  h.runner.run("a", "overview", [](const StudySignal&) { return 1; });
  h.runner.run("b", "overview", [](const StudySignal&) { return 2; });
  EXPECT_TRUE(h.pool.stopRequested(0));
  EXPECT_FALSE(h.pool.stopRequested(1));
  // The first load ignores its stop signal and still returns 1, so the runner itself has to
  // discard a value that belongs to a replaced run.
  h.pool.runAll();
  h.executor.runPending();
  EXPECT_EQ(*h.runner.state().data, 2);
  EXPECT_EQ(*h.runner.state().key, "b");
  // No key: idle, and the run is stopped.
  h.runner.run("c", "overview", [](const StudySignal& s) {
    runtime::checkCancellation(s.stop);
    return 3;
  });
  // Without a key there is nothing to load, so the empty function passed here is not called.
  h.runner.run(std::nullopt, "", {});
  EXPECT_EQ(h.runner.state().phase, RunPhase::Idle);
  // Index 0 is now the run for "c", because the earlier runAll emptied the pool's queue.
  EXPECT_TRUE(h.pool.stopRequested(0));
  h.pool.runAll();
  h.executor.runPending();
  EXPECT_EQ(h.runner.state().phase, RunPhase::Idle);
}

TEST(ForegroundRun, ARunOverFifteenSecondsTimesOutAndRetryStartsANewRevision) {
  Harness h;
  h.runner.run("a", "overview", [](const StudySignal&) { return 1; });
  // One millisecond short of the limit the run is still loading, and the next millisecond ends it,
  // so the limit itself already counts as too late.
  h.executor.advance(kForegroundRunLimitMs - 1);
  EXPECT_EQ(h.runner.state().phase, RunPhase::Loading);
  h.executor.advance(1);
  ASSERT_EQ(h.runner.state().phase, RunPhase::Error);
  EXPECT_EQ(h.runner.state().error->name, "TimeoutError");
  EXPECT_TRUE(h.pool.stopRequested(0));
  // The timed-out task was asked to stop but is still queued, and it now runs to its end and
  // returns 1.
  h.pool.runAll();
  h.executor.runPending();
  EXPECT_EQ(h.runner.state().phase, RunPhase::Error);  // the late value is dropped

  // Retry takes no arguments: it starts the remembered key and load again under a higher revision,
  // even though the same request through run might count as already done.
  h.runner.retry();
  EXPECT_EQ(h.runner.state().revision, 1u);
  EXPECT_EQ(h.runner.state().phase, RunPhase::Loading);
  h.pool.runAll();
  h.executor.runPending();
  EXPECT_EQ(h.runner.state().phase, RunPhase::Ready);
  h.executor.advance(kForegroundRunLimitMs * 2);  // the finished run's timer is gone
  EXPECT_EQ(h.runner.state().phase, RunPhase::Ready);
}

TEST(ForegroundRun, AFailingLoadIsAnErrorAndAnAbortIsNothing) {
  Harness h;
  // The explicit int return type is needed because a lambda that only throws would be deduced as
  // returning void, which does not fit a load of int.
  h.runner.run("a", "overview", [](const StudySignal&) -> int { throw std::runtime_error("no chart"); });
  h.pool.runAll();
  h.executor.runPending();
  ASSERT_EQ(h.runner.state().phase, RunPhase::Error);
  EXPECT_EQ(h.runner.state().error->name, "Error");
  EXPECT_EQ(h.runner.state().error->message, "no chart");
  h.runner.run("b", "overview", [](const StudySignal&) -> int { throw runtime::AbortError(); });
  h.pool.runAll();
  h.executor.runPending();
  // The phase is still the Loading set when "b" started: an AbortError publishes neither a value
  // nor an error.
  EXPECT_EQ(h.runner.state().phase, RunPhase::Loading);
}

TEST(ForegroundRun, AConsumerThatGoesAwayStopsItsRun) {
  runtime::ManualExecutor executor;
  runtime::ManualCalculationPool pool;
  {
    // The inner scope destroys the runner while its task is still queued and its timer is set. The
    // destructor has to request the stop and cancel the timer, and the late completion must not
    // touch the dead runner.
    ForegroundRunner<int> runner(executor, pool);
    runner.run("a", "foundation", [](const StudySignal&) { return 1; });
  }
  EXPECT_TRUE(pool.stopRequested(0));
  pool.runAll();
  executor.runPending();  // nothing to deliver to
  EXPECT_EQ(executor.pendingTimers(), 0u);
}

TEST(ForegroundRun, OnRealThreadsTheValueReachesTheCoreThread) {
  runtime::ThreadExecutor executor;
  runtime::ThreadCalculationPool pool;
  std::mutex mutex;
  std::condition_variable settled;
  std::optional<RunState<int>> last;
  // Kept in an optional so that it can be both created and destroyed on the executor's thread; the
  // test thread only posts work and reads the guarded copy in last.
  std::optional<ForegroundRunner<int>> runner;
  executor.post([&] {
    runner.emplace(executor, pool, [&](const RunState<int>& s) {
      // Loading is reported for both runs and is skipped, so last is first filled by a run that
      // has settled.
      if (s.phase == RunPhase::Loading) return;
      std::lock_guard lock(mutex);
      last = s;
      settled.notify_all();
    });
    // A run superseded at once stops; only the second one's value arrives.
    runner->run("a", "x", [](const StudySignal& s) {
      // The loop ends only when checkCancellation throws, so this load finishes only if the stop
      // request reaches it. The return after it just gives the lambda its int type.
      for (;;) runtime::checkCancellation(s.stop);
      return 0;
    });
    runner->run("b", "x", [](const StudySignal&) { return 5; });
  });
  {
    std::unique_lock lock(mutex);
    // The predicate covers a value that arrives before the wait begins as well as wake-ups without
    // cause.
    settled.wait(lock, [&] { return last.has_value(); });
    EXPECT_EQ(last->phase, RunPhase::Ready);
    EXPECT_EQ(*last->data, 5);
  }
  std::atomic<bool> gone = false;
  executor.post([&] {
    runner.reset();
    gone = true;
  });
  // The shutdown has to run the reset posted just before it, otherwise gone would still be false
  // in the check below.
  executor.shutdown();
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace kirav::jyotish
