/*
 * Runs the report controller against a scripted engine, store and research, and checks its
 * snapshots from preparing to a finished or failed PDF, then the saving of that PDF and the
 * remembered report kind. Most tests use a Fixture whose core executor and calculation pool are
 * moved by hand, so a test can inspect or interrupt the state between two steps. The Fixture also
 * checks every published snapshot against the snapshot schema. The last test repeats cancel and
 * restart on real threads, where the controller is created, used and destroyed in tasks posted to
 * the core.
 */
#include "kirav/app/report-controller.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <future>
#include <sstream>

#include "commands/schemas.hpp"
#include "kirav/engine/time-zones.hpp"
#include "kirav/reports/report-options.hpp"
#include "kirav/runtime/bytes.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

constexpr std::int64_t kNow = 1767225600000;  // 2026-01-01T00:00:00Z, the study date

reports::ReportProfile sampleProfile() {
  // This instant is 1990-05-01T05:30Z, or 11:00 local time at 330 minutes ahead of UTC. It is the
  // source of the 1990-05-01 in the expected file names.
  const engine::Instant birth = 641539800000;
  return {"Asha Rao",     "female", engine::toIsoString(birth), 18.5204, 73.8567,
          "Asia/Kolkata", 330,      "Pune, Maharashtra, India"};
}

// Starts with %PDF- and ends with %%EOF plus a newline, so it passes isReportOutputPdf(); other
// bytes would end the generation in an error.
runtime::Bytes samplePdf() { return runtime::bytesOf("%PDF-1.7\n1 0 obj\n<<>>\nendobj\n%%EOF\n"); }

// An engine that plays its script: progress steps (each followed by the test's hook), then an outcome.
struct FakeEngine final : ReportEngine {
  struct Step {
    std::string stage;
    std::optional<int> completed, total;
  };
  std::vector<Step> steps;
  // Runs inside generate(), while the controller is still waiting for the engine. Tests use it to
  // flush the core or to cancel in the middle of rendering.
  std::function<void()> afterStep;
  std::optional<std::string> failWith;  // an engine failure code
  bool throws = false;
  runtime::Bytes bytes = samplePdf();
  // Filled on entry to generate(), before any step or failure, so an empty list proves that the
  // engine was not reached.
  std::vector<std::string> kinds;  // of every request

  reports::ReportEngineOutcome generate(const reports::PreparedReport& content, std::string_view kind,
                                        reports::ReportDisplay, const reports::ReportRequestOptions& options) override {
    kinds.emplace_back(kind);
    // The script has a fixed order of precedence: all steps play first, then a throw beats a stop
    // request, and a stop request beats failWith. A cancel made in the hook therefore lets the
    // remaining steps run and is noticed after the last one.
    for (const auto& s : steps) {
      options.progress(s.stage, s.completed, s.total);
      if (afterStep) afterStep();
    }
    if (throws) throw std::runtime_error("engine broke");
    if (options.stop.stop_requested()) return {std::nullopt, reports::ReportEngineError{"cancelled", "", ""}};
    if (failWith) return {std::nullopt, reports::ReportEngineError{*failWith, "layout", ""}};
    return {reports::ReportPdf{bytes, content->at("filename").get<std::string>()}, std::nullopt};
  }
};

// A store whose reads and writes can fail.
struct FlakyStore final : runtime::KeyValueStore {
  // Tests seed and read this store directly, so the two failure flags affect the controller's
  // access but not their own.
  runtime::MemoryKeyValueStore inner;
  bool failReads = false;
  bool failWrites = false;
  std::optional<std::string> get(std::string_view key) override {
    if (failReads) throw runtime::StorageError("unreadable");
    return inner.get(key);
  }
  void set(std::string_view key, std::string_view value) override {
    if (failWrites) throw runtime::StorageError("full");
    inner.set(key, value);
  }
  void remove(std::string_view key) override { inner.remove(key); }
  std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) override { return inner.list(prefix); }
};

struct Fixture {
  std::shared_ptr<FlakyStore> store = std::make_shared<FlakyStore>();
  std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
  // The controller keeps pointers to this executor and to the pool. It is declared after both, and
  // members are destroyed in reverse order, so it goes first. The callbacks also hold the
  // Fixture's address, so a Fixture has to stay where it was built.
  runtime::ManualExecutor core{kNow};
  runtime::ManualCalculationPool calc;
  std::vector<Json> published;
  std::vector<std::string> events;
  ReportServices services() {
    ReportServices s;
    s.store = store;
    // This clock stands still at kNow even when a test advances the core executor.
    s.clock = [] { return kNow; };
    s.engine = engine;
    s.observer = [this](const ReportLifecycleEvent& e) { events.push_back(e.name); };
    return s;
  }
  std::unique_ptr<ReportController> controller;
  // The adjust function runs before the controller is built, because the services are moved into
  // it. That is the point at which a test can add research, output handlers or another observer.
  explicit Fixture(std::function<void(ReportServices&)> adjust = {}) {
    auto s = services();
    if (adjust) adjust(s);
    controller = std::make_unique<ReportController>(
        std::move(s), CoreThreads{&core, &calc, [this](const Json& snapshot, std::uint64_t) {
                                    if (const auto fault = reportSnapshotSchema().validate(snapshot))
                                      ADD_FAILURE() << fault->text() << "\n" << snapshot.dump();
                                    published.push_back(snapshot);
                                  }});
  }
  void settle() {
    // Work passes back and forth between pool and core, so the loop ends after a round in which
    // neither ran anything. The sum calls both in every round; a short-circuiting || would skip
    // the core whenever the pool had work.
    while (calc.runAll() + core.runPending() > 0) {
    }
  }
  Json generate(std::string kind, std::optional<std::string> account = std::nullopt) {
    // Starts the generation and runs it to its end, so the caller sees just the final state. Tests
    // that look at or disturb an earlier phase call the controller directly.
    controller->generate(ReportInput{sampleProfile(), {}, std::move(kind), std::move(account)});
    settle();
    return controller->snapshot();
  }
  Json output(std::string_view action) {
    // Stays null if the controller gives no answer. The callback writes to this local by
    // reference, so settle() has to run before the function returns.
    Json answer;
    controller->output(action, [&](const Json& a) { answer = a; });
    settle();
    return answer;
  }
};

TEST(ReportController, OnePageGoesFromPreparingThroughRenderingToReady) {
  Fixture f;
  f.controller->generate(ReportInput{sampleProfile(), {}, "one-page", std::nullopt});
  // Read before settle(), which shows that generate() moves to preparing within the call itself,
  // before any queued work has run.
  EXPECT_EQ(f.controller->snapshot()["phase"], "preparing");
  EXPECT_EQ(f.controller->snapshot()["progress"], 0);
  EXPECT_EQ(f.controller->snapshot()["message"], "Preparing report…");
  f.settle();
  const Json ready = f.controller->snapshot();
  EXPECT_EQ(ready["phase"], "ready");
  EXPECT_EQ(ready["progress"], 100);
  EXPECT_EQ(ready["filename"], "Asha-Rao-1990-05-01-one-page-kundali.pdf");
  EXPECT_TRUE(ready["error"].is_null());
  EXPECT_EQ(f.engine->kinds, std::vector<std::string>{"one-page"});
  // No engine steps are scripted here, so the single stage event does not come from engine
  // progress.
  EXPECT_EQ(f.events,
            (std::vector<std::string>{"pdf_generation_started", "pdf_generation_stage", "pdf_generation_succeeded"}));
  // Every phase the page was sent, in order, without repeats.
  std::vector<std::string> phases;
  // Neighbouring snapshots of the same phase are folded into one, since a phase may be sent
  // several times with new progress. A return to an earlier phase would still show up as an extra
  // entry.
  for (const auto& s : f.published)
    if (phases.empty() || phases.back() != s["phase"]) phases.push_back(s["phase"]);
  EXPECT_EQ(phases, (std::vector<std::string>{"preparing", "rendering", "ready"}));
}

TEST(ReportController, EngineProgressMapsToMessagesAndPercentages) {
  struct Case {
    FakeEngine::Step step;
    Json progress;
    std::string messageId;
  };
  // Rendering a guidebook runs from 30 to 95 percent, so 1 of 4 gives 30 + 65 / 4 = 46.25, shown
  // as 46, and 2 of 4 gives 62.5, shown as 63. The stage picks the message and does not affect the
  // number. A count beyond the total, such as 9 of 4, is held at 95, which leaves 100 for the
  // finished PDF.
  const std::vector<Case> cases = {
      {{"fonts_failed", 0, 4}, 30, "report.fonts"},
      {{"artwork_failed", 1, 4}, 46, "report.artwork"},
      {{"layout_failed", 2, 4}, 63, "report.drawing"},
      {{"encoding_failed", 4, 4}, 95, "report.saving"},
      {{"layout_failed", std::nullopt, std::nullopt}, nullptr, "report.drawing"},
      // A total of 0 gives no number, never NaN.
      {{"layout_failed", 1, 0}, nullptr, "report.drawing"},
      {{"layout_failed", 9, 4}, 95, "report.drawing"},
  };
  Fixture f;
  std::vector<Json> seen;
  for (const auto& c : cases) f.engine->steps.push_back(c.step);
  f.engine->afterStep = [&] {
    // Progress reaches the snapshot through the core, so the core is flushed first; otherwise the
    // snapshot would lag behind the step. The live snapshot is read instead of the published list
    // because publishing is rate limited and the clock does not move here.
    f.core.runPending();
    seen.push_back(f.controller->snapshot());
  };
  const Json ready = f.generate("guidebook");
  // An assertion that stops the test, because the loop below indexes seen by the case number.
  ASSERT_EQ(seen.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i]["phase"], "rendering");
    EXPECT_EQ(seen[i]["progress"], cases[i].progress);
    EXPECT_EQ(seen[i]["messageId"], cases[i].messageId);
  }
  EXPECT_EQ(ready["progress"], 100);
}

TEST(ReportController, ProgressSnapshotsAreAtMostTwentyASecond) {
  Fixture f;
  // The hook flushes the core after each of the forty steps, so without a limit there would be
  // roughly one rendering snapshot per step.
  for (int i = 0; i < 40; ++i) f.engine->steps.push_back({"layout_failed", i, 40});
  f.engine->afterStep = [&] { f.core.runPending(); };
  f.generate("guidebook");
  std::size_t rendering = 0;
  for (const auto& s : f.published) rendering += s["phase"] == "rendering";
  // The phase change itself, then nothing more within the same 50 ms (the clock stood still).
  EXPECT_LE(rendering, 2u);
  // The final state must get through even though it falls in the same 50 ms as the last progress.
  EXPECT_EQ(f.published.back()["phase"], "ready");
}

TEST(ReportController, FailuresEndIdleWithTheirOwnMessage) {
  struct Case {
    std::string name;
    std::function<void(FakeEngine&)> arrange;
    Json error;
  };
  // Known codes have their own text, while an unknown code and a thrown exception share the
  // general one. A cancelled engine ends idle with no error at all. In the last case the engine
  // reports success, but its bytes fail the PDF check, so the result is still refused.
  const std::vector<Case> cases = {
      {"layout", [](FakeEngine& e) { e.failWith = "layout_failed"; },
       "The report could not be laid out. Retry generation to resume saved progress."},
      {"timeout", [](FakeEngine& e) { e.failWith = "worker_timeout"; },
       "PDF generation took too long. Retry generation to resume saved progress."},
      {"unknown code", [](FakeEngine& e) { e.failWith = "exploded"; },
       "The PDF could not be prepared. Retry generation to resume saved progress."},
      {"engine throws", [](FakeEngine& e) { e.throws = true; },
       "The PDF could not be prepared. Retry generation to resume saved progress."},
      {"engine cancelled", [](FakeEngine& e) { e.failWith = "cancelled"; }, nullptr},
      {"not a PDF", [](FakeEngine& e) { e.bytes = runtime::bytesOf("<html></html>"); },
       "The saved report could not be read. Reload the page and retry generation."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    c.arrange(*f.engine);
    const Json s = f.generate("one-page");
    EXPECT_EQ(s["phase"], "idle");
    EXPECT_TRUE(s["progress"].is_null());
    EXPECT_EQ(s["error"], c.error);
    EXPECT_TRUE(s["filename"].is_null());
  }
}

TEST(ReportController, PhaladeshSignedOutEndsWithTheSessionText) {
  Fixture f;
  f.controller->generate(ReportInput{sampleProfile(), {}, "d1-phaladesh", std::nullopt});
  // Read before settle(): without an account this kind is refused inside generate(), and no work
  // has to run first. Settling afterwards confirms that nothing was left queued that would reach
  // the engine.
  const Json s = f.controller->snapshot();
  EXPECT_EQ(s["phase"], "idle");
  EXPECT_EQ(s["error"], "Your session expired. Sign in again, then retry.");
  f.settle();
  EXPECT_TRUE(f.engine->kinds.empty());
  EXPECT_EQ(f.events.back(), "pdf_generation_failed");
}

TEST(ReportController, CancelDuringPreparationDropsTheStaleResult) {
  Fixture f;
  f.controller->generate(ReportInput{sampleProfile(), {}, "one-page", std::nullopt});
  // The cancel comes before any queued work has run. settle() then runs what is left, and none of
  // it may start the engine or bring the report back.
  f.controller->cancel();
  f.settle();
  const Json s = f.controller->snapshot();
  EXPECT_EQ(s["phase"], "idle");
  EXPECT_TRUE(s["error"].is_null());
  EXPECT_TRUE(f.engine->kinds.empty());
}

TEST(ReportController, CancelWhileRenderingDisposesTheLateOutput) {
  Fixture f;
  f.engine->steps = {{"layout_failed", 1, 2}};
  // By now the engine has been called, so the cancel cannot prevent the run. Whatever the engine
  // still returns must not become the output or turn the phase to ready.
  f.engine->afterStep = [&] { f.controller->cancel(); };
  const Json s = f.generate("one-page");
  EXPECT_EQ(s["phase"], "idle");
  EXPECT_TRUE(s["filename"].is_null());
  EXPECT_TRUE(s["error"].is_null());
  EXPECT_FALSE(f.controller->outputPdf());
}

TEST(ReportController, PageHiddenCancelsOnlyWorkingGenerations) {
  Fixture f;
  f.generate("one-page");
  f.controller->pageHidden();
  EXPECT_EQ(f.controller->phase(), "ready");  // a finished PDF stays
  // Replaces the finished report with a working one, so the same call that left the ready PDF
  // alone now has something to cancel. The engine list keeps just the first kind because this
  // generation is stopped before rendering.
  f.controller->generate(ReportInput{sampleProfile(), {}, "guidebook", std::nullopt});
  f.controller->pageHidden();
  f.settle();
  EXPECT_EQ(f.controller->phase(), "idle");
  EXPECT_EQ(f.engine->kinds, std::vector<std::string>{"one-page"});
}

TEST(ReportController, ASecondGenerateWhileWorkingDoesNothing) {
  Fixture f;
  const ReportInput input{sampleProfile(), {}, "one-page", std::nullopt};
  f.controller->generate(input);
  // The input is equal to the running one, so the call is ignored and the first generation carries
  // on to ready.
  f.controller->generate(input);
  f.settle();
  EXPECT_EQ(f.engine->kinds.size(), 1u);
  EXPECT_EQ(f.controller->phase(), "ready");
}

TEST(ReportController, ANewInputResetsTheRunningGeneration) {
  Fixture f;
  f.controller->generate(ReportInput{sampleProfile(), {}, "one-page", std::nullopt});
  // Differing in kind alone is enough to count as a new input. The first generation is dropped
  // and, as nothing has been settled yet, it does not get as far as the engine.
  f.controller->generate(ReportInput{sampleProfile(), {}, "guidebook", std::nullopt});
  f.settle();
  EXPECT_EQ(f.engine->kinds, std::vector<std::string>{"guidebook"});
  EXPECT_EQ(f.controller->snapshot()["filename"], "Asha-Rao-1990-05-01-kundali-guidebook.pdf");
}

TEST(ReportController, ClearAndDetachDropTheOutput) {
  for (const bool detach : {false, true}) {
    Fixture f;
    f.generate("one-page");
    // Makes sure that there is an output to drop; without it the last check would pass for a
    // generation that had failed.
    ASSERT_TRUE(f.controller->outputPdf());
    detach ? f.controller->detach() : f.controller->clearGeneration();
    EXPECT_EQ(f.controller->phase(), "idle");
    EXPECT_FALSE(f.controller->outputPdf());
  }
}

TEST(ReportController, AFailingObserverNeverDisturbsTheGeneration) {
  // The observer throws on every event, from the start to the success, and the generation must
  // still reach ready.
  Fixture f([](ReportServices& s) { s.observer = [](const ReportLifecycleEvent&) { throw std::runtime_error("x"); }; });
  EXPECT_EQ(f.generate("one-page")["phase"], "ready");
}

TEST(ReportController, AnInvalidBirthRecordIsRefusedWithItsMessage) {
  Fixture f;
  auto profile = sampleProfile();
  // An unknown time zone is found before rendering, so the user gets the message about the birth
  // record and the engine is not called.
  profile.timezone = "Not/AZone";
  f.controller->generate(ReportInput{profile, {}, "one-page", std::nullopt});
  f.settle();
  EXPECT_EQ(f.controller->snapshot()["error"], "Check the birth record and report settings before trying again.");
  EXPECT_TRUE(f.engine->kinds.empty());
}

// ---- The research step ----

// Plays back a saved completed research (of a Delhi birth), or fails as told.
struct FixtureResearch final : ReportResearch {
  std::optional<std::string> who = "user-1";
  std::string failWith;
  bool noSummary = false;
  std::optional<std::string> account() override { return who; }
  // Reports nine steps, then returns results, summary and error code in that order. With failWith
  // set it gives the code alone and does not read the saved file. With noSummary it keeps the
  // results and has no error code, so the controller must notice the null summary by itself.
  Outcome run(const Json&, std::stop_token, const std::function<void(int, std::string_view)>& progress) override {
    for (int done = 1; done <= 9; ++done) progress(done, "researching");
    if (!failWith.empty()) return {std::nullopt, std::nullopt, failWith};
    std::ifstream in(std::string(KIRAV_SOURCE_ROOT) + "/cli/tests/fixtures/research-1990-05-01-delhi.json");
    std::stringstream text;
    text << in.rdbuf();
    Json record = Json::parse(text.str());
    return {record["results"], noSummary ? Json(nullptr) : record["summary"], {}};
  }
};

reports::ReportProfile delhiProfile() {
  // Has to describe the same birth as the saved research file, because research that belongs to
  // another chart is refused before layout.
  return {"Ravi", std::nullopt, "1990-05-01T01:00:00.000Z", 28.6, 77.2, "Asia/Kolkata", 330, "New Delhi, India"};
}

TEST(ReportResearchStep, PhaladeshGoesThroughResearchAndSummaryToReady) {
  auto research = std::make_shared<FixtureResearch>();
  Fixture f([&](ReportServices& s) { s.research = research; });
  std::vector<Json> seen;
  f.engine->steps = {{"layout_failed", 1, 2}};
  f.engine->afterStep = [&] {
    f.core.runPending();
    seen.push_back(f.controller->snapshot());
  };
  // The account is the one FixtureResearch reports as signed in. Without an account this kind
  // would end at once with the session message.
  f.controller->generate(ReportInput{delhiProfile(), {}, "d1-phaladesh", "user-1"});
  EXPECT_TRUE(f.controller->snapshot()["progress"].is_null());  // no number while preparing
  f.settle();
  const Json s = f.controller->snapshot();
  ASSERT_EQ(s["phase"], "ready") << s.dump();
  EXPECT_EQ(s["filename"], "Ravi-1990-05-01-kundali-guidebook-plus-d1-phaladesh.pdf");
  EXPECT_EQ(f.engine->kinds, std::vector<std::string>{"d1-phaladesh"});
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0]["progress"], 50 + 23);  // base 50, half of the remaining 45, rounded
  std::vector<std::string> phases;
  for (const auto& p : f.published)
    if (phases.empty() || phases.back() != p["phase"]) phases.push_back(p["phase"]);
  EXPECT_EQ(phases, (std::vector<std::string>{"preparing", "research", "summary", "rendering", "ready"}));
}

TEST(ReportResearchStep, ResearchFailuresEndIdleWithTheirMessage) {
  struct Case {
    std::string name;
    std::function<void(FixtureResearch&)> arrange;
    Json error;
  };
  // The first case finishes without an error code but has no summary, and the second fails with a
  // code. Both must give the same message and stop before the engine.
  const std::vector<Case> cases = {
      {"no summary", [](FixtureResearch& r) { r.noSummary = true; },
       "Research could not finish. Review the errors below, then retry generation. Your retrieved verses are still "
       "available."},
      {"research error", [](FixtureResearch& r) { r.failWith = "report.research-incomplete"; },
       "Research could not finish. Review the errors below, then retry generation. Your retrieved verses are still "
       "available."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto research = std::make_shared<FixtureResearch>();
    c.arrange(*research);
    Fixture f([&](ReportServices& s) { s.research = research; });
    const Json s = [&] {
      f.controller->generate(ReportInput{delhiProfile(), {}, "d1-phaladesh", "user-1"});
      f.settle();
      return f.controller->snapshot();
    }();
    EXPECT_EQ(s["phase"], "idle");
    EXPECT_EQ(s["error"], c.error);
    EXPECT_TRUE(f.engine->kinds.empty());
  }
}

TEST(ReportResearchStep, AResearchOfAnotherChartIsRefusedBeforeLayout) {
  auto research = std::make_shared<FixtureResearch>();
  Fixture f([&](ReportServices& s) { s.research = research; });
  f.controller->generate(ReportInput{sampleProfile(), {}, "d1-phaladesh", "user-1"});  // a Pune birth
  f.settle();
  // The id has the form of an engine failure although the engine was not called; the mismatch is
  // found while the report is being prepared.
  EXPECT_EQ(f.controller->snapshot()["errorId"], "report.engine.invalid_report");
  EXPECT_TRUE(f.engine->kinds.empty());
}

// ---- Outputs ----

struct SaveScript {
  // By default the dialog answers with a ticket and the write succeeds. A null success stands for
  // a dialog that the user cancelled.
  Outcome choose = Outcome::success(Json("0b6f3c52-8a34-4d7e-9b11-2f3c4d5e6f70"));
  Outcome commit = Outcome::success(nullptr);
  int commits = 0;
  int discards = 0;
  runtime::Bytes written;
};

// Every handler holds the same shared script, so the counters and written bytes can still be read
// after the handlers are gone. The handlers reply within the call, which means a save needs no
// outside event to finish.
ReportCommandHandlers handlersOf(std::shared_ptr<SaveScript> script) {
  ReportCommandHandlers h;
  h.chooseDestination = [script](std::string, Reply reply) { reply(script->choose); };
  h.commit = [script](std::optional<std::string>, std::vector<std::uint8_t> bytes, Reply reply) {
    ++script->commits;
    script->written = std::move(bytes);
    reply(script->commit);
  };
  h.discard = [script](std::string, Reply reply) {
    ++script->discards;
    reply(Outcome::success(nullptr));
  };
  return h;
}

TEST(ReportOutput, SaveInTheWindowRunsChooseCommitAndAlwaysDiscard) {
  struct Case {
    std::string name;
    Outcome choose;
    Outcome commit;
    Json code;
    Json error;
    int commits, discards;
  };
  const std::string ticket = "0b6f3c52-8a34-4d7e-9b11-2f3c4d5e6f70";
  // A null code means success. Once a valid ticket exists, commit runs once and discard follows
  // once, whether the write succeeded, expired or failed. Without a valid ticket neither runs: the
  // uppercase ticket is refused as malformed. A cancelled save leaves no error in the snapshot,
  // while busy and failed do, and other dialog failures such as invalid_pdf are reported as
  // failed.
  const std::vector<Case> cases = {
      {"saved", Outcome::success(Json(ticket)), Outcome::success(nullptr), nullptr, nullptr, 1, 1},
      {"dialog cancelled", Outcome::success(nullptr), Outcome::success(nullptr), "cancelled", nullptr, 0, 0},
      {"dialog busy", Outcome::failure("busy"), Outcome::success(nullptr), "busy", "Something went wrong", 0, 0},
      {"dialog failed", Outcome::failure("invalid_pdf"), Outcome::success(nullptr), "failed", "Something went wrong", 0,
       0},
      {"malformed ticket", Outcome::success(Json("0B6F3C52-8A34-4D7E-9B11-2F3C4D5E6F70")), Outcome::success(nullptr),
       "failed", "Something went wrong", 0, 0},
      {"ticket expired", Outcome::success(Json(ticket)), Outcome::failure("cancelled"), "cancelled", nullptr, 1, 1},
      {"write failed", Outcome::success(Json(ticket)), Outcome::failure("failed"), "failed", "Something went wrong", 1,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto script = std::make_shared<SaveScript>();
    script->choose = c.choose;
    script->commit = c.commit;
    Fixture f([&](ReportServices& s) { s.outputs.saveHandlers = [script] { return handlersOf(script); }; });
    f.generate("one-page");
    const Json answer = f.output("save");
    EXPECT_EQ(answer["ok"], c.code.is_null());
    EXPECT_EQ(answer["code"], c.code);
    const Json s = f.controller->snapshot();
    // A save that fails does not cost the user the report: the phase stays ready, so the save can
    // be tried again.
    EXPECT_EQ(s["phase"], "ready");
    EXPECT_EQ(s["error"], c.error);
    EXPECT_EQ(script->commits, c.commits);
    EXPECT_EQ(script->discards, c.discards);
    if (c.commits) {
      EXPECT_EQ(script->written, samplePdf());
    }
  }
}

TEST(ReportOutput, AnOutputDisposedWhileTheDialogIsOpenIsNotWritten) {
  auto script = std::make_shared<SaveScript>();
  // The handlers need the Fixture, but they are passed to its constructor, so they capture this
  // pointer by reference and it is filled in afterwards. It must be set before the first save.
  Fixture* fixture = nullptr;
  Fixture f([&](ReportServices& s) {
    s.outputs.saveHandlers = [script, &fixture] {
      auto h = handlersOf(script);
      // The scripted handler is copied first because its slot is replaced next; the replacement
      // calls the copy from a posted task.
      auto choose = h.chooseDestination;
      h.chooseDestination = [choose, &fixture](std::string name, Reply reply) {
        // The dialog answers later, after the user chose another kind.
        fixture->core.post([choose, name, reply] { choose(name, reply); });
      };
      return h;
    };
  });
  fixture = &f;
  f.generate("one-page");
  Json answer;
  // Calls the controller directly, since f.output() would settle and let the dialog answer before
  // the report is cleared.
  f.controller->output("save", [&](const Json& a) { answer = a; });
  f.controller->clear();  // the user cleared while the dialog was open
  EXPECT_EQ(f.controller->phase(), "idle");
  f.settle();
  EXPECT_EQ(answer["code"], "cancelled");
  EXPECT_EQ(script->commits, 0);
  // The ticket arrives after the output is gone. Nothing is written, yet the ticket still has to
  // be given back.
  EXPECT_EQ(script->discards, 1);
}

TEST(ReportOutput, BrowserDownloadsAreHandedOutOnce) {
  Fixture f([](ReportServices& s) { s.outputs.browserDownloads = true; });
  f.generate("one-page");
  const Json answer = f.output("save");
  ASSERT_EQ(answer["ok"], true);
  const std::string token = answer["download"]["token"];
  EXPECT_EQ(answer["download"]["filename"], "Asha-Rao-1990-05-01-one-page-kundali.pdf");
  const auto first = reportDownloads().take(token, f.core.clock().monotonicMs());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->bytes, samplePdf());
  // The clock has not moved, so this second take fails because the token was used and not because
  // it expired.
  EXPECT_FALSE(reportDownloads().take(token, f.core.clock().monotonicMs()));
  // An offer not taken within its minute is gone.
  EXPECT_EQ(f.output("share")["ok"], true);  // the page shares what it fetched, where it can
  const std::string late = f.output("preview")["download"]["token"];
  // Time has not moved since the offer, so this asks at exactly kLifetimeMs, and an offer of that
  // age already counts as expired.
  EXPECT_FALSE(reportDownloads().take(late, f.core.clock().monotonicMs() + ReportDownloads::kLifetimeMs));
}

TEST(ReportOutput, WindowActionsThatCannotWorkSaySo) {
  struct Case {
    std::string action;
    std::string code;
  };
  // This Fixture has neither save handlers nor browser downloads. The controller answers an
  // unknown action such as fax with unavailable, whereas the report_output command refuses an
  // unknown action as invalid arguments.
  for (const auto& c : std::vector<Case>{{"print", "popup_blocked"},
                                         {"preview", "popup_blocked"},
                                         {"share", "unavailable"},
                                         {"fax", "unavailable"}}) {
    SCOPED_TRACE(c.action);
    Fixture f;
    f.generate("one-page");
    EXPECT_EQ(f.output(c.action)["code"], c.code);
    EXPECT_EQ(f.controller->phase(), "ready");
  }
  Fixture idle;
  EXPECT_EQ(idle.output("save")["code"], "unavailable");  // nothing to save yet
}

TEST(ReportOutput, PdfRule) {
  struct Case {
    std::string bytes;
    bool ok;
  };
  // The header must come first, and after %%EOF only white space may follow, which here includes
  // vertical tab, form feed and the single byte 0xA0. In the last case the 5-byte marker and 1020
  // spaces make 1025 bytes, so the marker starts one byte outside the searched end.
  const std::vector<Case> cases = {
      {"%PDF-1.7\n%%EOF", true},
      {"%PDF-1.7\n%%EOF\r\n\t \x0b\f", true},
      {"%PDF-1.7\n%%EOF\xa0", true},
      {"", false},
      {"%PDF", false},
      {"%PDF-1.7\n", false},
      {"%PDF-1.7\n%%EOF\nx", false},
      {"PDF-1.7\n%%EOF", false},
      {"%PDF-" + std::string(2000, 'x') + "%%EOF" + std::string(1020, ' '), false},  // %%EOF before the last 1024
  };
  for (const auto& c : cases) EXPECT_EQ(isReportOutputPdf(runtime::bytesOf(c.bytes)), c.ok) << c.bytes.size();
  EXPECT_FALSE(isReportOutputPdf(runtime::Bytes(kReportOutputMaxBytes + 1, ' ')));
}

TEST(ReportOutput, FileNamesAreCheckedAndShortenedKeepingTheReportSuffix) {
  const std::string suffix = "-1990-05-01-kundali-guidebook.pdf";
  const std::string devanagari = "\xe0\xa4\x95";  // क, 3 bytes
  struct Case {
    std::string name;
    std::optional<std::string> result;
  };
  // A second dot, a slash, an uppercase extension or an empty stem gives no name. The limit is 240
  // bytes, not characters. The report suffix takes 33 of them, so 207 of the 300 letters stay; a
  // name without that suffix keeps just .pdf, which leaves 236.
  const std::vector<Case> cases = {
      {"A-B-1990-05-01-kundali-guidebook.pdf", "A-B-1990-05-01-kundali-guidebook.pdf"},
      {"with blank_and_underscore.pdf", "with blank_and_underscore.pdf"},
      {"a.b.pdf", std::nullopt},
      {"a/b.pdf", std::nullopt},
      {"report.PDF", std::nullopt},
      {".pdf", std::nullopt},
      {std::string(300, 'a') + suffix, std::string(240 - suffix.size(), 'a') + suffix},
      {std::string(300, 'a') + ".pdf", std::string(236, 'a') + ".pdf"},
      // Shortening never splits a character.
      {[&] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += devanagari;
         return s + suffix;
       }(),
       [&] {
         std::string s;
         // 207 bytes remain beside the suffix, and at 3 bytes each that is 69 whole characters.
         // The division rounds down, as a cut inside a character would leave invalid UTF-8.
         for (std::size_t i = 0; i < (240 - suffix.size()) / 3; ++i) s += devanagari;
         return s + suffix;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40));
    const auto got = reportOutputFilename(c.name);
    EXPECT_EQ(got, c.result);
    if (got) {
      EXPECT_LE(got->size(), 240u);
    }
  }
}

// ---- The remembered kind ----

TEST(ReportSelection, StoredKindsReadThroughTheirCheck) {
  struct Case {
    std::optional<std::string> stored;
    bool failRead;
    std::string kind;
    Json error;
  };
  // The kind is accepted both as a JSON string and as bare text. An unknown kind or a JSON object
  // falls back to guidebook without an error; an error is shown when the read itself fails.
  const std::vector<Case> cases = {
      {std::nullopt, false, "guidebook", nullptr},
      {"\"d1-phaladesh\"", false, "d1-phaladesh", nullptr},
      {"\"one-page\"", false, "one-page", nullptr},
      {"one-page", false, "one-page", nullptr},
      {"\"bogus\"", false, "guidebook", nullptr},
      {"{\"kind\":\"one-page\"}", false, "guidebook", nullptr},
      {std::nullopt, true, "guidebook", "Something went wrong"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(absent)"));
    Fixture f;
    if (c.stored) f.store->inner.set(reports::kReportKindKey, *c.stored);
    f.store->failReads = c.failRead;
    f.controller->open(runtime::Language::English);
    // open() returns before the stored kind is known, and selectionReady stays false until the
    // queued read has been handled.
    EXPECT_EQ(f.controller->snapshot()["selectionReady"], false);
    f.settle();
    const Json s = f.controller->snapshot();
    EXPECT_EQ(s["selectionReady"], true);
    EXPECT_EQ(s["kind"], c.kind);
    EXPECT_EQ(s["selectionError"], c.error);
  }
}

TEST(ReportSelection, AReadThatNeverAnswersEndsAfterFifteenSeconds) {
  Fixture f;
  f.controller->open(runtime::Language::English);
  // settle() is held back, so the read stays unanswered while the time moves. One millisecond
  // before the limit the selection is still waiting, and at the limit it ends with an error and
  // the default kind.
  f.core.advance(kReportSelectionReadLimitMs - 1);
  EXPECT_EQ(f.controller->snapshot()["selectionReady"], false);
  f.core.advance(1);
  EXPECT_EQ(f.controller->snapshot()["selectionReady"], true);
  EXPECT_EQ(f.controller->snapshot()["selectionError"], "Something went wrong");
  // Stores a kind that differs from the default, so the check below would fail if the late read
  // were still applied.
  f.store->inner.set(reports::kReportKindKey, "\"one-page\"");
  f.settle();  // the late read changes nothing
  EXPECT_EQ(f.controller->snapshot()["kind"], "guidebook");
}

TEST(ReportSelection, WritesQueueAndALaterSuccessClearsTheError) {
  Fixture f;
  f.controller->open(runtime::Language::English);
  f.settle();
  f.store->failWrites = true;
  f.controller->select("one-page");
  EXPECT_EQ(f.controller->snapshot()["kind"], "one-page");  // at once
  f.settle();
  EXPECT_EQ(f.controller->snapshot()["selectionError"], "Something went wrong");
  f.store->failWrites = false;
  // Two choices are made before any write runs. The writes have to land in the order of the
  // choices, or the store would end with d1-phaladesh while the page shows guidebook.
  f.controller->select("d1-phaladesh");
  f.controller->select("guidebook");
  f.settle();
  EXPECT_TRUE(f.controller->snapshot()["selectionError"].is_null());
  // The kind is stored as a JSON string, quotes included.
  EXPECT_EQ(f.store->inner.get(reports::kReportKindKey), "\"guidebook\"");
}

TEST(ReportSelection, ChoosingAKindDropsTheFinishedOutput) {
  Fixture f;
  f.generate("one-page");
  f.controller->select("guidebook");
  // The finished PDF belongs to the old kind, so choosing another one drops it at once, without
  // waiting for the choice to be stored.
  EXPECT_EQ(f.controller->phase(), "idle");
  EXPECT_FALSE(f.controller->outputPdf());
}

TEST(ReportController, HindiSnapshotsCarryHindiTexts) {
  Fixture f;
  f.controller->open(runtime::Language::Hindi);
  f.engine->failWith = "layout_failed";
  const Json s = f.generate("one-page");
  EXPECT_EQ(s["errorId"], "report.engine.layout_failed");
  // The id identifies the failure apart from its wording. The text itself is only checked to
  // differ from the English one.
  EXPECT_NE(s["error"], "The report could not be laid out. Retry generation to resume saved progress.");
  EXPECT_EQ(s["options"][0]["title"], "एक पृष्ठ की कुंडली");
}

// On real threads: the engine's progress and outcome cross from the pool while the core cancels
// and starts again (what the race detector watches).
TEST(ReportController, CancelAndRegenerateOnRealThreads) {
  auto engine = std::make_shared<FakeEngine>();
  for (int i = 0; i < 20; ++i) engine->steps.push_back({"layout_failed", i, 20});
  runtime::ThreadExecutor core;
  runtime::ThreadCalculationPool calc(2);
  std::unique_ptr<ReportController> controller;
  std::promise<void> made;
  // The controller is built on the core thread, as that is where it is used later. The task writes
  // to locals of this test, so the test waits for the promise before going on.
  core.post([&] {
    ReportServices s;
    s.engine = engine;
    s.clock = [] { return kNow; };
    controller = std::make_unique<ReportController>(std::move(s), CoreThreads{&core, &calc, [](const Json&, auto) {}});
    made.set_value();
  });
  made.get_future().wait();
  for (int round = 0; round < 5; ++round) {
    // All three calls share one task, so no other core task can run between them. Results of the
    // cancelled run can therefore arrive after the second generation has begun, and they must not
    // be taken for its own.
    core.post([&] {
      controller->generate(ReportInput{sampleProfile(), {}, "one-page", std::nullopt});
      controller->cancel();
      controller->generate(ReportInput{sampleProfile(), {}, "one-page", std::nullopt});
    });
    // A promise can be fulfilled once, so each round needs a new one. Waiting for it keeps the
    // next round from starting before this one has settled.
    std::promise<Json> settled;
    core.post([&] { controller->whenSettled([&](const Json& s) { settled.set_value(s); }); });
    const Json s = settled.get_future().get();
    EXPECT_EQ(s["phase"], "ready") << s.dump();
  }
  std::promise<void> gone;
  core.post([&] {
    // The controller is destroyed on the core thread, and the test waits for that before shutting
    // down the pool, so it is gone before the pool and the core it points to.
    controller.reset();
    gone.set_value();
  });
  gone.get_future().wait();
  calc.shutdown();
}

}  // namespace
}  // namespace kirav::app
