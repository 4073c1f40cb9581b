#include "kirav/app/panchang-glance.hpp"

#include <gtest/gtest.h>

#include <set>

#include "kirav/app/panchang-controller.hpp"
#include "kirav/runtime/executor.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

// 2025-01-06T06:00:00Z: 11:30 in Varanasi, within the day's choghadiyas.
constexpr std::int64_t kMorning = 1'736'143'200'000;

// The controller on a manual core thread whose wall clock is the controller's clock, so moving
// time runs the period timer as the real clock would.
struct Screen {
  Screen()
      : core(kMorning),
        controller(PanchangServices{store, [this] { return core.clock().wallMs(); }, nullptr, "", "https://kirav.sh"},
                   CoreThreads{&core, &calc, [this](const Json& s, std::uint64_t) { published.push_back(s); }}) {}
  std::shared_ptr<runtime::MemoryKeyValueStore> store = std::make_shared<runtime::MemoryKeyValueStore>();
  runtime::ManualExecutor core;
  runtime::ManualCalculationPool calc;
  std::vector<Json> published;
  PanchangController controller;
  Json act(std::function<void()> action) {
    core.post(std::move(action));
    while (calc.runAll() + core.runPending() > 0) {
    }
    return controller.snapshot();
  }
};

std::string rowValue(const Json& rows, std::string_view id) {
  for (const auto& r : rows)
    if (r["id"] == id) return r["value"];
  return "";
}

TEST(PanchangGlance, TheFirstCardHoldsEachValueOnce) {
  Screen s;
  const Json v = s.act([&] { s.controller.open("?lat=25.3176&lng=82.9739&tz=Asia%2FKolkata&place=Varanasi"); });
  ASSERT_TRUE(v["glance"].is_object());
  const Json& g = v["glance"];
  std::vector<std::string> ids;
  for (const char* part : {"limbs", "sky", "windows", "running", "balas", "conditions"})
    for (const auto& r : g[part]) ids.push_back(r["id"]);
  for (const char* id : {"tithi", "nakshatra", "yoga", "karana", "vara", "sunrise", "sunset", "moonrise", "moonset",
                         "moon-sign", "sun-sign", "rahu-kalam", "yamaganda", "gulika-kalam", "abhijit"})
    EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 1) << id;
  EXPECT_EQ(rowValue(g["windows"], "rahu-kalam").find("–") != std::string::npos, true);
  EXPECT_EQ(rowValue(g["sky"], "sun-sign"), "Dhanus") << "the Sun is in Dhanus in early January";
}

TEST(PanchangGlance, TheRunningPeriodFollowsTheClock) {
  Screen s;
  Json v = s.act([&] { s.controller.open("?lat=25.3176&lng=82.9739&tz=Asia%2FKolkata&place=Varanasi"); });
  ASSERT_EQ(v["date"], "2025-01-06");
  ASSERT_EQ(v["glance"]["running"].size(), 3u);
  const std::string choghadiya = v["glance"]["running"][0]["detail"];
  const std::string hora = v["glance"]["running"][1]["detail"];
  // Exactly one row of each list of the divisions card is marked, and it is the running one.
  std::size_t marked = 0;
  for (const auto& card : v["cards"])
    if (card["id"] == "day-divisions")
      for (const auto& section : card["sections"])
        for (const auto& r : section["rows"]) marked += r.value("current", false) ? 1 : 0;
  EXPECT_EQ(marked, 3u);
  // A timer republishes the snapshot when a period changes: after two hours both have moved on.
  const std::size_t before = s.published.size();
  s.core.advance(2 * 3600 * 1000.0);
  while (s.calc.runAll() + s.core.runPending() > 0) {
  }
  EXPECT_GT(s.published.size(), before);
  v = s.published.back();
  EXPECT_NE(v["glance"]["running"][0]["detail"], choghadiya);
  EXPECT_NE(v["glance"]["running"][1]["detail"], hora);
  EXPECT_EQ(s.core.pendingTimers(), 1u) << "one timer at a time";
}

TEST(PanchangGlance, NextPeriodChangeIsTheNearestBoundary) {
  engine::DailyPanchang r;
  engine::PeriodEntry a;
  a.start = 100, a.end = 200;
  engine::PeriodEntry b;
  b.start = 200, b.end = 300;
  r.periods.choghadiya.day = {a, b};
  engine::HoraEntry h;
  h.start = 100, h.end = 250;
  r.periods.hora.day = {h};
  EXPECT_EQ(nextPeriodChange(r, 150), 200);
  EXPECT_EQ(nextPeriodChange(r, 200), 250);
  EXPECT_EQ(nextPeriodChange(r, 260), 300);
  EXPECT_EQ(nextPeriodChange(r, 300), std::nullopt);
}

}  // namespace
}  // namespace kirav::app

namespace kirav::app {
namespace {

// On the day London moves its clocks, every local text of the newer fields (true ends, timed
// yogas, rising signs, the Moon's sign change) reads its own instant's offset.
TEST(PanchangGlance, NewerLocalTextsFollowADaylightSavingChange) {
  const auto noon = panchangCivilNoon("2025-03-30", "Europe/London");
  ASSERT_TRUE(noon);
  engine::PanchangOptions options;
  options.timezone = engine::Timezone("Europe/London");
  const auto r = getDailyPanchangInZone(*noon, {51.5, -0.12, std::nullopt}, options);
  ASSERT_TRUE(r);
  const auto expect = [](engine::Instant t, const std::optional<std::string>& local, const char* what) {
    ASSERT_TRUE(local) << what;
    EXPECT_EQ(*local, engine::formatInZone(t, observerOffsetMinutes(t, "Europe/London"))) << what;
  };
  ASSERT_FALSE(r->lagnas.empty());
  for (const auto& l : r->lagnas) {
    expect(l.start, l.startLocal, "lagna start");
    expect(l.end, l.endLocal, "lagna end");
  }
  for (const auto& e : r->tithis)
    if (e.trueEndTime) expect(*e.trueEndTime, e.trueEndTimeLocal, "tithi true end");
  for (const auto& y : r->timedYogas) {
    if (y.start) expect(*y.start, y.startLocal, "timed yoga start");
    if (y.end) expect(*y.end, y.endLocal, "timed yoga end");
  }
  if (r->favourable.until) expect(*r->favourable.until, r->favourable.untilLocal, "moon sign change");
}

}  // namespace
}  // namespace kirav::app

namespace kirav::app {
namespace {

// 2025-01-06T00:00:00Z: 5:30 in Varanasi, before the day's sunrise; the night of the 5th runs.
constexpr std::int64_t kBeforeSunrise = 1'736'121'600'000;

TEST(PanchangGlance, BeforeSunriseTheNightOfTheDayBeforeRuns) {
  runtime::ManualExecutor core(kBeforeSunrise);
  runtime::ManualCalculationPool calc;
  PanchangController c(PanchangServices{std::make_shared<runtime::MemoryKeyValueStore>(),
                                        [&] { return core.clock().wallMs(); }, nullptr, "", "https://kirav.sh"},
                       CoreThreads{&core, &calc, [](const Json&, std::uint64_t) {}});
  core.post([&] { c.open("?lat=25.3176&lng=82.9739&tz=Asia%2FKolkata&place=Varanasi"); });
  while (calc.runAll() + core.runPending() > 0) {
  }
  const Json v = c.snapshot();
  EXPECT_EQ(v["date"], "2025-01-06");
  ASSERT_EQ(v["glance"]["running"].size(), 3u) << v["glance"]["running"].dump();
  // The divisions card is the 6th's: nothing of it runs yet.
  for (const auto& card : v["cards"])
    if (card["id"] == "day-divisions")
      for (const auto& section : card["sections"])
        for (const auto& r : section["rows"]) EXPECT_FALSE(r.value("current", false));
  // A day that is not today calculates only itself.
  core.post([&] { c.stepDate(1); });
  while (calc.runAll() + core.runPending() > 0) {
  }
  EXPECT_TRUE(c.snapshot()["glance"]["running"].empty());
}

}  // namespace
}  // namespace kirav::app
