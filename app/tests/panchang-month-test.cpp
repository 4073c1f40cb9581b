/*
 * Drives PanchangController through whole requests and checks the month view it publishes: the
 * grid, month steps, festival lists and the region filter. Each action is posted to a manual core
 * executor, the manual pool is drained until nothing is left, and the snapshot is then read, so
 * the results do not depend on thread timing. The day view must be opened before a month is asked
 * for, as it supplies the place and date. One test skips the controller and feeds a hand-built
 * grid to monthGridView.
 */
#include "kirav/app/panchang-month.hpp"

#include <gtest/gtest.h>

#include "kirav/app/panchang-controller.hpp"
#include "kirav/runtime/executor.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

// 2025-10-04T20:00:00Z: the 5th in India.
constexpr std::int64_t kNow = 1'759'608'000'000;
constexpr const char* kDelhi = "?date=2025-10-05&lat=28.6139&lng=77.209&tz=Asia%2FKolkata&place=Delhi";

// Member order matters: the controller is built from store, core and calc and publishes into
// months, so it is declared last, which also destroys it first.
struct Screen {
  Screen()
      : controller(PanchangServices{store, [] { return kNow; }, nullptr, "", "https://kirav.sh"},
                   CoreThreads{&core, &calc, [](const Json&, std::uint64_t) {}}) {
    // The callback captures this, so a Screen has to stay at the address where it was built.
    controller.setMonthPublisher([this](const Json& s, std::uint64_t revision) { months.emplace_back(s, revision); });
  }
  std::shared_ptr<runtime::MemoryKeyValueStore> store = std::make_shared<runtime::MemoryKeyValueStore>();
  runtime::ManualExecutor core;
  runtime::ManualCalculationPool calc;
  std::vector<std::pair<Json, std::uint64_t>> months;
  PanchangController controller;
  // Work on the pool may post to the core and the other way round, so one pass is not enough. The
  // loop ends after a pass in which neither queue ran anything.
  void settle() {
    while (calc.runAll() + core.runPending() > 0) {
    }
  }
  // The action is posted, not called directly, so that it runs as a core task just as the
  // controller's own follow-up work does.
  Json act(std::function<void()> action) {
    core.post(std::move(action));
    settle();
    return controller.snapshot();
  }
  Json month(std::function<void()> action) {
    act(std::move(action));
    return controller.monthSnapshot();
  }
};

// Points into the grid passed in, which must outlive the result; null when no day has that date.
const Json* dayOf(const Json& grid, std::string_view date) {
  for (const auto& d : grid["days"])
    if (d["date"] == date) return &d;
  return nullptr;
}

TEST(PanchangMonth, TheGridOfTheMonthShownAgreesWithTheDay) {
  Screen s;
  const Json day = s.act([&] { s.controller.open(kDelhi); });
  // Year 0 and month 0 name no month, and the controller falls back to October 2025, the month of
  // both the open date and today.
  Json m = s.month([&] { s.controller.openMonth(0, 0, "grid"); });
  ASSERT_EQ(m["errorId"], nullptr);
  ASSERT_TRUE(m["grid"].is_object());
  EXPECT_EQ(m["month"], "2025-10");
  const Json& grid = m["grid"];
  EXPECT_EQ(grid["title"], "October 2025");
  EXPECT_EQ(grid["days"].size(), 31u);
  // Weekdays count from Sunday as 0, matching the "Sun" that heads the weekday list, so Wednesday
  // is 3.
  EXPECT_EQ(grid["firstWeekday"], 3) << "1 October 2025 is a Wednesday";
  EXPECT_EQ(grid["weekdays"][0], "Sun");
  EXPECT_NE(grid["amanta"].get<std::string>().find("Amanta: "), std::string::npos);
  const Json* fifth = dayOf(grid, "2025-10-05");
  ASSERT_NE(fifth, nullptr);
  EXPECT_TRUE((*fifth)["isSelected"].get<bool>());
  EXPECT_TRUE((*fifth)["isToday"].get<bool>());
  // The grid's sunrise tithi and nakshatra are the day's.
  std::string tithi, nakshatra;
  for (const auto& card : day["cards"])
    if (card["id"] == "panchang-angas")
      for (const auto& r : card["sections"][0]["rows"]) {
        if (r["id"] == "tithi") tithi = r["value"];
        if (r["id"] == "nakshatra") nakshatra = r["value"];
      }
  EXPECT_EQ((*fifth)["tithi"], tithi);
  EXPECT_EQ((*fifth)["nakshatra"], nakshatra);
  // Purnima falls in the month and is marked.
  bool purnima = false;
  for (const auto& d : grid["days"])
    for (const auto& mark : d["marks"]) purnima = purnima || mark == "purnima";
  EXPECT_TRUE(purnima);
  ASSERT_FALSE(s.months.empty());
  // The last month published and the one read on demand must be the same, or a listener would show
  // something else than the controller holds.
  EXPECT_EQ(s.months.back().first, m);
}

// A day with both the Smarta and the Vaishnava entry shows the fast's own name once, and a day
// with just one of them shows that tradition's label. The plain entry counts only when it stands
// alone. Other festivals, here Dussehra, are kept.
TEST(PanchangMonth, EachDayNamesItsEkadashiOnce) {
  using engine::FestivalEntry;
  engine::MonthGrid grid;
  const auto day = [](std::string date, std::vector<FestivalEntry> festivals) {
    engine::MonthDay d;
    d.date = std::move(date);
    d.available = true;
    d.festivals = std::move(festivals);
    return d;
  };
  const FestivalEntry smarta{"smarta_ekadashi", "Smarta Ekadashi", "smarta_ekadashi", "Pashankusha Ekadashi"};
  const FestivalEntry vaishnava{"vaishnava_ekadashi", "Vaishnava Ekadashi", "vaishnava_ekadashi",
                                "Pashankusha Ekadashi"};
  const FestivalEntry plain{"ekadashi", "Ekadashi", "ekadashi", "Pashankusha Ekadashi"};
  const FestivalEntry dussehra{"dussehra", "Dussehra", "festival", std::nullopt};
  grid.days = {day("2025-10-01", {vaishnava, smarta, plain, dussehra}), day("2025-10-02", {smarta, plain}),
               day("2025-10-03", {vaishnava}), day("2025-10-04", {plain})};
  const Json view = monthGridView(grid, "", "", "12h", Language::English);
  const auto names = [&](std::string_view date) { return (*dayOf(view, date))["festivals"]; };
  EXPECT_EQ(names("2025-10-01"), Json::parse(R"(["Pashankusha Ekadashi","Dussehra"])"));
  EXPECT_EQ(names("2025-10-02"), Json::parse(R"(["Smarta Ekadashi"])"));
  EXPECT_EQ(names("2025-10-03"), Json::parse(R"(["Vaishnava Ekadashi"])"));
  EXPECT_EQ(names("2025-10-04"), Json::parse(R"(["Pashankusha Ekadashi"])"));
}

// The calls build on each other: 2025-10 plus 3 months is 2026-01, and minus 13 is 2024-12.
// Reordering them changes the expected months.
TEST(PanchangMonth, StepsJumpsAndTheirBounds) {
  Screen s;
  s.act([&] { s.controller.open(kDelhi); });
  EXPECT_EQ(s.month([&] { s.controller.openMonth(0, 0, "grid"); })["month"], "2025-10");
  EXPECT_EQ(s.month([&] { s.controller.stepMonth(3); })["month"], "2026-01");
  EXPECT_EQ(s.month([&] { s.controller.stepMonth(-13); })["month"], "2024-12");
  EXPECT_EQ(s.month([&] { s.controller.openMonth(2100, 12, "grid"); })["grid"]["days"].size(), 31u);
  EXPECT_EQ(s.month([&] { s.controller.openMonth(1850, 1, "grid"); })["errorId"], "error.date-range");
  // A valid request after the refused 1850 clears the error, and sets up the step past the upper
  // bound.
  EXPECT_EQ(s.month([&] { s.controller.openMonth(2100, 12, "grid"); })["errorId"], nullptr);
  const Json past = s.month([&] { s.controller.stepMonth(1); });
  EXPECT_EQ(past["error"], "Dates from 1900 to 2100 are supported.");
  // A refused step reports its error but keeps the last good month.
  EXPECT_EQ(past["month"], "2100-12");
  // Stepping days leaves the month alone; a new place recomputes it.
  const std::size_t published = s.months.size();
  // The step goes from 5 to 6 October, inside the same month.
  s.act([&] { s.controller.stepDate(1); });
  EXPECT_EQ(s.months.size(), published);
  s.act([&] { s.controller.setPlace(panchangReferencePlaces()[1]); });
  EXPECT_GT(s.months.size(), published);
}

TEST(PanchangMonth, ALaterRequestSupersedesOneStillOnThePool) {
  Screen s;
  s.act([&] { s.controller.open(kDelhi); });
  // Both requests sit in one core task, so the second arrives before the pool has run the first.
  // Two separate act calls would settle in between, and January would be published.
  s.core.post([&] {
    s.controller.openMonth(2025, 1, "grid");
    s.controller.openMonth(2025, 2, "grid");
  });
  s.settle();
  ASSERT_FALSE(s.months.empty());
  for (const auto& [snapshot, revision] : s.months) EXPECT_NE(snapshot["month"], "2025-01");
  EXPECT_EQ(s.controller.monthSnapshot()["month"], "2025-02");
}

TEST(PanchangMonth, TheRegionIsStoredAndAnUnknownOneReadsAsAll) {
  Screen s;
  s.act([&] { s.controller.open(kDelhi); });
  const Json day = s.act([&] { s.controller.setRegion("west-bengal"); });
  EXPECT_EQ(day["regionId"], "west-bengal");
  EXPECT_EQ(readPanchangRegion(*s.store), "west-bengal");
  EXPECT_EQ(day["regionChoices"][0]["id"], "all");
  EXPECT_GT(day["regionChoices"].size(), 2u);
  EXPECT_EQ(s.act([&] { s.controller.setRegion("atlantis"); })["regionId"], "all");
  // An unknown id, a wrong type, an extra key and text that is not JSON. They are written straight
  // to the store, past the controller's own check.
  for (const char* stored : {R"({"region":"atlantis"})", R"({"region":7})", R"({"region":"all","x":1})", "not json"}) {
    s.store->set(kPanchangRegionKey, stored);
    EXPECT_EQ(readPanchangRegion(*s.store), "all") << stored;
    EXPECT_EQ(s.act([&] { s.controller.open(kDelhi); })["regionId"], "all") << stored;
  }
}

TEST(PanchangMonth, TheFestivalListOfAMonthAndOfAYear) {
  Screen s;
  s.act([&] { s.controller.open(kDelhi); });
  Json m = s.month([&] { s.controller.openMonth(2025, 10, "festivals-month"); });
  ASSERT_TRUE(m["festivals"].is_object()) << m.dump();
  EXPECT_EQ(m["festivals"]["title"], "Festivals of October 2025");
  bool puja = false, ekadashi = false;
  for (const auto& e : m["festivals"]["entries"]) {
    // The first seven characters of a date are its year and month.
    EXPECT_EQ(e["date"].get<std::string>().substr(0, 7), "2025-10");
    puja = puja || !e["windows"].empty();
    ekadashi = ekadashi || e["type"] == "ekadashi";
  }
  EXPECT_TRUE(puja) << "Diwali's Lakshmi Puja and the Pradosha vrats carry their windows";
  EXPECT_TRUE(ekadashi);
  m = s.month([&] { s.controller.openMonth(2025, 10, "festivals-year"); });
  EXPECT_EQ(m["festivals"]["title"], "Festivals of 2025");
  EXPECT_GT(m["festivals"]["entries"].size(), 100u);
  // A festival list comes without a grid; the snapshot carries null there.
  EXPECT_EQ(m["grid"], nullptr);
}

}  // namespace
}  // namespace kirav::app
