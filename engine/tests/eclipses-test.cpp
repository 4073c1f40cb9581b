/*
 * Checks eclipse records, the events built on them, their wording and the memo tables against
 * known eclipses and hand-worked values. Ordinary cases start from a UTC text that at() turns into
 * milliseconds; findElongation then gives the new moon (0) or full moon (180), and lunarEclipseAt
 * or localSolarEclipseAt gives the contacts at that syzygy. Several tests fetch the same eclipse
 * again through the upcoming searches and compare the event's start, end, sutak and magnitude with
 * that record. Range, year, count and Hindu-day listings are then checked for order, for what
 * falls in the window and for the errors raised on bad arguments. The tests share the constants
 * and two helpers below.
 */
#include "kirav/engine/eclipses.hpp"

#include <bit>
#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "../src/events/eclipses-memo.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/rise-set.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {
namespace {

// Fields are latitude, longitude and elevation, with south and west negative.
const GeoLocation kDelhi{28.6139, 77.209, 0.0};
const GeoLocation kNewYork{40.7128, -74.006, 0.0};
constexpr Instant kMarch2025 = 1741737600000;  // 2025-03-12T00:00Z, two days before a total lunar eclipse

// Counts days in the Gregorian calendar from 1970-01-01, with no use of the engine's own date
// code. For 2025-03-14, yy is 2025, era 5, yoe 25 and doy 13, so days is 730485 + 9125 + 6 - 0 +
// 13 - 719468 = 20161.
Instant at(const char* iso) {
  // "YYYY-MM-DDTHH:MM:SSZ" -> ms; test fixtures only.
  int y, mo, d, h, mi, s;
  // The text must match the whole pattern, since the number of fields read is not looked at.
  std::sscanf(iso, "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &s);
  // January and February count with the year before, so a leap day comes last in its year and
  // shifts no other month.
  const int64_t yy = y - (mo <= 2);
  // Integer division truncates toward zero, so a negative year is first moved down by 399 to get
  // the floor.
  const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
  const int64_t yoe = yy - era * 400;
  // Days since 1 March: the 153 and 5 reproduce the 31 and 30 day pattern of the months from March
  // on. For 1 May the month index is 2, giving (306 + 2) / 5 = 61, which is 31 + 30.
  const int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return days * kDayMs + (h * 3600 + mi * 60 + s) * 1000LL;
}

// A missing instant ends only this helper, not the test that called it, so the remaining contacts
// are still compared.
void expectNear(std::optional<Instant> got, const char* iso, double toleranceMs, const char* what) {
  ASSERT_TRUE(got.has_value()) << what;
  // The subtraction is done in whole milliseconds before the conversion, so the double holds a
  // small difference and loses nothing.
  EXPECT_NEAR(static_cast<double>(*got - at(iso)), 0.0, toleranceMs) << what << " " << toIsoString(*got);
}

TEST(LunarEclipse, TotalEclipseOfMarch2025) {
  const auto full = findElongation(180, kMarch2025, 5);
  ASSERT_TRUE(full.has_value());
  const auto e = lunarEclipseAt(*full);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, "total");
  expectNear(e->peak, "2025-03-14T06:58:46Z", 3000, "peak");
  expectNear(e->penumbralBegin, "2025-03-14T03:57:28Z", 3000, "penumbral begin");
  expectNear(e->penumbralEnd, "2025-03-14T10:00:08Z", 3000, "penumbral end");
  expectNear(e->partialBegin, "2025-03-14T05:09:35Z", 3000, "partial begin");
  expectNear(e->partialEnd, "2025-03-14T08:47:55Z", 3000, "partial end");
  expectNear(e->totalBegin, "2025-03-14T06:26:01Z", 3000, "total begin");
  expectNear(e->totalEnd, "2025-03-14T07:31:29Z", 3000, "total end");
  // An umbral magnitude above 1 means the Moon lies wholly inside the umbra, which is why the
  // obscuration below must be exactly 1 and does not grow with it.
  EXPECT_NEAR(e->penumbralMagnitude, 2.259, 0.002);
  EXPECT_NEAR(e->umbralMagnitude, 1.179, 0.002);
  EXPECT_DOUBLE_EQ(e->umbralObscuration, 1.0);
  // All six contacts in order around the peak.
  const Instant order[] = {*e->penumbralBegin, *e->partialBegin, *e->totalBegin,  e->peak,
                           *e->totalEnd,       *e->partialEnd,   *e->penumbralEnd};
  // Neighbours are compared strictly, so two contacts that coincide fail as well as two that are
  // swapped.
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]);
}

TEST(LunarEclipse, PenumbralEclipseHasNoUmbralContactsAndNoSutak) {
  // 2024-03-25: penumbral only.
  const auto ev = getUpcomingLunarEclipse(at("2024-03-20T00:00:00Z"), kNewYork, 10);
  ASSERT_TRUE(ev.has_value());
  EXPECT_EQ(ev->subtype, "penumbral");
  EXPECT_FALSE(ev->sutakStart.has_value());
  EXPECT_FALSE(ev->sutakEnd.has_value());
  const auto e = lunarEclipseAt(*findElongation(180, at("2024-03-20T00:00:00Z"), 10));
  ASSERT_TRUE(e.has_value());
  // A single contact present makes the whole expression true, so all four must be empty.
  EXPECT_FALSE(e->partialBegin || e->partialEnd || e->totalBegin || e->totalEnd);
  // A negative umbral magnitude means the Moon's edge misses the umbra, and the event reports that
  // as an obscuration of 0, not as a negative value.
  EXPECT_LT(e->umbralMagnitude, 0);
  EXPECT_EQ(ev->obscuration, 0);
  // The visibility words are taken from the event's own flag, so this line tests the wording and
  // not whether New York sees the eclipse.
  EXPECT_EQ(ev->description, std::string("Penumbral lunar eclipse: 0% obscuration, ") +
                                 (ev->visibleFromLocation ? "visible" : "not visible") + " from location.");
}

TEST(LunarEclipse, FullMoonOutsideTheSeasonHasNoEclipse) {
  // Thirty days is longer than a lunation of about 29.5 days, so each search has a syzygy to find
  // before its result is dereferenced.
  EXPECT_FALSE(lunarEclipseAt(*findElongation(180, at("2025-05-01T00:00:00Z"), 30)).has_value());
  EXPECT_FALSE(localSolarEclipseAt(*findElongation(0, at("2025-05-01T00:00:00Z"), 30), kDelhi).has_value());
}

TEST(LunarEclipse, UpcomingEventCarriesSutakAndVisibility) {
  const auto ev = getUpcomingLunarEclipse(kMarch2025, kNewYork, 5);
  ASSERT_TRUE(ev.has_value());
  const auto e = lunarEclipseAt(*findElongation(180, kMarch2025, 5));
  EXPECT_EQ(ev->kind, "lunar");
  EXPECT_EQ(ev->subtype, "total");
  EXPECT_EQ(ev->start, *e->penumbralBegin);
  EXPECT_EQ(ev->end, *e->penumbralEnd);
  // Lunar sutak starts nine hours before the partial phase, not before the penumbral start held in
  // ev->start. With partial begin near 05:09:35Z on the 14th, it starts near 20:09:35Z on the
  // 13th.
  EXPECT_EQ(ev->sutakStart, *e->partialBegin - 9 * 3'600'000);
  EXPECT_EQ(ev->sutakEnd, e->partialEnd);
  EXPECT_DOUBLE_EQ(ev->magnitude, e->umbralMagnitude);
  EXPECT_TRUE(ev->visibleFromLocation);  // the small hours in New York
  EXPECT_EQ(ev->description, "Total lunar eclipse: 100% obscuration, visible from location.");
  // Daytime in Delhi, and no location at all: not visible.
  EXPECT_FALSE(getUpcomingLunarEclipse(kMarch2025, kDelhi, 5)->visibleFromLocation);
  EXPECT_FALSE(getUpcomingLunarEclipse(kMarch2025, std::nullopt, 5)->visibleFromLocation);
  EXPECT_EQ(getUpcomingLunarEclipse(kMarch2025, kDelhi, 5, "hi")->description,
            "पूर्ण चंद्र ग्रहण: 100% ग्रस्त, इस स्थान से अदृश्य।");
  // The window bounds the event's start, not the syzygy.
  EXPECT_FALSE(getUpcomingLunarEclipse(kMarch2025, kNewYork, 1).has_value());
  // Searching from the instant the eclipse ends must not return it again; callers that step from
  // one event to the next rely on this.
  EXPECT_FALSE(getUpcomingLunarEclipse(*e->penumbralEnd, kNewYork, 5).has_value());
}

TEST(Eclipses, VisibleAnyPhaseFollowsTheMoonsAltitude) {
  const auto ev = getUpcomingLunarEclipse(kMarch2025, kNewYork, 5);
  ASSERT_TRUE(ev.has_value());
  EXPECT_TRUE(isEclipseVisibleAnyPhase(*ev, kNewYork));
  EXPECT_FALSE(isEclipseVisibleAnyPhase(*ev, kDelhi));  // below the horizon throughout
}

TEST(SolarEclipse, InProgressAtSunriseIsReportedAsSeenAtTheHorizon) {
  // 2016-03-09 from Delhi: first contact before sunrise, the maximum below the horizon, the
  // end after sunrise.
  const auto ev = getUpcomingSolarEclipse(at("2016-03-07T00:00:00Z"), kDelhi, 4);
  ASSERT_TRUE(ev.has_value());
  const auto e = localSolarEclipseAt(*findElongation(0, at("2016-03-07T00:00:00Z"), 4), kDelhi);
  ASSERT_TRUE(e.has_value());
  EXPECT_LT(e->beginAltitude, 0);
  EXPECT_LT(e->peakAltitude, 0);
  EXPECT_GT(e->endAltitude, 0);
  // This flag follows the maximum, which is below the horizon here, while isEclipseVisibleAnyPhase
  // further down also accepts the end seen after sunrise.
  EXPECT_FALSE(ev->visibleFromLocation);
  EXPECT_EQ(ev->subtype, "partial");
  EXPECT_DOUBLE_EQ(ev->obscuration, e->obscuration);  // the field keeps the peak value
  EXPECT_GT(ev->obscuration, 0.05);
  // ... while the description gives what is seen at sunrise, with the "visible" wording.
  EXPECT_EQ(ev->description, "Partial solar eclipse: 1% obscuration, visible from location.");
  // Solar sutak runs from twelve hours before first contact, against nine for a lunar eclipse.
  EXPECT_EQ(ev->sutakStart, e->partialBegin - 12 * 3'600'000);
  EXPECT_EQ(ev->sutakEnd, e->partialEnd);
  EXPECT_TRUE(isEclipseVisibleAnyPhase(*ev, kDelhi));
}

TEST(SolarEclipse, EclipseBelowTheHorizonThroughoutIsSkipped) {
  // 2024-04-08 is night in Delhi.
  const auto ev = getUpcomingSolarEclipse(at("2024-04-01T00:00:00Z"), kDelhi, 30);
  // Finding nothing and finding a later eclipse both pass; only the one of 8 April is ruled out.
  EXPECT_FALSE(ev.has_value() && ev->peak < at("2024-04-10T00:00:00Z"));
  const auto ny = getUpcomingSolarEclipse(at("2024-04-01T00:00:00Z"), kNewYork, 30);
  ASSERT_TRUE(ny.has_value());
  EXPECT_EQ(ny->subtype, "partial");
  EXPECT_TRUE(ny->visibleFromLocation);
  EXPECT_GT(ny->obscuration, 0.85);
}

TEST(Eclipses, DescriptionsInBothLanguages) {
  struct Case {
    const char *kind, *subtype;
    double obscuration;
    bool visible;
    const char *language, *expected;
  };
  // Percentages round to the nearest whole number with halves going up: 0.745 gives 75 and 0.005
  // gives 1, but 0.0049 gives 0. The unknown language "xx" falls back to English.
  const Case cases[] = {
      {"lunar", "partial", 0.745, true, "en", "Partial lunar eclipse: 75% obscuration, visible from location."},
      {"lunar", "penumbral", 0, false, "en", "Penumbral lunar eclipse: 0% obscuration, not visible from location."},
      {"solar", "annular", 0.905, true, "en", "Annular solar eclipse: 91% obscuration, visible from location."},
      {"solar", "total", 1, true, "xx", "Total solar eclipse: 100% obscuration, visible from location."},
      {"solar", "partial", 0.005, true, "hi", "आंशिक सूर्य ग्रहण: 1% ग्रस्त, इस स्थान से दृश्य।"},
      {"solar", "annular", 0.9, true, "hi", "वलयाकार सूर्य ग्रहण: 90% ग्रस्त, इस स्थान से दृश्य।"},
      {"lunar", "total", 1, false, "hi", "पूर्ण चंद्र ग्रहण: 100% ग्रस्त, इस स्थान से अदृश्य।"},
      {"lunar", "penumbral", 0.0049, true, "hi", "उपच्छाया चंद्र ग्रहण: 0% ग्रस्त, इस स्थान से दृश्य।"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(eclipseDescription(c.kind, c.subtype, c.obscuration, c.visible, c.language), c.expected);
}

TEST(Eclipses, DiscOverlapFractions) {
  // The expected value is the share of disc a hidden by disc b at centre distance d. With a = 1
  // and b = 0.5 wholly inside, that is 0.25 / 1 = 0.25. Since the area of a is the divisor, a
  // radius of zero or less needs an answer of its own, 0.
  struct Case {
    double d, a, b, expected;
  };
  // Two unit discs at distance 1 overlap in 2 acos(1/2) - sqrt(3)/2, about 1.228; divided by the
  // disc's area, pi, this is about 0.391.
  const double lens = (2 * std::numbers::pi / 3 - std::sqrt(3.0) / 2) / std::numbers::pi;  // equal discs, d = r
  const Case cases[] = {
      {2.0, 1.0, 1.0, 0.0},   // touching
      {3.0, 1.0, 1.0, 0.0},   // apart
      {0.0, 1.0, 2.0, 1.0},   // covered by a larger disc
      {0.1, 1.0, 0.5, 0.25},  // a smaller disc inside
      {1.0, 1.0, 1.0, lens},  // half-way
      {0.5, 0.0, 1.0, 0.0},   // no disc
      {0.5, -1.0, 1.0, 0.0},  // nonsense radius
  };
  for (const auto& c : cases) EXPECT_NEAR(discOverlap(c.d, c.a, c.b), c.expected, 1e-12) << c.d << " " << c.a;
}

TEST(Eclipses, HinduDayTakesALunarEclipsePeakingAfterMidnight) {
  // 2018-07-27/28: total lunar eclipse peaking at 20:21Z, 01:51 in Delhi: it belongs to the
  // day that began at the sunrise of the 27th.
  const Instant sr27 = getSunrise(at("2018-07-27T00:00:00Z"), kDelhi);
  // One millisecond past a sunrise makes the search move on to the following one.
  const Instant sr28 = getSunrise(sr27 + 1, kDelhi);
  const Instant sr29 = getSunrise(sr28 + 1, kDelhi);
  const auto day27 = getEclipseDuringDay(sr27, sr28, kDelhi);
  ASSERT_TRUE(day27.has_value());
  EXPECT_EQ(day27->kind, "lunar");
  EXPECT_EQ(day27->subtype, "total");
  EXPECT_TRUE(day27->visibleFromLocation);
  EXPECT_GT(day27->peak, sr27);
  EXPECT_LT(day27->peak, sr28);
  EXPECT_FALSE(getEclipseDuringDay(sr28, sr29, kDelhi).has_value());
  // Going back 25 hours lands about an hour before the previous sunrise, so the search returns
  // that of the 26th.
  const Instant sr26 = getSunrise(sr27 - 90'000'000, kDelhi);
  EXPECT_FALSE(getEclipseDuringDay(sr26, sr27, kDelhi).has_value());
}

TEST(Eclipses, HinduDayTakesASolarEclipseSeenThatMorning) {
  // 2019-12-26: annular, partial from Delhi around 04:00Z.
  const Instant sr = getSunrise(at("2019-12-26T00:00:00Z"), kDelhi);
  const Instant next = getSunrise(sr + 1, kDelhi);
  const auto day = getEclipseDuringDay(sr, next, kDelhi, "hi");
  ASSERT_TRUE(day.has_value());
  EXPECT_EQ(day->kind, "solar");
  EXPECT_EQ(day->subtype, "partial");
  // rfind from position 0 tests for a prefix, which leaves the percentage and the visibility words
  // open.
  EXPECT_EQ(day->description.rfind("आंशिक सूर्य ग्रहण: ", 0), 0u);
  EXPECT_FALSE(getEclipseDuringDay(next, getSunrise(next + 1, kDelhi), kDelhi).has_value());
  // Longitudes from the caller decide the crossing test: with the syzygy kept out of the
  // window, there is no eclipse to look for.
  const LongitudeFunctions quarterMoon{[](Instant) { return 90.0; }, [](Instant) { return 0.0; }};
  EXPECT_FALSE(getEclipseDuringDay(sr, next, kDelhi, "en", &quarterMoon).has_value());
}

TEST(Eclipses, RangeListsBothKindsByPeak) {
  const auto list = computeEclipsesInRange(at("2024-01-01T00:00:00Z"), at("2025-12-31T23:59:59Z"), kNewYork);
  std::vector<std::string> got;
  // Each event becomes one line of kind, subtype and UTC date, so a single comparison covers
  // content, order and count.
  for (const auto& e : list) got.push_back(e.kind + " " + e.subtype + " " + toIsoString(e.peak).substr(0, 10));
  const std::vector<std::string> expected = {
      "lunar penumbral 2024-03-25", "solar partial 2024-04-08", "lunar partial 2024-09-18",
      "lunar total 2025-03-14",     "solar partial 2025-03-29", "lunar total 2025-09-07",
  };
  EXPECT_EQ(got, expected);
}

TEST(Eclipses, RangeStartingMidEclipseStillListsIt) {
  const auto e = lunarEclipseAt(*findElongation(180, kMarch2025, 5));
  // The range opens 30 minutes before the peak, when the eclipse is already total. Membership goes
  // by the peak, so a range opening one millisecond after it, below, is empty.
  const auto list = computeEclipsesInRange(e->peak - 1'800'000, e->peak + 10 * kDayMs, kDelhi);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].peak, e->peak);
  EXPECT_TRUE(computeEclipsesInRange(e->peak + 1, e->peak + 10 * kDayMs, kDelhi).empty());
}

TEST(Eclipses, YearListUsesTheLocalYear) {
  const auto list = computeEclipsesForYear(2025, kDelhi, {Timezone(330)});
  ASSERT_EQ(list.size(), 2u);  // neither solar eclipse of 2025 reaches Delhi
  EXPECT_EQ(list[0].subtype, "total");
  // A lunar eclipse stays in the list when the place cannot see it; only the flag tells the two
  // apart.
  EXPECT_FALSE(list[0].visibleFromLocation);
  EXPECT_TRUE(list[1].visibleFromLocation);  // 2025-09-07, late evening
  try {
    computeEclipsesForYear(2025.5, kDelhi);
    ADD_FAILURE();
  } catch (const RangeError& e) {
    // The exception is caught by hand because EXPECT_THROW would check its type but not its
    // message.
    EXPECT_STREQ(e.what(), "year must be integer, got 2025.5");
  }
  try {
    computeEclipsesForYear(2101, kDelhi, {Timezone(0)});
    ADD_FAILURE();
  } catch (const PanchangError& e) {
    // A whole year outside the supported dates raises a different type from a fractional one:
    // PanchangError with a code, not RangeError.
    EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate);
  }
}

TEST(Eclipses, UpcomingListInterleavesKinds) {
  const auto list = getUpcomingEclipses(at("2024-01-01T00:00:00Z"), kNewYork, 4);
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].kind, "lunar");
  EXPECT_EQ(list[1].kind, "solar");
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].peak, list[i].peak);
}

TEST(Eclipses, BadArgumentsRaiseClearErrors) {
  const Instant t = at("2024-01-01T00:00:00Z");
  for (double count : {0.0, -1.0, 2.5, std::nan("")}) {
    try {
      getUpcomingEclipses(t, kDelhi, count);
      ADD_FAILURE() << count;
    } catch (const RangeError& e) {
      // NaN is tested first because it compares unequal to everything and would otherwise end up
      // as "-1".
      EXPECT_EQ(std::string(e.what()), "count must be a positive integer, got " + std::string(std::isnan(count) ? "NaN"
                                                                                              : count == 2.5    ? "2.5"
                                                                                              : count == 0      ? "0"
                                                                                                           : "-1"));
    }
  }
  // A whole positive count can still be refused, so there is an upper limit too.
  EXPECT_THROW(getUpcomingEclipses(t, kDelhi, 1e9), RangeError);
  try {
    computeEclipsesInRange(t + 1, t, kDelhi);
    ADD_FAILURE();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "start (2024-01-01T00:00:00.001Z) must be ≤ end (2024-01-01T00:00:00.000Z)");
  }
  struct Bad {
    GeoLocation location;
    PanchangErrorCode code;
  };
  // Each row breaks one field and leaves the other two valid, so the code shows which check fired.
  for (const Bad& b :
       {Bad{{91, 0, 0.0}, PanchangErrorCode::InvalidLatitude}, Bad{{0, -181, 0.0}, PanchangErrorCode::InvalidLongitude},
        Bad{{0, 0, -600.0}, PanchangErrorCode::InvalidElevation}}) {
    try {
      computeEclipsesInRange(t, t + kDayMs, b.location);
      ADD_FAILURE();
    } catch (const PanchangError& e) {
      EXPECT_EQ(e.code(), b.code);
    }
    EXPECT_THROW(getUpcomingSolarEclipse(t, b.location, 10), PanchangError);
  }
  try {
    getUpcomingEclipses(at("1899-06-01T00:00:00Z"), kDelhi, 1);
    ADD_FAILURE();
  } catch (const PanchangError& e) {
    EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate);
  }
}

TEST(Eclipses, MemoTablesKeepNegativeZeroApartAndHaveTheirSizes) {
  EXPECT_EQ(LunarEclipseTable{}.capacity(), 64u);
  EXPECT_EQ(LocalSolarEclipseTable{}.capacity(), 64u);
  EXPECT_EQ(MoonLatitudeTable{}.capacity(), 256u);
  // The longitude is keyed by its bits, because 0.0 == -0.0 as doubles although their bit patterns
  // differ.
  const LocalSolarKey plus{1, 0, std::bit_cast<uint64_t>(0.0), 0};
  const LocalSolarKey minus{1, 0, std::bit_cast<uint64_t>(-0.0), 0};
  EXPECT_FALSE(plus == minus);
  LocalSolarEclipseTable table;
  table.put(plus, std::nullopt);
  EXPECT_FALSE(table.get(minus).has_value());
  // The keys 10 to 73 are all new beside the entry already stored. The first 63 fill the table to
  // 64, and the last one empties it before going in, which leaves a size of 1.
  for (Instant i = 0; i < 64; ++i) table.put({i + 10, 0, 0, 0}, std::nullopt);
  EXPECT_EQ(table.size(), 1u);  // emptied when the 64th new key arrived, then refilled
  // The same eclipse from 0 and -0 longitude: separate entries, equal answers.
  const Instant syzygy = *findElongation(0, at("2024-04-01T00:00:00Z"), 30);
  const auto a = localSolarEclipseAt(syzygy, {40.0, 0.0, 0.0});
  const auto b = localSolarEclipseAt(syzygy, {40.0, -0.0, 0.0});
  ASSERT_EQ(a.has_value(), b.has_value());
  // The peaks can be compared only if this place sees the eclipse; otherwise two empty answers
  // already agree.
  if (a) {
    EXPECT_EQ(a->peak, b->peak);
  }
}

}  // namespace
}  // namespace kirav::engine
