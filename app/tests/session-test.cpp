/*
 * Drives ReaderBootstrapStore through success, failure, retry and timeout without a network or a
 * real clock, and checks the view shown when a public destination fails. A start is posted to the
 * core executor, the request then runs on the calculation pool, and the outcome comes back to the
 * core, where it changes the snapshot and is published. Both executors are manual, so a test
 * decides the order by when it runs pending work, runs the pool or advances the clock. The
 * scripted peer supplies the answers and keeps the requests for inspection.
 */
#include "kirav/app/session.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kirav/runtime/cancellation.hpp"
#include "kirav/runtime/executor.hpp"

namespace kirav::app {
namespace {

// One scripted reply, usually written as a brace list in field order: {0, "", false, true} hangs
// and {0, "", true} is refused. A refusal is raised on opening, so it wins over the other fields.
struct Answer {
  int status = 200;
  std::string body;
  bool refuse = false;
  bool hang = false;  // never answers until stopped
};

// Plays the application API: one answer per request, in order.
class ApiPeer final : public runtime::HttpClient {
 public:
  explicit ApiPeer(std::vector<Answer> answers) : answers_(std::move(answers)) {}
  // Each opened request in order; its size also selects the next answer.
  std::vector<runtime::HttpRequest> requests;

  std::unique_ptr<runtime::HttpTransfer> open(runtime::HttpRequest request) override {
    // The last answer repeats once the list is used up: with two answers, requests 0, 1 and 2 get
    // answers 0, 1 and 1. An empty list makes at() throw.
    const Answer a = answers_.at(std::min(requests.size(), answers_.size() - 1));
    // Recorded after the answer is picked, since the pick uses the old size, and before the
    // refusal, so that refused requests are logged too.
    requests.push_back(request);
    if (a.refuse) throw runtime::HttpError(runtime::HttpErrorCode::Refused, "refused");
    // Hands over the whole text on the first read with the flag already true; later reads give an
    // empty piece.
    struct Body final : runtime::HttpBody {
      std::string text;
      bool done = false;
      runtime::HttpBodyPiece read(std::stop_token) override {
        if (done) return {{}, true};
        done = true;
        return {runtime::Bytes(text.begin(), text.end()), true};
      }
      void cancel() override {}
    };
    struct Transfer final : runtime::HttpTransfer {
      Answer answer;
      runtime::HttpResponse send(std::stop_token stop) override {
        // Only the stop token ends this wait, as cancel() does nothing here. The job runs on the
        // thread that calls runAll, so the stop has to be requested before that or the test never
        // returns.
        if (answer.hang) {
          while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          throw runtime::HttpError(runtime::HttpErrorCode::Cancelled, "cancelled");
        }
        runtime::HttpResponse r;
        r.status = answer.status;
        auto body = std::make_unique<Body>();
        body->text = answer.body;
        r.body = std::move(body);
        return r;
      }
      void cancel() override {}
    };
    auto t = std::make_unique<Transfer>();
    t->answer = a;
    return t;
  }

 private:
  std::vector<Answer> answers_;
};

// A manual core thread and pool, and the events published on them.
struct Threads {
  runtime::ManualExecutor core;
  runtime::ManualCalculationPool calc;
  std::vector<runtime::Json> published;
  // The result points into this object and captures it, so a Threads must outlive the store that
  // uses it; the tests declare it before the store for that reason.
  CoreThreads threads() {
    return {&core, &calc, [this](const runtime::Json& s, std::uint64_t) { published.push_back(s); }};
  }
};

// Each case is one bootstrap attempt; a null stage marks the one that succeeds, and the others
// name the stage their single failure report must carry.
TEST(ReaderBootstrap, OutcomesTextsAndStages) {
  struct Case {
    const char* what;
    std::vector<Answer> answers;
    std::string base;
    std::string status;
    std::string_view error;
    const char* stage;
  };
  const Case cases[] = {
      {"token", {{200, R"({"accessToken":"abc.def.ghi"})"}}, "https://api.example.test", "ready", "", nullptr},
      {"blank token",
       {{200, R"({"accessToken":"  "})"}},
       "https://api.example.test",
       "unavailable",
       kReaderUnreachable,
       "validation"},
      {"no token",
       {{200, R"({"token":"x"})"}},
       "https://api.example.test",
       "unavailable",
       kReaderUnreachable,
       "validation"},
      {"server error", {{503, "{}"}}, "https://api.example.test", "unavailable", kReaderUnreachable, "response"},
      {"not json", {{200, "<html>"}}, "https://api.example.test", "unavailable", kReaderUnreachable, "response"},
      {"refused", {{0, "", true}}, "https://api.example.test", "unavailable", kReaderUnreachable, "request"},
      {"no setting", {{200, "{}"}}, "", "unavailable", kReaderUnreachable, "configuration"},
      {"plain http", {{200, "{}"}}, "http://api.example.test", "unavailable", kReaderUnreachable, "configuration"},
      {"too slow", {{0, "", false, true}}, "https://api.example.test", "unavailable", kReaderTimeout, "timeout"},
  };
  for (const auto& c : cases) {
    auto peer = std::make_shared<ApiPeer>(c.answers);
    std::vector<FailureReport> reports;
    Threads t;
    // The 100 is the time limit in milliseconds, matched by the advance(100) below.
    ReaderBootstrapStore store({peer, c.base, false, 100, [&](const FailureReport& r) { reports.push_back(r); }},
                               t.threads());
    EXPECT_EQ(store.snapshot()["status"], "loading");
    t.core.post([&] { store.start(); });
    t.core.runPending();
    const bool hangs = c.answers.front().hang;
    if (!hangs) t.calc.runAll();  // a hanging request is only run once the time limit stopped it
    // Reaching the limit times out the hanging case. The other cases reach the same instant but
    // must keep their own outcome, so "token" still ends as ready.
    t.core.advance(100);
    // Runs the hanging request now that it is stopped; its late cancellation must add no second
    // report and leave the timeout status in place.
    t.calc.runAll();
    t.core.runPending();
    const auto s = store.snapshot();
    ASSERT_FALSE(t.published.empty()) << c.what;
    EXPECT_EQ(t.published.back(), s) << c.what << ": the last event is the final status";
    EXPECT_EQ(s["status"], c.status) << c.what;
    if (c.stage) {
      EXPECT_EQ(s["error"], std::string(c.error)) << c.what;
      ASSERT_EQ(reports.size(), 1u) << c.what;
      EXPECT_EQ(reports[0].operation, "reader_bootstrap");
      EXPECT_EQ(reports[0].stage, c.stage) << c.what;
      EXPECT_EQ(reports[0].name, std::string(c.stage) == "timeout" ? "TimeoutError" : "Error") << c.what;
      EXPECT_FALSE(store.token());
    } else {
      EXPECT_EQ(s["error"], nullptr);
      EXPECT_EQ(store.token(), "abc.def.ghi");
      EXPECT_FALSE(s.contains("token")) << "the token stays in the core";
      ASSERT_EQ(peer->requests.size(), 1u);
      const auto& r = peer->requests[0];
      EXPECT_EQ(r.method, "POST");
      EXPECT_EQ(r.url, "https://api.example.test/auth/user");
      EXPECT_EQ(std::string(r.body->begin(), r.body->end()), R"({"userType":"anonUser"})");
      EXPECT_EQ(runtime::findHeader(r.headers, "content-type"), "application/json");
      EXPECT_FALSE(runtime::findHeader(r.headers, "authorization"));
    }
  }
}

TEST(ReaderBootstrap, ARetryReplacesTheAttemptUnderWay) {
  auto peer = std::make_shared<ApiPeer>(std::vector<Answer>{{0, "", false, true}, {200, R"({"accessToken":"t2"})"}});
  Threads t;
  ReaderBootstrapStore store({peer, "https://api.example.test", false, 10'000, {}}, t.threads());
  t.core.post([&] { store.start(); });
  // Advancing the clock also runs the posted start, which queues the first request; the pool has
  // not run it yet.
  t.core.advance(20);
  t.core.post([&] { store.start(); });  // stops the hanging attempt
  t.core.runPending();
  EXPECT_TRUE(t.calc.stopRequested(0));
  // Both queued attempts run here. The token t2 exists only in the second answer, so finding it
  // proves that the retry supplied the result.
  t.calc.runAll();
  t.core.runPending();
  EXPECT_EQ(store.snapshot()["status"], "ready");
  EXPECT_EQ(store.token(), "t2");
  // The first attempt's time limit was dropped with it: nothing changes when it would have run.
  t.core.advance(20'000);
  EXPECT_EQ(store.snapshot()["status"], "ready");
}

TEST(ReaderBootstrap, TheTimeLimitIsATimerOnTheCoreClock) {
  auto peer = std::make_shared<ApiPeer>(std::vector<Answer>{{0, "", false, true}});
  Threads t;
  ReaderBootstrapStore store({peer, "https://api.example.test", false, kReaderTimeoutMs, {}}, t.threads());
  t.core.post([&] { store.start(); });
  // One millisecond short of the limit must still be loading; the single millisecond after it must
  // flip the status.
  t.core.advance(kReaderTimeoutMs - 1);
  EXPECT_EQ(store.snapshot()["status"], "loading");
  t.core.advance(1);
  EXPECT_EQ(store.snapshot()["status"], "unavailable");
  EXPECT_EQ(store.snapshot()["error"], std::string(kReaderTimeout));
  // The pool is never run in this test, so the timeout cannot depend on the request noticing the
  // stop.
  EXPECT_TRUE(t.calc.stopRequested(0)) << "the request is told to stop";
  // The exact list also rules out a repeated event for either status.
  const std::vector<std::string> statuses{"loading", "unavailable"};
  ASSERT_EQ(t.published.size(), statuses.size());
  for (std::size_t i = 0; i < statuses.size(); ++i) EXPECT_EQ(t.published[i]["status"], statuses[i]);
}

TEST(PublicDestinations, TheRecoveryViewNamesTheDestination) {
  // The name and canonical link are echoed from the destination; the title and the button texts
  // come from the function itself.
  const auto v = destinationRecoveryView({"Privacy", "/profile/about", "https://kirav.sh/privacy", true});
  EXPECT_EQ(v["title"], "Something went wrong");
  EXPECT_EQ(v["name"], "Privacy");
  EXPECT_EQ(v["canonical"], "https://kirav.sh/privacy");
  EXPECT_EQ(v["retry"], "Try again");
  EXPECT_EQ(v["copy"], "Copy link");
}

}  // namespace
}  // namespace kirav::app
