// The core's threads as the page meets them: commands are answered from the core thread while
// calculations wait on the pool, superseded work never reaches the page, and every settled
// state arrives as an event.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kirav/app/bridge.hpp"
#include "kirav/app/panchang-controller.hpp"
#include "kirav/runtime/diagnostics.hpp"
#include "kirav/runtime/executor.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

// 2025-01-05T20:00:00Z: the 6th in India.
constexpr std::int64_t kNow = 1'736'107'200'000;

class Recorder final : public EventSink {
 public:
  void deliver(const Event& event) override {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<Event> on(std::string_view topic) const {
    std::vector<Event> out;
    for (auto& e : events())
      if (e.topic == topic) out.push_back(e);
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};

// A bridge on a manual core thread and pool: nothing runs until the test says so.
struct ManualBridge {
  std::shared_ptr<runtime::ManualExecutor> core = std::make_shared<runtime::ManualExecutor>(kNow);
  std::shared_ptr<runtime::ManualCalculationPool> calc = std::make_shared<runtime::ManualCalculationPool>();
  Bridge bridge{[] { return kNow; }, BridgeThreads{core, calc}};
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
  ManualBridge() {
    core->runPending();  // the bridge's own set-up tasks
    bridge.events().connect(recorder);
    // A result or event outside its schema is a fault of the core: fail on it.
    previous = runtime::setFaultObserver(
        [](const runtime::Fault& f) { ADD_FAILURE() << f.code << " " << f.where << ": " << f.message; });
  }
  ~ManualBridge() { runtime::setFaultObserver(previous); }
  runtime::FaultObserver previous;
  void settle() {
    while (calc->runAll() + core->runPending() > 0) {
    }
  }
};

struct Answer {
  std::vector<Outcome> outcomes;
  Reply reply() {
    return [this](Outcome o) { outcomes.push_back(std::move(o)); };
  }
};

TEST(CoreThreads, ACommandIsAnsweredWhileACalculationWaitsOnThePool) {
  ManualBridge m;
  Answer open, info;
  m.bridge.invokeText("panchang_open", R"({"search":"?date=2025-01-05"})", open.reply());
  EXPECT_TRUE(open.outcomes.empty()) << "the caller's thread never runs the command";
  m.core->runPending();
  ASSERT_EQ(m.calc->pending(), 1u) << "the almanac is calculated on the pool";
  // However long that calculation takes, the core thread is free for the next command.
  m.bridge.invokeText("app_info", "{}", info.reply());
  m.core->runPending();
  ASSERT_EQ(info.outcomes.size(), 1u);
  EXPECT_TRUE(info.outcomes[0].ok());
  EXPECT_TRUE(open.outcomes.empty()) << "the almanac answers once its calculation has landed";
  m.settle();
  ASSERT_EQ(open.outcomes.size(), 1u);
  ASSERT_TRUE(open.outcomes[0].ok()) << open.outcomes[0].error();
  EXPECT_EQ(open.outcomes[0].result()["cards"].size(), 8u);
}

TEST(CoreThreads, ASupersededCalculationIsStoppedAndNeverPublished) {
  ManualBridge m;
  Answer first, second;
  m.bridge.invokeText("panchang_open", R"({"search":"?date=2025-01-05"})", first.reply());
  m.core->runPending();
  m.bridge.invokeText("panchang_set_date", R"({"date":"2025-01-09"})", second.reply());
  m.core->runPending();
  ASSERT_EQ(m.calc->pending(), 2u);
  EXPECT_TRUE(m.calc->stopRequested(0)) << "the later action stops the running calculation";
  EXPECT_FALSE(m.calc->stopRequested(1));
  m.settle();
  const auto events = m.recorder->on("panchang");
  ASSERT_EQ(events.size(), 1u) << "only the settled state is published";
  EXPECT_EQ(events[0].payload["date"], "2025-01-09");
  EXPECT_EQ(events[0].payload["cards"].size(), 8u);
  EXPECT_EQ(events[0].generation, events[0].payload["generation"].get<std::uint64_t>());
  // Both callers hear the state that stands.
  ASSERT_EQ(first.outcomes.size(), 1u);
  ASSERT_EQ(second.outcomes.size(), 1u);
  EXPECT_EQ(first.outcomes[0].result()["date"], "2025-01-09");
  EXPECT_EQ(second.outcomes[0].result()["date"], "2025-01-09");
}

// The controller alone: a result that was already computed when a later action arrived is
// dropped by its generation, even though its calculation never looked at the stop.
TEST(CoreThreads, AResultThatLandsAfterALaterActionIsDropped) {
  runtime::ManualExecutor core(kNow);
  runtime::ManualCalculationPool calc;
  std::vector<Json> published;
  PanchangController c(PanchangServices{nullptr, [] { return kNow; }, nullptr, "", "https://kirav.sh"},
                       CoreThreads{&core, &calc, [&](const Json& s, std::uint64_t) { published.push_back(s); }});
  c.open("?date=2025-01-05");
  calc.runNext();  // done; its landing waits in the core queue
  ASSERT_EQ(core.pendingTasks(), 1u);
  c.setDate("2025-01-09");  // arrives before the landing runs
  core.runPending();
  EXPECT_TRUE(published.empty()) << "the 5th was superseded";
  EXPECT_TRUE(c.calculating());
  calc.runAll();
  core.runPending();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["date"], "2025-01-09");
  EXPECT_FALSE(c.calculating());
}

TEST(CoreThreads, ChangesWithoutACalculationArePublishedAtOnceWithAHigherRevision) {
  ManualBridge m;
  Answer a, b;
  m.bridge.invokeText("panchang_open", R"({"search":"?date=2025-01-05"})", a.reply());
  m.settle();
  m.bridge.invokeText("panchang_set_calendar", R"({"mode":"hindu"})", b.reply());
  m.core->runPending();
  EXPECT_EQ(m.calc->pending(), 0u);
  const auto events = m.recorder->on("panchang");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].payload["calendarMode"], "hindu");
  EXPECT_GT(events[1].generation, events[0].generation);
  ASSERT_EQ(b.outcomes.size(), 1u);
  EXPECT_EQ(b.outcomes[0].result()["calendarMode"], "hindu");
}

// Answers every place search with Pune, whenever the pool gets to it.
class PlacePeer final : public runtime::HttpClient {
 public:
  std::unique_ptr<runtime::HttpTransfer> open(runtime::HttpRequest) override {
    struct Body final : runtime::HttpBody {
      bool done = false;
      runtime::HttpBodyPiece read(std::stop_token) override {
        if (done) return {{}, true};
        done = true;
        const std::string text =
            R"({"results":[{"name":"Pune","latitude":18.52,"longitude":73.86,"timezone":"Asia/Kolkata"}]})";
        return {runtime::Bytes(text.begin(), text.end()), true};
      }
      void cancel() override {}
    };
    struct Transfer final : runtime::HttpTransfer {
      runtime::HttpResponse send(std::stop_token stop) override {
        if (stop.stop_requested()) throw runtime::HttpError(runtime::HttpErrorCode::Cancelled, "cancelled");
        runtime::HttpResponse r;
        r.status = 200;
        r.body = std::make_unique<Body>();
        return r;
      }
      void cancel() override {}
    };
    return std::make_unique<Transfer>();
  }
};

TEST(CoreThreads, ANewerPlaceSearchStopsTheOlderWhichAnswersCancelled) {
  runtime::ManualExecutor core(kNow);
  runtime::ManualCalculationPool calc;
  PanchangController c(
      PanchangServices{nullptr, [] { return kNow; }, std::make_shared<PlacePeer>(), "http://127.0.0.1:9/", ""},
      CoreThreads{&core, &calc, {}});
  std::vector<Json> first, second;
  c.searchPlaces("Pun", [&](const Json& a) { first.push_back(a); });
  c.searchPlaces("Pune", [&](const Json& a) { second.push_back(a); });
  ASSERT_EQ(calc.pending(), 2u) << "both requests wait on the pool, not on the core thread";
  EXPECT_TRUE(calc.stopRequested(0));
  EXPECT_FALSE(calc.stopRequested(1));
  calc.runAll();
  EXPECT_TRUE(first.empty() && second.empty()) << "answers come back through the core thread";
  core.runPending();
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(first[0]["error"], "cancelled");
  ASSERT_EQ(second[0]["results"].size(), 1u) << second[0].dump();
  EXPECT_EQ(second[0]["results"][0]["label"], "Pune");
}

TEST(CoreThreads, AHinduDateResolutionOvertakenByADateIsDropped) {
  runtime::ManualExecutor core(kNow);
  runtime::ManualCalculationPool calc;
  std::vector<Json> published;
  PanchangController c(PanchangServices{nullptr, [] { return kNow; }, nullptr, "", "https://kirav.sh"},
                       CoreThreads{&core, &calc, [&](const Json& s, std::uint64_t) { published.push_back(s); }});
  c.open("?date=2025-01-05&lat=28.6139&lng=77.209&tz=Asia%2FKolkata&place=Delhi");
  calc.runAll();
  core.runPending();
  published.clear();
  c.resolveHindu({2081, 7, "krishna", 14, false});  // would be 2024-10-31
  ASSERT_EQ(calc.pending(), 1u) << "the resolution runs on the pool";
  c.setDate("2025-02-01");
  EXPECT_TRUE(calc.stopRequested(0));
  while (calc.runAll() + core.runPending() > 0) {
  }
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["date"], "2025-02-01");
  EXPECT_EQ(c.snapshot()["date"], "2025-02-01");
}

TEST(CoreThreads, ReadingAccessIsPublishedOnItsTopic) {
  ManualBridge m;
  Answer a;
  m.bridge.invokeText("reader_bootstrap", "{}", a.reply());
  m.settle();
  ASSERT_EQ(a.outcomes.size(), 1u);
  EXPECT_EQ(a.outcomes[0].result()["status"], "loading") << "the answer is the status when asked";
  const auto events = m.recorder->on("reader");
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().payload["status"], "unavailable");
}

// Real threads: a bridge destroyed with a calculation in flight answers every call once and
// stops cleanly (ThreadSanitizer watches this one).
TEST(CoreThreads, ShutdownWithWorkInFlightAnswersEveryCallOnce) {
  std::vector<std::future<Outcome>> answers;
  {
    Bridge bridge([] { return kNow; });
    for (int i = 0; i < 8; ++i) {
      auto promise = std::make_shared<std::promise<Outcome>>();
      answers.push_back(promise->get_future());
      bridge.invokeText("panchang_step_date", R"({"days":1})", [promise](Outcome o) { promise->set_value(o); });
    }
  }
  for (auto& answer : answers) {
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "answered by shutdown";
    answer.get();  // a snapshot or "failed", exactly once (a second set_value would throw)
  }
}

TEST(CoreThreads, RealThreadsAnswerFromTheCoreThread) {
  Bridge bridge([] { return kNow; });
  auto recorder = std::make_shared<Recorder>();
  bridge.events().connect(recorder);
  std::promise<Outcome> answer;
  bridge.invokeText("panchang_open", R"({"search":"?date=2025-01-05"})", [&](Outcome o) { answer.set_value(o); });
  auto future = answer.get_future();
  ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const Outcome o = future.get();
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o.result()["cards"].size(), 8u);
  const auto events = recorder->on("panchang");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_GT(events[0].sentAtMs, 0);
  // A figure for the record: a stop reaches the daily calculation before it starts and is
  // acted on when it ends, so this is the longest a cancel waits.
  std::printf("daily almanac calculation on the pool: %.2f ms\n", o.result()["calculationMs"].get<double>());
}

}  // namespace
}  // namespace kirav::app
