/*
 * Checks the windows and periods of a Hindu day against values that can be worked out by hand. The
 * tests that depend on the clock share one invented day, sunrise 06:00Z, sunset 18:00Z and next
 * sunrise 06:00Z, so an eighth lasts 90 minutes and a fifteenth 48. Those that depend on the Moon
 * replace the real ephemeris with a longitude that grows linearly, which puts each crossing at a
 * known instant; the small tolerances, in milliseconds, allow for the numerical search. Names and
 * qualities come from the locale tables through small lookup functions passed to the code under
 * test.
 */
#include "kirav/engine/muhurta.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "kirav/engine/errors.hpp"

namespace kirav::engine {
namespace {

// Instants are milliseconds since the Unix epoch, and offsets are added to them as plain integers.
constexpr Instant kT0 = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
constexpr int64_t kH = 3'600'000;
constexpr int64_t kMin = 60'000;

// A 12-hour day from 06:00Z and a 12-hour night.
constexpr Instant kRise = kT0 + 6 * kH, kSet = kT0 + 18 * kH, kNext = kT0 + 30 * kH;

// Makes a Moon that moves at a constant rate and wraps at 360 degrees. For example, linearMoon(300
// - 15 * 0.55, 0.55) stands at 291.75 at kT0 and reaches 300 exactly 15 hours later. The lambda
// copies its parameters, so it stays valid after this function returns.
LongitudeAt linearMoon(double degreesAtT0, double degreesPerHour) {
  return [=](Instant t) {
    return normalizeDegrees(degreesAtT0 + degreesPerHour * static_cast<double>(t - kT0) / static_cast<double>(kH));
  };
}

// The returned function holds a reference to the list, so the list must outlive it. An index
// outside the list throws through at() instead of reading past the end.
IndexNameOf names(const NameList& list) {
  return [&list](int i) { return list.at(static_cast<std::size_t>(i)); };
}
// The key must exist in the English table, because the result of find is used directly. The names
// are English whatever locale a test takes its period names from.
std::string quality(std::string_view q) { return localeTable("en").qualityNames.find(q)->second; }

// The numbers are eighths of the day counted from 0 at sunrise. On Monday Rahu has eighth 1, so
// 06:00 + 90 minutes gives 07:30 to 09:00; on Sunday eighth 7 runs from 16:30 to sunset.
TEST(EighthsOfTheDay, RahuGulikaAndYamagandaByVara) {
  struct Case {
    int vara;
    int rahu, gulika, yama;
  };
  const Case cases[] = {{0, 7, 6, 4}, {1, 1, 5, 3}, {2, 6, 4, 2}, {3, 4, 3, 1},
                        {4, 5, 2, 0}, {5, 3, 1, 6}, {6, 2, 0, 5}};
  // A 12-hour day: eighths of 90 minutes.
  const auto eighth = [](int k) {
    return std::pair<Instant, Instant>{kRise + k * 90 * kMin, kRise + (k + 1) * 90 * kMin};
  };
  for (const Case& c : cases) {
    const Window r = computeRahuKalam(kRise, kSet, c.vara), g = computeGulikaKalam(kRise, kSet, c.vara),
                 y = computeYamaganda(kRise, kSet, c.vara);
    EXPECT_EQ(r.start, eighth(c.rahu).first) << c.vara;
    EXPECT_EQ(r.end, eighth(c.rahu).second) << c.vara;
    EXPECT_EQ(g.start, eighth(c.gulika).first) << c.vara;
    EXPECT_EQ(y.start, eighth(c.yama).first) << c.vara;
  }
}

// NaN needs its own case because it compares false with both limits, so a plain "below 0 or above
// 6" test would let it pass.
TEST(EighthsOfTheDay, BadVaraIsInvalidInputWithItsText) {
  for (double v : {7.0, -1.0, 2.5, std::nan("")}) {
    try {
      computeRahuKalam(kRise, kSet, v);
      ADD_FAILURE() << v;
    } catch (const PanchangError& e) {
      EXPECT_EQ(e.code(), PanchangErrorCode::InvalidInput);
      // rfind with position 0 tests whether the text starts with the prefix. The printed number
      // differs from case to case and is left out here; the exact text is checked for 7 below.
      EXPECT_EQ(std::string(e.what()).rfind("varaIndex must be integer in [0, 6], got ", 0), 0u) << e.what();
    }
  }
  try {
    computeYamaganda(kRise, kSet, 7);
  } catch (const PanchangError& e) {
    EXPECT_STREQ(e.what(), "varaIndex must be integer in [0, 6], got 7");
  }
}

TEST(EqualDivision, LastPartEndsExactlyAtTheEndOfTheSpan) {
  // 1,000 ms in 3 parts: fractional edges round, the last end is exact.
  EXPECT_EQ(equalDivision(0, 1000, 3, 0).end, 333);
  EXPECT_EQ(equalDivision(0, 1000, 3, 1).start, 333);
  // The edge at 2000 / 3 = 666.67 rounds to 667, so the three parts last 333, 334 and 333 ms and
  // leave no gap between them.
  EXPECT_EQ(equalDivision(0, 1000, 3, 2).start, 667);
  EXPECT_EQ(equalDivision(0, 1000, 3, 2).end, 1000);
}

// A muhurta is a fifteenth of the day or of the night, 48 minutes here. Vijaya is the eleventh of
// the day, 14:00 to 14:48, Brahma the last but one before sunrise, 04:24 to 05:12, and Nishita the
// eighth of the night, 23:36 to 00:24. Each sandhya takes a tenth of the night, 72 minutes, and
// Godhuli extends 24 minutes to either side of sunset.
TEST(NamedMuhurtas, FixedRules) {
  struct Case {
    const char* name;
    Window w;
    Instant start, end;
  };
  const Case cases[] = {
      {"vijaya", computeVijayaMuhurta(kRise, kSet), kRise + 10 * 48 * kMin, kRise + 11 * 48 * kMin},
      {"brahma, night from the day", computeBrahmaMuhurta(kRise, kSet), kRise - 96 * kMin, kRise - 48 * kMin},
      // A 14-hour night: night muhurtas of 56 minutes.
      {"brahma, real night", brahmaMuhurtaWithNight(kRise, kSet, kSet + 14 * kH), kRise - 112 * kMin,
       kRise - 56 * kMin},
      {"godhuli", computeGodhuliMuhurta(kSet), kSet - 1'440'000, kSet + 1'440'000},
      {"nishita", computeNishitaMuhurta(kSet, kNext), kSet + 7 * 48 * kMin, kSet + 8 * 48 * kMin},
      {"madhyahna", computeMadhyahna(kRise, kSet), kT0 + 12 * kH - 24 * kMin, kT0 + 12 * kH + 24 * kMin},
      {"pratah sandhya", computePratahSandhya(kRise, kSet, kNext), kRise - 72 * kMin, kRise},
      {"sayahna sandhya", computeSayahnaSandhya(kSet, kNext), kSet, kSet + 72 * kMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.w.start, c.start) << c.name;
    EXPECT_EQ(c.w.end, c.end) << c.name;
  }
  // Abhijit: centred on the midpoint of the day, none on Wednesday.
  for (int vara = 0; vara < 7; ++vara) {
    // The extra second makes the day indivisible by 15, so both edges of the window get rounded.
    // That is why the midpoint below is compared with a tolerance of 1 ms.
    const auto a = computeAbhijitMuhurta(kRise, kSet + 1000, vara);
    if (vara == 3) {
      EXPECT_FALSE(a);
      // Wednesday has no window, so the pass ends before a.start and a.end are read.
      continue;
    }
    ASSERT_TRUE(a);
    EXPECT_NEAR(static_cast<double>(a->start + a->end) / 2, static_cast<double>(kRise + kSet + 1000) / 2, 1);
  }
}

// Tuesday has one window in each half: the fourth muhurta of the day, from 08:24, and the seventh
// of the night, 22:48 to 23:36. Sunday has just the fourteenth of the day, from 16:24. On Saturday
// the first two muhurtas after sunrise touch each other but stay two separate entries.
TEST(DurMuhurta, WindowsBySegmentAndVara) {
  const auto tuesday = durMuhurtaWindows(kRise, kSet, kNext, 2);
  ASSERT_EQ(tuesday.size(), 2u);
  EXPECT_EQ(tuesday[0].segment, "day");
  EXPECT_EQ(tuesday[0].start, kRise + 3 * 48 * kMin);
  EXPECT_EQ(tuesday[1].segment, "night");
  EXPECT_EQ(tuesday[1].start, kSet + 6 * 48 * kMin);
  EXPECT_EQ(tuesday[1].end, kSet + 7 * 48 * kMin);
  const auto sunday = durMuhurtaWindows(kRise, kSet, kNext, 0);
  ASSERT_EQ(sunday.size(), 1u);
  EXPECT_EQ(sunday[0].start, kRise + 13 * 48 * kMin);
  const auto saturday = durMuhurtaWindows(kRise, kSet, kNext, 6);
  ASSERT_EQ(saturday.size(), 2u);
  EXPECT_EQ(saturday[0].start, kRise);
  EXPECT_EQ(saturday[1].end, kRise + 2 * 48 * kMin);
}

std::vector<std::string> namesOf(const std::vector<PeriodEntry>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.name);
  return out;
}

// Seven names fill eight slots, so the last slot of each half repeats the first. The night does
// not carry on from the day: it has its own starting name and its own order.
TEST(DayPeriods, ChoghadiyaOfSundayAndItsQualities) {
  const auto& en = localeTable("en");
  const auto c = choghadiyaPeriods(kRise, kSet, kNext, 0, names(en.choghadiyaNames), quality);
  EXPECT_EQ(namesOf(c.day),
            (std::vector<std::string>{"Udveg", "Char", "Labh", "Amrit", "Kaal", "Shubh", "Rog", "Udveg"}));
  EXPECT_EQ(namesOf(c.night),
            (std::vector<std::string>{"Shubh", "Amrit", "Char", "Rog", "Kaal", "Labh", "Udveg", "Shubh"}));
  EXPECT_EQ(c.day[0].quality, "inauspicious");
  EXPECT_EQ(c.day[1].quality, "neutral");
  EXPECT_EQ(c.day[1].qualityName, "Neutral");
  EXPECT_EQ(c.day[2].quality, "auspicious");
  // The outer edges must match sunset and the next sunrise to the millisecond, so that rounding
  // leaves no gap between the day and the night.
  EXPECT_EQ(c.day.back().end, kSet);
  EXPECT_EQ(c.night.front().start, kSet);
  EXPECT_EQ(c.night.back().end, kNext);
  // Each day starts with its lord's period.
  const auto monday = choghadiyaPeriods(kRise, kSet, kNext, 1, names(en.choghadiyaNames), quality);
  EXPECT_EQ(monday.day[0].name, "Amrit");
}

// The planets follow one another in the order Sun, Venus, Mercury, Moon, Saturn, Jupiter, Mars.
// The night begins 12 steps after the first hora and 12 % 7 = 5, so Sunday goes from Sun to
// Jupiter and Monday from Moon to Venus.
TEST(DayPeriods, HoraStartsWithTheDayLordAndTheNightContinuesTheSequence) {
  const auto& en = localeTable("en");
  struct Case {
    int vara;
    const char* firstDay;
    const char* firstNight;
  };
  for (const Case& c : {Case{0, "Sun", "Jupiter"}, Case{1, "Moon", "Venus"}, Case{6, "Saturn", "Mercury"}}) {
    const auto h = horaPeriods(kRise, kSet, kNext, c.vara, names(en.grahaNames));
    ASSERT_EQ(h.day.size(), 12u);
    ASSERT_EQ(h.night.size(), 12u);
    EXPECT_EQ(h.day[0].planet, c.firstDay) << c.vara;
    EXPECT_EQ(h.night[0].planet, c.firstNight) << c.vara;
    EXPECT_EQ(h.day[1].end - h.day[1].start, kH);
    // The 25th hora from sunrise is the next day's lord.
    EXPECT_EQ((h.night[11].planetIndex + 1) % 7, (h.day[0].planetIndex + 24) % 7);
  }
}

TEST(DayPeriods, EveryGowriRowNamesEachPeriodOnce) {
  for (int v = 0; v < 7; ++v)
    for (const int(*table)[8] : {GOWRI_DAY, GOWRI_NIGHT}) {
      // A set drops duplicates, so a name entered twice in a row of the table shows up as fewer
      // than eight elements.
      std::set<int> seen(table[v], table[v] + 8);
      EXPECT_EQ(seen.size(), 8u) << "vara " << v << (table == GOWRI_DAY ? " day" : " night");
    }
  const auto& en = localeTable("en");
  const auto sat = computeGowriPanchangam(kRise, kSet, kNext, 6, names(en.gowriNames), quality);
  EXPECT_EQ(namesOf(sat.night),
            (std::vector<std::string>{"Laabh", "Dhan", "Shubh", "Chal", "Udyog", "Kaal", "Amrit", "Roga"}));
  EXPECT_EQ(sat.night.back().quality, "inauspicious");
  const auto sun = computeGowriPanchangam(kRise, kSet, kNext, 0, names(en.gowriNames), quality);
  EXPECT_EQ(namesOf(sun.day),
            (std::vector<std::string>{"Udyog", "Amrit", "Roga", "Laabh", "Dhan", "Shubh", "Chal", "Kaal"}));
  EXPECT_EQ(sun.day[2].quality, "inauspicious");
  EXPECT_EQ(sun.day[4].quality, "auspicious");
  const auto& hi = localeTable("hi");
  // The period names follow the list that is passed in, so Hindi output needs no change to the
  // tables of indices.
  EXPECT_EQ(computeGowriPanchangam(kRise, kSet, kNext, 0, names(hi.gowriNames), quality).day[0].name, "उद्योग");
}

// There is no vara argument, so the sequence is the same on each weekday. The index runs on
// through the night: the first night entry is 15 and the last is 29.
TEST(DayPeriods, DoGhatiIsThirtyFixedMuhurtas) {
  const auto& en = localeTable("en");
  const auto d = computeDoGhati(kRise, kSet, kNext, names(en.doGhatiNames), quality);
  ASSERT_EQ(d.day.size(), 15u);
  ASSERT_EQ(d.night.size(), 15u);
  struct Case {
    // Refers to an entry inside d, which lives until the end of the test, so the cases need no
    // copies.
    const PeriodEntry& p;
    int index;
    const char* name;
    const char* quality;
  };
  for (const Case& c :
       {Case{d.day[0], 0, "Rudra", "inauspicious"}, Case{d.day[2], 2, "Mitra", "auspicious"},
        Case{d.day[14], 14, "Bhaga", "inauspicious"}, Case{d.night[0], 15, "Ishwara", "inauspicious"},
        Case{d.night[7], 22, "Brahma", "auspicious"}, Case{d.night[14], 29, "Samirana", "auspicious"}}) {
    EXPECT_EQ(c.p.index, c.index);
    EXPECT_EQ(c.p.name, c.name);
    EXPECT_EQ(c.p.quality, c.quality) << c.name;
  }
  EXPECT_EQ(d.day[1].start, kRise + 48 * kMin);
  EXPECT_EQ(d.night[14].end, kNext);
}

// Nakshatras of 25 hours: 40/3 degrees in 25 h.
constexpr double kSlowRate = 13.333333333333334 / 25.0;

// A nakshatra is divided into 60 ghatis whatever its length, so at 25 hours a ghati lasts 25
// minutes and a window of four lasts 100. For nakshatra 5, Varjyam starts 21 ghatis in: 525
// minutes after 01:00Z, at 09:45Z. Nakshatra 18 has two such windows.
TEST(MoonWindows, VarjyamAndAmritKalaAreFourGhatisOfTheNakshatra) {
  struct Case {
    int nakshatra;
    std::vector<int> varjyamGhatis;
    int amritGhati;
  };
  for (const Case& c : {Case{5, {21}, 35}, Case{18, {20, 56}, 44}, Case{0, {50}, 42}}) {
    // The nakshatra begins at kT0 + 1 h and ends 25 h later.
    const auto moon = linearMoon(c.nakshatra * NAKSHATRA_SPAN - kSlowRate, kSlowRate);
    const Instant start = kT0 + kH, end = kT0 + 26 * kH;
    // The range opens a minute after the nakshatra has begun, so its start has to be searched for
    // backwards in time. Measuring the ghatis from the start of the range would put each window a
    // minute late, far outside the tolerance of 100 ms.
    const auto varjyam = computeVarjyamWindows(start + kMin, end, moon);
    ASSERT_EQ(varjyam.size(), c.varjyamGhatis.size()) << c.nakshatra;
    for (std::size_t i = 0; i < varjyam.size(); ++i) {
      const double expected = static_cast<double>(start) + c.varjyamGhatis[i] * 25.0 * kH / 60.0;
      EXPECT_NEAR(static_cast<double>(varjyam[i].start), expected, 100) << c.nakshatra;
      EXPECT_NEAR(static_cast<double>(varjyam[i].end - varjyam[i].start), 100.0 * kMin, 2);
    }
    const auto amrit = computeAmritKalaWindows(start + kMin, end, moon);
    ASSERT_EQ(amrit.size(), 1u);
    EXPECT_NEAR(static_cast<double>(amrit[0].start), static_cast<double>(start) + c.amritGhati * 25.0 * kH / 60.0, 100);
    // The single-window form takes the first window of the nakshatra at `from`.
    const auto first = computeVarjyam(c.nakshatra, start + kMin, end, moon);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->start, varjyam[0].start);
    // The nakshatra given must be the one the Moon occupies at the start of the range. The
    // following one begins only at `end`, so asking for it yields no window.
    EXPECT_FALSE(computeVarjyam((c.nakshatra + 1) % 27, start + kMin, end, moon));
  }
  EXPECT_THROW(computeVarjyam(27, kT0, kT0 + kH, linearMoon(0, 0.5)), RangeError);
}

TEST(MoonWindows, NakshatraLongerThanTheSearchReachGivesNoWindows) {
  // 80-hour nakshatras: the start lies beyond 30 h back.
  const auto moon = linearMoon(5 * NAKSHATRA_SPAN + 6.6, NAKSHATRA_SPAN / 80.0);
  // The Moon is 6.6 degrees into nakshatra 5 and moves a sixth of a degree per hour, so it entered
  // 39.6 hours earlier. Without that start the ghatis cannot be placed, and the result is empty
  // instead of a guess.
  EXPECT_TRUE(computeVarjyamWindows(kT0, kT0 + 24 * kH, moon).empty());
  EXPECT_FALSE(computeVarjyam(5, kT0, kT0 + 24 * kH, moon));
}

// Panchaka begins at exactly 300 degrees, with the limit itself included. Its type follows from
// the weekday of the onset, and Wednesday and Thursday give "samanya", the one type that is not a
// dosha.
TEST(Panchaka, FlagTypesAndDosha) {
  EXPECT_FALSE(computePanchaka(299.999));
  EXPECT_TRUE(computePanchaka(300));
  const char* types[7] = {"roga", "raja", "agni", "samanya", "samanya", "chora", "mrityu"};
  for (int v = 0; v < 7; ++v) {
    EXPECT_EQ(classifyPanchaka(v), types[v]);
    EXPECT_EQ(isPanchakaDosha(classifyPanchaka(v)), std::string(types[v]) != "samanya");
  }
  try {
    classifyPanchaka(7);
    ADD_FAILURE();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "onsetVaraIndex must be integer in [0, 6], got 7");
  }
}

// The onset is searched backwards from an instant inside Panchaka. At 30 hours the Moon stands at
// 308.25, so the crossing of 300 is found at 15 hours. At 10 hours it stands at 297.25, so there
// is no current onset to report.
TEST(Panchaka, OnsetAndWindowsOutsidePanchaka) {
  // The Moon reaches 300 degrees at kT0 + 15 h (0.55 degrees per hour).
  const auto moon = linearMoon(300 - 15 * 0.55, 0.55);
  const auto onset = findPanchakaOnset(kT0 + 30 * kH, moon);
  ASSERT_TRUE(onset);
  EXPECT_NEAR(static_cast<double>(*onset), static_cast<double>(kT0 + 15 * kH), 30);
  EXPECT_FALSE(findPanchakaOnset(kT0 + 10 * kH, moon));  // not yet in panchaka

  struct Case {
    const char* what;
    LongitudeAt moon;
    std::vector<std::pair<double, double>> windowsHours;  // from kT0
  };
  // The expected windows are the stretches free of Panchaka, which lasts from 300 to 360 degrees.
  // In 24 hours this Moon covers 13.2 degrees, so at most one of the two limits falls inside the
  // range and there is at most one window.
  const Case cases[] = {
      {"begins at 15:00", moon, {{0, 15}}},
      {"wholly inside", linearMoon(305, 0.55), {}},
      {"wholly outside", linearMoon(100, 0.55), {{0, 24}}},
      // Leaves panchaka as the Moon passes 360 at kT0 + 6 h.
      {"ends at 06:00", linearMoon(360 - 6 * 0.55, 0.55), {{6, 24}}},
  };
  for (const Case& c : cases) {
    const auto windows = computePanchakaRahita(kT0, kT0 + 24 * kH, c.moon);
    ASSERT_EQ(windows.size(), c.windowsHours.size()) << c.what;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      EXPECT_NEAR(static_cast<double>(windows[i].start - kT0), c.windowsHours[i].first * kH, 30) << c.what;
      EXPECT_NEAR(static_cast<double>(windows[i].end - kT0), c.windowsHours[i].second * kH, 30) << c.what;
    }
  }
}

TEST(Panchaka, InfoNamesTheOnsetVara) {
  const auto moon = linearMoon(300 - 15 * 0.55, 0.55);
  // The callback answers Saturday for any instant, which fixes the type as "mrityu" without a real
  // calendar. At kT0 the Moon is still at 291.75, so the second call must report Panchaka as
  // inactive.
  const auto info = panchakaInfo(
      kT0 + 30 * kH, moon(kT0 + 30 * kH), moon, [](Instant) { return 6; }, localeTable("hi"));
  EXPECT_TRUE(info.active);
  EXPECT_EQ(info.type, "mrityu");
  EXPECT_EQ(info.name, "मृत्यु पंचक");
  EXPECT_TRUE(info.isDosha);
  EXPECT_EQ(info.onsetVara, 6);
  EXPECT_FALSE(panchakaInfo(
                   kT0, moon(kT0), moon, [](Instant) { return 6; }, localeTable("en"))
                   .active);
}

// Pairs a moving Moon with a Sun that stands still, so the elongation grows at the Moon's own
// rate. The Moon function comes first in the aggregate.
SkyFunctions sky(double sun, double moonAtT0, double moonPerHour) {
  return {linearMoon(moonAtT0, moonPerHour), [sun](Instant) { return sun; }};
}

// Karana slots are 6 degrees of elongation wide, so slot 7 starts at 42. The Moon is at 44 at
// sunrise and gains half a degree per hour: 2 degrees back is 4 hours before, and 4 degrees on is
// 8 hours after. The start must not be cut off at sunrise.
TEST(Bhadra, ActiveAtSunriseStartsTheDayBefore) {
  // Vishti (slot 7, elongation 42..48) began 4 h before sunrise and ends 8 h after.
  const auto b = bhadraWindow(kRise, kNext, sky(0, 44 - 6 * 0.5, 0.5), localeTable("en"));
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->isActive);
  EXPECT_NEAR(static_cast<double>(b->start - kRise), -4.0 * kH, 30);
  EXPECT_NEAR(static_cast<double>(b->end - kRise), 8.0 * kH, 30);
  ASSERT_EQ(b->vasa.size(), 1u);
  EXPECT_EQ(b->location, "heaven");  // Moon in Vrishabha
  EXPECT_EQ(b->locationName, "Heaven");
}

TEST(Bhadra, SpanAcrossARashiChangeHasTwoVasaSegments) {
  // Sun at 3: Vishti slot 14 (elongation 84..90) from sunrise + 8 h to + 20 h; the Moon enters
  // Karka (90) at + 14 h.
  const auto b = bhadraWindow(kRise, kNext, sky(3, 83 - 6 * 0.5, 0.5), localeTable("hi"));
  // At sunrise the Moon is at 83 and the elongation at 80, so Vishti is still 4 degrees, or 8
  // hours, away and isActive is false. The non-zero Sun matters: it separates the change of rashi,
  // which depends on the Moon alone, from the edges of the karana.
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->isActive);
  EXPECT_NEAR(static_cast<double>(b->start - kRise), 8.0 * kH, 30);
  EXPECT_NEAR(static_cast<double>(b->end - kRise), 20.0 * kH, 30);
  ASSERT_EQ(b->vasa.size(), 2u);
  EXPECT_EQ(b->vasa[0].location, "heaven");
  EXPECT_EQ(b->vasa[0].locationName, "स्वर्ग");
  EXPECT_EQ(b->vasa[1].location, "earth");
  EXPECT_NEAR(static_cast<double>(b->vasa[0].end - kRise), 14.0 * kH, 30);
  // The second segment starts where the first ends and closes with the span, so the segments cover
  // Bhadra without a gap or an overlap.
  EXPECT_EQ(b->vasa[1].start, b->vasa[0].end);
  EXPECT_EQ(b->vasa[1].end, b->end);
  // With two segments, the single location field reports the first one.
  EXPECT_EQ(b->location, "heaven");
}

// The elongation grows from 4 degrees at sunrise to 16 at the next one, and slot 7 would need 42,
// so no window exists.
TEST(Bhadra, NoVishtiInTheDayIsNull) {
  EXPECT_FALSE(bhadraWindow(kRise, kNext, sky(0, 1, 0.5), localeTable("en")));
  // Paatal: Vishti (slot 49, elongation 294..300) with the Moon in Makara (270..300).
  const auto b = bhadraWindow(kRise, kNext, sky(0, 295 - 6 * 0.5, 0.5), localeTable("en"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->location, "paatal");
}

}  // namespace
}  // namespace kirav::engine
