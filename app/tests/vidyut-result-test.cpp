// The keyed Sanskrit result on the manual executor, clock and calculation pool: its phases, the
// time-out that stops the run, dropped late results, retry, inactive views and the reports.

#include <gtest/gtest.h>

#include <atomic>

#include "kirav/app/vidyut-result.hpp"
#include "kirav/runtime/cancellation.hpp"

using namespace kirav;
using app::AsyncStatus;
using app::VidyutResult;

namespace {

struct Fixture {
  runtime::ManualExecutor core;
  runtime::ManualCalculationPool calc;
  std::vector<app::VidyutFailure> reports;
  int changes = 0;
  std::unique_ptr<VidyutResult> result;

  explicit Fixture(app::VidyutStage stage = app::VidyutStage::Chandas) {
    result = std::make_unique<VidyutResult>(
        app::CoreThreads{&core, &calc, {}}, stage, [this](const app::VidyutFailure& f) { reports.push_back(f); },
        [this] { ++changes; });
  }
  // Runs the waiting load and delivers its outcome to the core thread.
  void finishRun() {
    calc.runAll();
    core.runPending();
  }
};

VidyutResult::Load returning(std::string value) {
  return [value](std::stop_token) { return runtime::Json::array({value}); };
}

}  // namespace

TEST(VidyutResult, NoKeyIsIdleAndANewKeyLoadsThenSettles) {
  Fixture f;
  f.result->update(std::nullopt, returning("x"), 1, true);
  EXPECT_EQ(f.result->status(), AsyncStatus::Idle);
  EXPECT_EQ(f.calc.pending(), 0u);

  EXPECT_EQ(app::useVidyutResult(*f.result, "rAmaH", returning("metre"), 1, true)["status"], "loading");
  EXPECT_EQ(f.result->status(), AsyncStatus::Loading);
  EXPECT_EQ(f.result->data(), runtime::Json::array());  // empty until ready
  f.finishRun();
  EXPECT_EQ(f.result->status(), AsyncStatus::Ready);
  EXPECT_EQ(f.result->snapshot(),
            (runtime::Json{{"status", "ready"}, {"data", runtime::Json::array({"metre"})}, {"error", nullptr}}));

  // The same key and load again: nothing new runs.
  f.result->update("rAmaH", returning("metre"), 1, true);
  EXPECT_EQ(f.calc.pending(), 0u);
  // A new load function for the same key runs again.
  f.result->update("rAmaH", returning("other"), 2, true);
  EXPECT_EQ(f.result->status(), AsyncStatus::Loading);
  f.finishRun();
  EXPECT_EQ(f.result->data(), runtime::Json::array({"other"}));
  // Back to no key.
  f.result->update(std::nullopt, returning("x"), 2, true);
  EXPECT_EQ(f.result->status(), AsyncStatus::Idle);
  EXPECT_TRUE(f.result->data().empty());
}

TEST(VidyutResult, AnOldKeysResultIsDroppedAndItsRunStopped) {
  Fixture f;
  f.result->update("first", returning("old"), 1, true);
  f.result->update("second", returning("new"), 1, true);
  EXPECT_TRUE(f.calc.stopRequested(0));
  EXPECT_FALSE(f.calc.stopRequested(1));
  f.calc.runNext();  // the old run finishes late
  f.core.runPending();
  EXPECT_EQ(f.result->status(), AsyncStatus::Loading);
  f.finishRun();
  EXPECT_EQ(f.result->data(), runtime::Json::array({"new"}));
  EXPECT_TRUE(f.reports.empty());
}

TEST(VidyutResult, FifteenSecondsEndTheRunAsTimeoutErrorAndStopIt) {
  Fixture f(app::VidyutStage::Sandhi);
  std::atomic<bool> sawStop = false;
  f.result->update(
      "long",
      [&](std::stop_token stop) {
        sawStop = stop.stop_requested();
        runtime::checkCancellation(stop);
        return runtime::Json::array({"late"});
      },
      1, true);
  f.core.advance(14999);
  EXPECT_EQ(f.result->status(), AsyncStatus::Loading);
  f.core.advance(1);
  ASSERT_EQ(f.result->status(), AsyncStatus::Error);
  EXPECT_EQ(f.result->error()->name, "TimeoutError");
  EXPECT_TRUE(f.calc.stopRequested(0));  // not left computing
  f.finishRun();
  EXPECT_TRUE(sawStop);
  EXPECT_EQ(f.result->status(), AsyncStatus::Error);  // its late outcome dropped
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0].operation, "vidyut_analysis");
  EXPECT_EQ(f.reports[0].stage, "sandhi");
  EXPECT_EQ(f.reports[0].name, "TimeoutError");

  // Retry runs again and can succeed.
  f.result->update("long", returning("done"), 1, true);
  EXPECT_EQ(f.result->status(), AsyncStatus::Error);  // an update with the same inputs is no retry
  f.result->retry();
  EXPECT_EQ(f.result->status(), AsyncStatus::Loading);
  f.finishRun();
  EXPECT_EQ(f.result->data(), runtime::Json::array({"done"}));
}

TEST(VidyutResult, FailuresAreReportedWithTheStage) {
  const std::pair<app::VidyutStage, std::string_view> stages[] = {
      {app::VidyutStage::Chandas, "chandas"},
      {app::VidyutStage::Padas, "padas"},
      {app::VidyutStage::Sandhi, "sandhi"},
      {app::VidyutStage::Grammar, "grammar"},
      {app::VidyutStage::Transliteration, "transliteration"}};
  for (const auto& [stage, name] : stages) {
    Fixture f(stage);
    f.result->update(
        "k", [](std::stop_token) -> runtime::Json { throw std::runtime_error("engine failed"); }, 1, true);
    f.finishRun();
    ASSERT_EQ(f.result->status(), AsyncStatus::Error) << name;
    EXPECT_EQ(f.result->error()->message, "engine failed");
    ASSERT_EQ(f.reports.size(), 1u);
    EXPECT_EQ(f.reports[0].stage, name);
    EXPECT_EQ(f.reports[0].operation, "vidyut_analysis");
  }
}

TEST(VidyutResult, RunsOnlyWhileItsViewIsActive) {
  Fixture f;
  f.result->update("k", returning("v"), 1, false);
  EXPECT_EQ(f.result->status(), AsyncStatus::Idle);
  EXPECT_EQ(f.calc.pending(), 0u);
  f.result->update("k", returning("v"), 1, true);
  EXPECT_EQ(f.result->status(), AsyncStatus::Loading);
  // Hidden mid-run: stopped, and run again when shown.
  f.result->update("k", returning("v"), 1, false);
  EXPECT_TRUE(f.calc.stopRequested(0));
  EXPECT_EQ(f.result->status(), AsyncStatus::Idle);
  f.finishRun();
  EXPECT_EQ(f.result->status(), AsyncStatus::Idle);
  f.result->update("k", returning("v"), 1, true);
  f.finishRun();
  EXPECT_EQ(f.result->data(), runtime::Json::array({"v"}));
  // A ready result stays while hidden.
  f.result->update("k", returning("v"), 1, false);
  EXPECT_EQ(f.result->status(), AsyncStatus::Ready);
  // No timer or outcome outlives the holder.
  f.result->update("k2", returning("w"), 1, true);
  f.result.reset();
  f.finishRun();
  f.core.advance(20000);
}
