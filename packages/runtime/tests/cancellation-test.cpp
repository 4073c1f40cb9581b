// Cancellation: AbortError, checks, yields, the 4 ms task checkpoint on a manual clock, and
// withCancellation's race between a result and a stop request (latches, no sleeps).

#include "kirav/runtime/cancellation.hpp"

#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace kr = kirav::runtime;

namespace {

// The name and message are compared as exact text, so rewording either one in AbortError breaks
// this test.
TEST(Cancellation, AbortErrorHasTheFixedNameAndMessage) {
  const kr::AbortError e;
  EXPECT_EQ(e.name(), "AbortError");
  EXPECT_STREQ(e.what(), "The operation was cancelled.");
}

TEST(Cancellation, CheckThrowsOnlyOnceAStopIsRequested) {
  std::stop_source source;
  EXPECT_NO_THROW(kr::checkCancellation(source.get_token()));
  // A default-constructed stop_token has no stop state, so its stop_requested() is false for good.
  // Later tests pass one wherever a stop must not interfere.
  EXPECT_NO_THROW(kr::checkCancellation(std::stop_token{}));  // a token without a source never stops
  source.request_stop();
  EXPECT_THROW(kr::checkCancellation(source.get_token()), kr::AbortError);
}

TEST(Cancellation, YieldMainTaskYieldsOnceBetweenTwoChecks) {
  std::stop_source source;
  int yields = 0;
  // The yield is a callback that receives the same token. The counter shows how often it ran,
  // which separates a failure before the yield from one after it.
  kr::yieldMainTask(source.get_token(), [&](std::stop_token) { ++yields; });
  EXPECT_EQ(yields, 1);
  // A stop requested during the yield fails as soon as the yield returns.
  EXPECT_THROW(kr::yieldMainTask(source.get_token(),
                                 [&](std::stop_token) {
                                   // Counting before requesting the stop matters: the count of 2
                                   // below proves that the callback ran, so the AbortError came
                                   // from the check after it and not from the one before.
                                   ++yields;
                                   source.request_stop();
                                 }),
               kr::AbortError);
  EXPECT_EQ(yields, 2);
  // Already stopped: no yield at all.
  EXPECT_THROW(kr::yieldMainTask(source.get_token(), [&](std::stop_token) { ++yields; }), kr::AbortError);
  EXPECT_EQ(yields, 2);
  EXPECT_NO_THROW(kr::yieldMainTask(std::stop_token{}));  // the default yield
}

TEST(Cancellation, CheckpointYieldsWhenFourMillisecondsHavePassed) {
  // Monotonic time starts at 100. The first call yields at 100, the second reads 103.999 and only
  // checks, the third reads 104 and yields again, and the last reads 105, 1 ms into the new slice.
  kr::ManualClock clock(0, 100.0);
  std::vector<std::string> log;
  // Both callbacks write to one log, so the expected lists fix the order as well as the counts: a
  // check before the yield and another after it, or a single check when no yield is due.
  auto checkpoint = kr::createTaskCheckpoint([&] { log.push_back("check"); }, [&] { log.push_back("yield"); }, clock);
  checkpoint();  // never yielded: yields at once
  EXPECT_EQ(log, (std::vector<std::string>{"check", "yield", "check"}));
  log.clear();
  clock.advance(3.999);
  checkpoint();
  EXPECT_EQ(log, (std::vector<std::string>{"check"}));
  log.clear();
  clock.advance(0.001);  // exactly 4 ms since the last yield
  checkpoint();
  EXPECT_EQ(log, (std::vector<std::string>{"check", "yield", "check"}));
  log.clear();
  clock.advance(1);
  checkpoint();
  EXPECT_EQ(log, (std::vector<std::string>{"check"}));
}

TEST(Cancellation, CheckpointRestartsTheSliceAfterTheYieldReturns) {
  kr::ManualClock clock;
  int yields = 0;
  // This yield moves the clock itself, standing in for other work that runs while the task has
  // given way. If the slice were measured from the start of the yield, the second call would see
  // 13 ms, more than 4, and yields would already be 2.
  auto checkpoint = kr::createTaskCheckpoint([] {},
                                             [&] {
                                               ++yields;
                                               clock.advance(10);  // the yield itself took 10 ms
                                             },
                                             clock);
  checkpoint();
  EXPECT_EQ(yields, 1);
  clock.advance(3);
  checkpoint();  // 3 ms after the yield returned, though 13 ms after it began
  EXPECT_EQ(yields, 1);
  clock.advance(1);
  checkpoint();
  EXPECT_EQ(yields, 2);
}

TEST(Cancellation, CheckpointUnderATokenFailsOnceStopped) {
  kr::ManualClock clock;
  std::stop_source source;
  int yields = 0;
  // This overload takes a token and a yield instead of a separate check callback, and the checks
  // throw AbortError from the token. The clock does not move between the first two calls, so only
  // the first one yields.
  auto checkpoint = kr::createTaskCheckpoint(
      source.get_token(), [&](std::stop_token) { ++yields; }, clock);
  checkpoint();
  checkpoint();
  EXPECT_EQ(yields, 1);
  source.request_stop();
  EXPECT_THROW(checkpoint(), kr::AbortError);  // within the slice: the first check fails
  EXPECT_EQ(yields, 1);
}

TEST(Cancellation, CheckpointFailsWhenTheStopComesDuringItsYield) {
  kr::ManualClock clock;
  std::stop_source source;
  // A first call yields without any clock movement, so one call is enough to reach the check that
  // follows the yield.
  auto checkpoint = kr::createTaskCheckpoint(
      source.get_token(), [&](std::stop_token) { source.request_stop(); }, clock);
  EXPECT_THROW(checkpoint(), kr::AbortError);
}

TEST(Cancellation, DeferredValueThatComesFirstIsReturned) {
  kr::Deferred<std::string> d;
  // The value is settled before anyone waits, so the Deferred has to keep it until
  // withCancellation asks for it.
  d.resolve("done");
  d.resolve("ignored");  // the first settlement wins
  std::stop_source source;
  EXPECT_EQ(kr::withCancellation(source.get_token(), d), "done");
}

TEST(Cancellation, DeferredFailureThatComesFirstIsRethrown) {
  kr::Deferred<int> d;
  // The rejection settles the Deferred, so the resolve(3) after it has no effect and the consumer
  // gets the exception.
  d.reject(std::make_exception_ptr(std::runtime_error("engine failed")));
  d.resolve(3);
  // A try block is used instead of EXPECT_THROW so that the message can be compared too. FAIL()
  // returns from the test and does not throw, so the handler cannot swallow it.
  try {
    kr::withCancellation(std::stop_token{}, d);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "engine failed");
  }
}

TEST(Cancellation, StopBeforeTheCallRejectsAndDisposesTheValueWhenItComes) {
  std::stop_source source;
  source.request_stop();
  // Rejecting the caller does not settle the Deferred. The dispose callback stays attached to it
  // and runs inside the later resolve(7), which is why the vector can be read straight afterwards
  // without waiting. Whatever the callback captures must therefore live until the producer
  // settles.
  kr::Deferred<int> d;
  std::vector<int> disposed;
  EXPECT_THROW(kr::withCancellation(source.get_token(), d, [&](int v) { disposed.push_back(v); }), kr::AbortError);
  EXPECT_TRUE(disposed.empty());
  d.resolve(7);
  EXPECT_EQ(disposed, std::vector<int>{7});
  // A value already there when a stopped caller arrives is disposed at once.
  kr::Deferred<int> ready;
  ready.resolve(8);
  EXPECT_THROW(kr::withCancellation(source.get_token(), ready, [&](int v) { disposed.push_back(v); }), kr::AbortError);
  EXPECT_EQ(disposed, (std::vector<int>{7, 8}));
}

TEST(Cancellation, StopDuringTheWaitRejectsAtOnceAndTheLateValueIsDisposed) {
  // The stop comes from another thread while the consumer waits (or, in some rounds, just
  // before it starts to): either way the call rejects and the late value is disposed.
  for (int round = 0; round < 200; ++round) {
    std::stop_source source;
    kr::Deferred<std::unique_ptr<int>> d;
    std::promise<int> disposedValue;
    std::latch consumerReady(1);
    std::thread stopper([&] {
      consumerReady.wait();
      source.request_stop();
    });
    // Releasing the stopper just before the call puts the stop close to the start of the wait,
    // where a missed wake-up would leave this thread blocked.
    consumerReady.count_down();
    EXPECT_THROW(
        kr::withCancellation(source.get_token(), d, [&](std::unique_ptr<int> v) { disposedValue.set_value(*v); }),
        kr::AbortError);
    // The stopper uses the source and the latch by reference, so it must be joined before the
    // round ends and destroys them.
    stopper.join();
    d.resolve(std::make_unique<int>(round));  // a move-only value, disposed on this thread
    ASSERT_EQ(disposedValue.get_future().get(), round);
  }
}

TEST(Cancellation, WorkRunsOnItsOwnThreadAndItsValueIsReturned) {
  const auto caller = std::this_thread::get_id();
  std::thread::id worker;
  // The token can never stop, so the call returns only when the work has finished. That is what
  // allows the lambda to capture locals by reference and this thread to read worker afterwards.
  const int v = kr::withCancellation(std::stop_token{}, [&] {
    worker = std::this_thread::get_id();
    return 5;
  });
  EXPECT_EQ(v, 5);
  EXPECT_NE(worker, caller);
}

TEST(Cancellation, WorkIsNotStartedWhenAlreadyStopped) {
  std::stop_source source;
  source.request_stop();
  bool ran = false;
  // The work here takes no token and returns nothing. A stop that came first is detected before a
  // thread is started, so a plain bool is enough for ran.
  EXPECT_THROW(kr::withCancellation(source.get_token(), [&] { ran = true; }), kr::AbortError);
  EXPECT_FALSE(ran);
}

TEST(Cancellation, WorkFailuresPassThrough) {
  // The explicit return type is needed: a lambda that only throws is deduced to return void. The
  // pair covers work with a value and work without one.
  EXPECT_THROW(kr::withCancellation(std::stop_token{}, []() -> int { throw std::out_of_range("x"); }),
               std::out_of_range);
  EXPECT_THROW(kr::withCancellation(std::stop_token{}, [] { throw std::out_of_range("x"); }), std::out_of_range);
}

TEST(Cancellation, StoppedWorkSeesItsTokenAndItsLateValueIsDisposed) {
  std::stop_source source;
  // Abandoned work goes on after withCancellation has thrown, so what it touches is held by
  // shared_ptr and captured by value. Its thread may still be leaving the dispose callback when
  // this test returns.
  auto release = std::make_shared<std::latch>(1);
  auto disposed = std::make_shared<std::promise<std::string>>();
  auto sawStop = std::make_shared<bool>(false);
  auto started = std::make_shared<std::latch>(1);
  std::thread stopper([&, started] {
    // The stop waits until the work is running. An earlier stop could keep the work from starting,
    // and then no late value would come and the get() below would wait forever.
    started->wait();
    source.request_stop();
  });
  EXPECT_THROW(kr::withCancellation(
                   source.get_token(),
                   [release, sawStop, started](std::stop_token stop) {
                     started->count_down();
                     // The work is held here until after the call has thrown, so the call can only
                     // have ended through the stop, not through the result.
                     release->wait();
                     *sawStop = stop.stop_requested();
                     return std::string("late");
                   },
                   [disposed](std::string v) { disposed->set_value(std::move(v)); }),
               kr::AbortError);
  stopper.join();
  release->count_down();  // the abandoned work finishes now
  // Waiting for the disposed value also orders the threads: the work wrote *sawStop before it
  // returned "late", so the read after get() sees that write.
  EXPECT_EQ(disposed->get_future().get(), "late");
  EXPECT_TRUE(*sawStop);
}

TEST(Cancellation, VoidWorkAndVoidDeferred) {
  int calls = 0;
  kr::withCancellation(std::stop_token{}, [&] { ++calls; });
  EXPECT_EQ(calls, 1);
  kr::Deferred<void> d;
  d.resolve();
  EXPECT_NO_THROW(kr::withCancellation(std::stop_token{}, d));
  std::stop_source source;
  source.request_stop();
  kr::Deferred<void> late;
  bool disposed = false;
  // For void there is no value to hand over, so the dispose callback takes no argument, but it
  // still runs when the late completion arrives.
  EXPECT_THROW(kr::withCancellation(source.get_token(), late, [&] { disposed = true; }), kr::AbortError);
  late.resolve();
  EXPECT_TRUE(disposed);
}

TEST(Cancellation, AThrowingDisposeDoesNotReachTheProducer) {
  std::stop_source source;
  source.request_stop();
  kr::Deferred<int> d;
  EXPECT_THROW(kr::withCancellation(source.get_token(), d, [](int) { throw std::runtime_error("dispose"); }),
               kr::AbortError);
  // The dispose callback runs inside resolve(), so its exception would unwind into the producer if
  // it were not caught on the way.
  EXPECT_NO_THROW(d.resolve(1));
}

}  // namespace
