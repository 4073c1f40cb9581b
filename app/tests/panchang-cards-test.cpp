/*
 * Checks the functions that turn a calculated day into card texts, without running the astronomy.
 * fixtureDay builds a day by hand from window and entry, which place times in hours after a 06:00
 * sunrise, so expected values can be worked out by hand. Each test takes a fresh copy, changes the
 * few fields it is about and compares rows, messages or percentages. The local time strings are
 * filled next to the instants, because the card functions read both.
 */
#include <gtest/gtest.h>

#include "kirav/app/panchang-screen.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::app {
namespace {

using runtime::Json;

// A hand-made day in a +05:30 zone: sunrise 06:00, sunset 18:00, next sunrise 06:00 the next
// day (2025-01-05T00:30Z .. 2025-01-06T00:30Z).
constexpr engine::Instant kRise = 1'736'037'000'000;
constexpr engine::Instant kHour = 3'600'000;

// Hours count from sunrise and may be negative: window(2, 3) is 08:00 to 09:00 local, and
// window(-1, 0.5) is 05:00 to 06:30. The instant and its local text come from the same value, so
// they cannot disagree.
engine::Window window(double fromHours, double toHours) {
  engine::Window w;
  w.start = kRise + static_cast<engine::Instant>(fromHours * kHour);
  w.end = kRise + static_cast<engine::Instant>(toHours * kHour);
  w.startLocal = engine::formatInZone(w.start, 330);
  w.endLocal = engine::formatInZone(w.end, 330);
  return w;
}

// Builds one limb of the day. Without endHours both the end instant and its local text stay unset,
// which stands for an element that does not end inside the day.
template <class R>
engine::ElementEntry<R> entry(const char* name, std::optional<double> endHours) {
  engine::ElementEntry<R> e;
  e.element.name = name;
  if (endHours) {
    e.element.endTime = kRise + static_cast<engine::Instant>(*endHours * kHour);
    e.endTimeLocal = engine::formatInZone(*e.element.endTime, 330);
  }
  return e;
}

// Sunset is 12 hours and the next sunrise 24 hours after sunrise, so one hour is 100/24 percent of
// the day. Fields not set here keep their defaults, and the tests rely on some of them, such as
// the absent Abhijit and Dur Muhurta.
engine::DailyPanchang fixtureDay() {
  engine::DailyPanchang d;
  d.offsetMinutes = 330;
  d.sun.rise = kRise;
  d.sun.set = kRise + 12 * kHour;
  d.sun.nextRise = kRise + 24 * kHour;
  d.sun.riseLocal = engine::formatInZone(d.sun.rise, 330);
  d.sun.setLocal = engine::formatInZone(d.sun.set, 330);
  d.sun.nextRiseLocal = engine::formatInZone(d.sun.nextRise, 330);
  d.tithis = {entry<engine::TithiInfo>("Shukla Ekadashi", 20.5), entry<engine::TithiInfo>("Shukla Dwadashi", {})};
  d.tithis[0].element.paksha = "shukla";
  d.nakshatras = {entry<engine::NakshatraInfo>("Rohini", std::nullopt)};
  d.yogas = {entry<engine::YogaInfo>("Siddhi", 22.0)};  // 04:00 the next day
  d.karanas = {entry<engine::KaranaInfo>("Bava", 3.0), entry<engine::KaranaInfo>("Balava", 15.0)};
  d.inauspicious.rahuKalam = window(-1, 0.5);  // starts before sunrise: clamped to 0
  d.inauspicious.yamaganda = window(6, 6.01);  // a sliver: at least 1 % wide
  d.inauspicious.gulikaKalam = window(9, 10.5);
  d.inauspicious.varjyam = {window(2, 3), window(14, 15)};
  d.muhurtas.amritKala = {window(4, 5)};
  return d;
}

TEST(PanchangCardValues, TransitionsNameTheEndAndWhatFollows) {
  // One row for each limb whose first entry has an end. Tithi ends at 20.5 hours, which is 02:30
  // the next day, and Karana at 3 hours, which is 09:00. Balava has an end as well but gets no row
  // of its own; it appears as what follows Bava.
  const Json rows = panchangTransitions(fixtureDay(), "12h");
  ASSERT_EQ(rows.size(), 3u);  // Nakshatra has no local end time
  EXPECT_EQ(rows[0]["label"], "Tithi: Shukla Ekadashi");
  EXPECT_EQ(rows[0]["value"], "Until 2:30 AM tomorrow");
  EXPECT_EQ(rows[0]["detail"], "then Shukla Dwadashi");
  EXPECT_EQ(rows[1]["label"], "Yoga: Siddhi");
  EXPECT_FALSE(rows[1].contains("detail")) << "nothing follows inside the day";
  EXPECT_EQ(rows[2]["value"], "Until 9:00 AM");
  EXPECT_EQ(rows[2]["detail"], "then Balava");
}

TEST(PanchangCardValues, CautionsReadTheConditionsAtSunrise) {
  struct Case {
    bool ganda, panchaka, dosha, bhadraActive;
    std::vector<std::string> messages;
  };
  // The four flags stand in the order ganda, panchaka, dosha, bhadraActive. The "nothing reported"
  // sentence appears when no condition holds; otherwise each condition adds its own message, in a
  // fixed order.
  const Case cases[] = {
      {false,
       false,
       false,
       false,
       {"No Ganda Mula, Panchaka, or active Bhadra condition is reported at local sunrise."}},
      {true, false, false, false, {"Ganda Mula: Ashwini (severe)"}},
      {false, true, true, false, {"Roga Panchaka is active"}},
      {false, true, false, false, {"Roga Panchaka is active without a named dosha"}},
      {false, false, false, true, {"Bhadra is active (Earth)"}},
      {true, true, true, true, {"Ganda Mula: Ashwini (severe)", "Roga Panchaka is active", "Bhadra is active (Earth)"}},
  };
  for (const auto& c : cases) {
    auto d = fixtureDay();
    // Names and severity are filled in for every case, so the messages can differ only through the
    // flags.
    d.inauspicious.gandaMula = {c.ganda, "Ashwini", "severe"};
    d.inauspicious.panchakaInfo.active = c.panchaka;
    d.inauspicious.panchakaInfo.name = "Roga Panchaka";
    d.inauspicious.panchakaInfo.isDosha = c.dosha;
    engine::Bhadra bhadra;
    bhadra.isActive = c.bhadraActive;
    bhadra.locationName = "Earth";
    d.inauspicious.bhadra = bhadra;  // present but only shown when active at sunrise
    EXPECT_EQ(panchangCautionMessages(d), c.messages);
  }
}

TEST(PanchangCardValues, WindowsAreNumberedOnlyWhenThereAreSeveral) {
  auto d = fixtureDay();
  Json cautions = panchangCautionWindows(d, "24h");
  // A kind without intervals still gets a row that says so. That is one row for Dur Muhurta and
  // two for Varjyam.
  ASSERT_EQ(cautions.size(), 3u);
  EXPECT_EQ(cautions[0]["label"], "Dur Muhurta");
  EXPECT_EQ(cautions[0]["value"], "No interval is calculated for this Hindu day.");
  EXPECT_EQ(cautions[1]["label"], "Varjyam 1");
  EXPECT_EQ(cautions[1]["value"], "08:00 to 09:00");
  EXPECT_EQ(cautions[2]["label"], "Varjyam 2");
  const auto windows = panchangTimeWindows(d, "12h");
  EXPECT_EQ(windows.main[0]["label"], "Abhijit Muhurta");
  EXPECT_EQ(windows.main[0]["value"], "No interval is calculated for this Hindu day.");
  // Rahu Kalam is given with its full times here, from before sunrise; only the horizon bars are
  // cut to the day.
  EXPECT_EQ(windows.main[1]["value"], "5:00 AM to 6:30 AM");
  bool amrit = false;
  // The additional rows are searched by label, so their order is left free.
  for (const auto& r : windows.additional) amrit |= r["label"] == "Amrit Kala";
  EXPECT_TRUE(amrit) << "a single Amrit Kala is not numbered";
}

TEST(PanchangCardValues, TheDayHorizonClampsAndKeepsBarsVisible) {
  const auto h = panchangDayHorizon(fixtureDay(), "12h");
  // Positions are percentages of the time from sunrise to the next sunrise, so a sunset after 12
  // of 24 hours lies at 50.
  EXPECT_DOUBLE_EQ(h.sunset, 50);
  ASSERT_EQ(h.bars.size(), 5u);  // no Abhijit; Rahu, Yamaganda, Gulika, two Varjyam
  EXPECT_EQ(h.bars[0].label, "Rahu Kalam");
  // The window from -1 to 0.5 hours is cut at sunrise. The bar starts at 0 and its width covers
  // the half hour that is left, about 2.08 percent.
  EXPECT_DOUBLE_EQ(h.bars[0].left, 0);
  EXPECT_NEAR(h.bars[0].width, 100.0 * 0.5 / 24, 1e-9);
  EXPECT_EQ(h.bars[1].label, "Yamaganda");
  // 0.01 hours would be about 0.04 percent, too thin to see, so the width is raised to 1.
  EXPECT_DOUBLE_EQ(h.bars[1].width, 1);
  // Bars are grouped by kind and not sorted by time: this one starts at 2 hours and follows
  // Gulika, which starts at 9.
  EXPECT_EQ(h.bars[3].label, "Varjyam 1");
  EXPECT_EQ(h.bars[4].label, "Varjyam 2");
  // Five markers, six hours apart, include both ends of the day, so the first and the last read 6
  // AM.
  ASSERT_EQ(h.markers.size(), 5u);
  EXPECT_EQ(h.markers[0].second, "6 AM");
  EXPECT_EQ(h.markers[1].second, "12 PM");
  EXPECT_EQ(h.markers[2].second, "6 PM");
  EXPECT_EQ(h.markers[4].second, "6 AM");
}

TEST(PanchangCardValues, DaySummaryHeadingFollowsTheCalendarMode) {
  auto d = fixtureDay();
  d.chandramasa.name = "Shravana";
  d.chandramasa.isAdhika = true;
  d.samvat.vikramSamvat = 2080;
  d.vara.englishName = "Sunday";
  PanchangBasis basis{{"X", "", 1, 2, "Asia/Kolkata"}, "2025-01-05", "gregorian", "lahiri", "12h"};
  auto s = panchangDaySummary(basis, d);
  EXPECT_EQ(s.heading, "Sunday, 5 January 2025");
  EXPECT_EQ(s.description, "Vikram Samvat 2080, Adhika Shravana, Shukla Ekadashi");
  // Only the mode changes; the civil date and the Hindu date trade places between heading and
  // description. The samvat year is given only where the Hindu date is the description.
  basis.calendarMode = "hindu";
  s = panchangDaySummary(basis, d);
  EXPECT_EQ(s.heading, "Adhika Shravana, Shukla Ekadashi");
  EXPECT_EQ(s.description, "Sunday, 5 January 2025");
  EXPECT_EQ(s.limbs[0]["detail"], "Shukla Paksha, Until 2:30 AM tomorrow");
  EXPECT_EQ(s.notes[0]["value"], "—");
  EXPECT_EQ(formatPanchangMonth("2025-01-05"), "January 2025");
  EXPECT_EQ(adjustPanchangDate("2025-01-31", 1), "2025-02-01");
}

TEST(PanchangCardValues, ARecordWithoutEveryLimbGivesNoCards) {
  auto d = fixtureDay();
  // One empty limb is enough: the view gives no cards at all instead of a set with gaps.
  d.karanas.clear();
  const PanchangBasis basis{{"X", "", 1, 2, "Asia/Kolkata"}, "2025-01-05", "gregorian", "lahiri", "12h"};
  EXPECT_TRUE(panchangCardsView(basis, d).empty());
}

}  // namespace
}  // namespace kirav::app
