/*
 * Checks the almanac's element records, boundary searches, day lists, lunar month and era years,
 * and the weekday and yoga lookups with Google Test. The limb searches run on synthetic angles
 * that grow linearly with time, so each expected crossing can be worked out by hand instead of
 * coming from an ephemeris. The later tests feed fixed indices or stubbed new moons and Sun
 * longitudes, while the era-year and weekday tests use the engine's own astronomy on known dates.
 * Tables of cases drive much of the checking, and the tests share only constants and the linear
 * angle helper, so they can run in any order.
 */
#include "kirav/engine/panchang-elements.hpp"

#include <gtest/gtest.h>

#include <string>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/lunar-phases.hpp"
#include "kirav/engine/time-scales.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kT0 = 1'704'067'200'000;  // 2024-01-01T00:00:00Z
constexpr double kHour = 3'600'000.0;

// An angle that grows linearly from `start` degrees at kT0.
std::function<double(Instant)> linearAngle(double start, double degreesPerHour) {
  // The captures are by value, so the returned function stays usable after this call ends.
  // Instants before kT0 give a negative sum that wraps: from 6 degrees at 0.5 an hour, 16 hours
  // earlier is -2, which becomes 358. Searches that look backwards depend on that wrap. The
  // instants are subtracted as integers before the conversion, which keeps the difference exact to
  // the millisecond.
  return [=](Instant t) { return normalizeDegrees(start + degreesPerHour * static_cast<double>(t - kT0) / kHour); };
}

TEST(LimbRecords, KaranaSlotsFollowTheFixedAndMovableCycle) {
  struct Case {
    int slot;
    const char* en;
    const char* hi;
    const char* type;
  };
  // Slots 1 to 56 repeat seven movable names, so a name follows from (slot - 1) mod 7. Slot 39
  // gives 38 mod 7 = 3, the fourth name, Taitila; slot 56 gives 6, the last, Vishti. Slots 0 and
  // 57 to 59 stand outside the cycle, and the cases sit on both sides of each change.
  const Case cases[] = {
      {0, "Kimstughna", "किंस्तुघ्न", "fixed"}, {1, "Bava", "बव", "movable"},          {7, "Vishti", "विष्टि", "movable"},
      {8, "Bava", "बव", "movable"},         {39, "Taitila", "तैतिल", "movable"},    {56, "Vishti", "विष्टि", "movable"},
      {57, "Shakuni", "शकुनि", "fixed"},     {58, "Chatushpada", "चतुष्पद", "fixed"}, {59, "Naga", "नाग", "fixed"},
  };
  for (const Case& c : cases) {
    // Elongation in the middle of the slot; the Sun at 0.
    const double e = c.slot * KARANA_SPAN + 3.0;
    const KaranaInfo en = karanaAt(e, 0, "en");
    EXPECT_EQ(en.index, c.slot);
    EXPECT_EQ(en.name, c.en) << c.slot;
    EXPECT_EQ(en.type, c.type) << c.slot;
    // Half of the 6-degree span lies behind the angle, whichever slot it is.
    EXPECT_DOUBLE_EQ(en.completionPercentage, 50);
    EXPECT_EQ(karanaAt(e, 0, "hi").name, c.hi) << c.slot;
  }
}

TEST(LimbRecords, TithiNamesPakshaAndNumber) {
  struct Case {
    double elongation;
    int index;
    const char* name;
    const char* hindi;
    const char* paksha;
    int number;
    double completion;
  };
  // Index and completion are the whole and fractional parts of elongation / 12: 171 / 12 = 14.25
  // gives index 14 and 25 percent. The number restarts at 1 with the krishna half, so index 19 is
  // number 5. The 0 and 180 rows pin a boundary as belonging to the element that begins there.
  const Case cases[] = {
      {0.0, 0, "Shukla Pratipada", "शुक्ल प्रतिपदा", "shukla", 1, 0},
      {171.0, 14, "Purnima", "पूर्णिमा", "shukla", 15, 25},
      {180.0, 15, "Krishna Pratipada", "कृष्ण प्रतिपदा", "krishna", 1, 0},
      {234.0, 19, "Krishna Panchami", "कृष्ण पंचमी", "krishna", 5, 50},
      {347.0, 28, "Krishna Chaturdashi", "कृष्ण चतुर्दशी", "krishna", 14, 91.67},
      {359.999, 29, "Amavasya", "अमावस्या", "krishna", 15, 99.99},
  };
  for (const Case& c : cases) {
    // The same elongation from a Sun away from 0, so the difference is what counts.
    const TithiInfo t = tithiAt(normalizeDegrees(100 + c.elongation), 100, "en");
    EXPECT_EQ(t.index, c.index) << c.elongation;
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.paksha, c.paksha);
    EXPECT_EQ(t.number, c.number);
    // The comparison is close to exact, so it also fixes the rounding to two decimals: 347 degrees
    // is 91.666... percent and must give 91.67, and 359.999 must give 99.99 without reaching 100.
    EXPECT_DOUBLE_EQ(t.completionPercentage, c.completion) << c.elongation;
    EXPECT_EQ(tithiAt(normalizeDegrees(100 + c.elongation), 100, "hi").name, c.hindi);
  }
}

TEST(LimbRecords, YogaAndVaraNames) {
  EXPECT_EQ(yogaAt(20, 10, "en").name, "Ayushmana");  // 30 degrees: index 2
  // The sum 359.9 lies just short of the full circle, so this is the last yoga, index 26.
  EXPECT_EQ(yogaAt(350, 9.9, "en").name, "Vaidhriti");
  EXPECT_EQ(yogaAt(350, 9.9, "hi").name, "वैधृति");
  const VaraInfo sat = varaInfo(6, "hi");
  EXPECT_EQ(sat.name, "शनिवार");
  EXPECT_EQ(sat.shortName, "शनि");
  EXPECT_EQ(sat.englishName, "Saturday");
  // With no locale argument the name comes out in the default romanised form. Index 1 is Monday,
  // as the count starts with Sunday at 0.
  EXPECT_EQ(varaInfo(1).name, "Somawara");
}

TEST(TransitionSearch, SecantLandsWithinMillisecondsOfALinearCrossing) {
  // 0.5 degrees per hour from 6 degrees: the 12-degree boundary is 12 h on.
  const auto angle = linearAngle(6, 0.5);
  const AngleSpec limbAngle{angle, TITHI_SPAN};
  const IndexAt index = [&](Instant t) { return static_cast<int>(angle(t) / TITHI_SPAN); };
  const Instant exact = kT0 + 12 * 3'600'000;
  // At the start the angle is 6, inside element 0, which the index argument must match. The limb
  // angle is what permits the secant step and hence the 25 ms bound below.
  const Instant withSecant = findElementEnd(kT0, kT0 + 36 * 3'600'000, 0, index, 15, 30'000, &limbAngle);
  // The result may be late but not early: at the returned instant the next element must already
  // hold, or a caller stepping on from it would find the old one again.
  EXPECT_GE(withSecant, exact);
  EXPECT_LE(withSecant, exact + 25);
  // Without a limbAngle the bisection stops inside its 30 s tolerance.
  const Instant bisected = findElementEnd(kT0, kT0 + 36 * 3'600'000, 0, index);
  EXPECT_GE(bisected, exact);
  EXPECT_LE(bisected, exact + 30'000);
  // The start of the element that holds at kT0 + 20 h is that same crossing.
  const Instant start = findElementStart(kT0 + 20 * 3'600'000, 1, index, 36, 15, 30'000, &limbAngle);
  EXPECT_GE(start, exact);
  EXPECT_LE(start, exact + 25);
}

TEST(TransitionSearch, PushesTheEndOutAndThenGivesUpWithItsMessage) {
  // The boundary lies 16 h past a 24 h window: the third push reaches it.
  const auto angle = linearAngle(0, 0.3);
  const IndexAt index = [&](Instant t) { return static_cast<int>(angle(t) / TITHI_SPAN); };
  const AngleSpec limbAngle{angle, TITHI_SPAN};
  const Instant end = findElementEnd(kT0, kT0 + 24 * 3'600'000, 0, index, 15, 30'000, &limbAngle);
  // The rate gives 12 / 0.3 = 40 hours to the boundary. The 30 ms tolerance shows that the secant
  // step still applies after the window has been extended.
  EXPECT_NEAR(static_cast<double>(end - kT0), 40 * kHour, 30);

  // An index that does not change has no transition to find, so the search must end with an error
  // rather than loop or return the window's edge.
  const IndexAt stuck = [](Instant) { return 5; };
  try {
    findElementEnd(kT0, kT0 + 36 * 3'600'000, 5, stuck);
    // FAIL leaves the test function by returning, not by throwing, so the handler below does not
    // swallow it.
    FAIL() << "no error";
  } catch (const PanchangError& e) {
    EXPECT_EQ(e.code(), PanchangErrorCode::SearchDiverged);
    EXPECT_STREQ(e.what(),
                 "Binary search could not find transition for element index 5 within 48h+ of 2024-01-01T00:00:00.000Z");
  }
}

TEST(TransitionSearch, StartBeyondTheLookbackIsTheLookbackItself) {
  const IndexAt index = [](Instant) { return 3; };
  // Unlike the end search, the start search raises no error when it finds no change; it returns
  // the earliest instant it was allowed to examine.
  EXPECT_EQ(findElementStart(kT0, 3, index, 36), kT0 - 36 * 3'600'000);
}

TEST(TransitionSearch, SecantGivesUpWhenTheBracketDoesNotStraddleTheTarget) {
  const auto angle = linearAngle(13, 0.5);  // already past 12 at lo
  // Over this hour the angle runs from 13 to 13.5 and never meets 12. The predicate accepts any
  // instant, so the empty result can come only from the missing crossing.
  EXPECT_FALSE(secantRefine(kT0, kT0 + 3'600'000, 12.0, angle, [](Instant) { return true; }));
}

TEST(DayLists, KshayaTithiIsTheMiddleOfThreeAndALongOneEndsAtTheNextSunrise) {
  struct Case {
    const char* what;
    double startDegrees, degreesPerHour;
    std::vector<int> indices;
  };
  // In the first case tithi 1 runs from (12 - 8) / 0.75 = 5.33 h to (24 - 8) / 0.75 = 21.33 h, and
  // at 24 h the angle is 26, in tithi 2. In the second the angle reaches only 1 + 0.4 * 24 = 10.6,
  // so no boundary falls within the day.
  const Case cases[] = {
      // 16-hour tithis from 8 degrees: tithi 1 begins and ends inside the day.
      {"kshaya", 8.0, 0.75, {0, 1, 2}},
      // 30-hour tithis from 1 degree: tithi 0 holds at both sunrises.
      {"spans both sunrises", 1.0, 0.4, {0}},
  };
  const Instant sunrise = kT0, next = kT0 + 24 * 3'600'000;
  for (const Case& c : cases) {
    const auto angle = linearAngle(c.startDegrees, c.degreesPerHour);
    const AngleSpec limbAngle{angle, TITHI_SPAN};
    const IndexAt index = [&](Instant t) { return static_cast<int>(angle(t) / TITHI_SPAN); };
    // With the Sun at 0 the elongation equals the angle itself, so the records and the index
    // function agree at each instant.
    const std::function<TithiInfo(Instant)> recordAt = [&](Instant t) { return tithiAt(angle(t), 0); };
    const auto list =
        elementsBetweenSunrises<TithiInfo>(sunrise, next, recordAt(sunrise), index, recordAt, 36, 3, &limbAngle);
    ASSERT_EQ(list.size(), c.indices.size()) << c.what;
    for (std::size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].element.index, c.indices[i]) << c.what;
      EXPECT_EQ(list[i].isActiveAtSunrise, i == 0);
      ASSERT_TRUE(list[i].startTime && list[i].element.endTime);
      if (i > 0) {
        // Neighbouring entries do not share an instant: each start is one millisecond after the
        // previous end.
        EXPECT_EQ(*list[i].startTime, *list[i - 1].element.endTime + 1);
      }
    }
    // The final end is cut at the next sunrise even when the element runs on. Tithi 2 of the first
    // case would really last until (36 - 8) / 0.75 = 37.33 h. The first start is not cut in this
    // way and lies before sunrise, 10.67 h earlier in that case.
    EXPECT_EQ(*list.back().element.endTime, next) << c.what;
    EXPECT_LT(*list.front().startTime, sunrise);
  }
}

TEST(LunarMonth, AmantaPurnimantaAndAdhika) {
  // The two new moons are 29 days apart and enclose kT0, the instant passed to the month lookup.
  const BoundingNewMoons nm{kT0 - 10 * 86'400'000LL, kT0 + 19 * 86'400'000LL};
  struct Case {
    double sunAtPrev, sunAtNext, elongation;
    std::string system;
    int index;
    const char* name;
    bool adhika;
    const char* amantaName;
  };
  // The expected amanta month is one past the Sun's sign at the previous new moon: 340 is in sign
  // 11, giving 0, Chaitra, and 250 is in sign 8, giving 9, Pausha. Purnimanta moves the krishna
  // half one further, to 10, Magha. An adhika month is not moved: at elongation 200 it keeps index
  // 0 in both systems.
  const Case cases[] = {
      {340, 10, 120, "purnimanta", 0, "Chaitra", false, "Chaitra"},                // Shukla: both agree
      {340, 10, 200, "purnimanta", 1, "Vaishakha", false, "Chaitra"},              // Krishna: one month on
      {340, 10, 200, "amanta", 0, "Chaitra", false, "Chaitra"},                    //
      {340, 355, 200, "purnimanta", 0, "Adhika Chaitra", true, "Adhika Chaitra"},  // no sankranti: adhika
      {250, 280, 200, "purnimanta", 10, "Magha", false, "Pausha"},
  };
  for (const Case& c : cases) {
    const auto sunAt = [&](Instant t) { return t == nm.prev ? c.sunAtPrev : c.sunAtNext; };
    // The Sun's longitude comes first here and the Moon's second, the reverse of tithiAt. Swapping
    // them would turn an elongation of 200 into 160 and so change the half of the month.
    const ChandraMasa m = lunarMonthAt(100, normalizeDegrees(100 + c.elongation), localeTable("en"), c.system, kT0,
                                       sunAt, [&](Instant) { return nm; });
    EXPECT_EQ(m.index, c.index) << c.sunAtPrev << " " << c.elongation;
    EXPECT_EQ(m.name, c.name);
    EXPECT_EQ(m.isAdhika, c.adhika);
    EXPECT_EQ(m.amantaName, c.amantaName);
    EXPECT_EQ(m.system, c.system);
  }
  // One Sun longitude for both new moons means no change of sign between them, which makes the
  // month adhika.
  const ChandraMasa hi = lunarMonthAt(
      100, 300, localeTable("hi"), "amanta", kT0, [](Instant) { return 345.0; }, [&](Instant) { return nm; });
  EXPECT_EQ(hi.name, "अधिक चैत्र");
}

TEST(Samvat, BothEraYearsAndTheirCycleNamesTurnAtTheChaitraNewMoon) {
  const Instant newYear = hinduNewYearInstant(2024);
  // The Chaitra new moon of 2024: 8 April, 18:21 UTC.
  EXPECT_NEAR(static_cast<double>(newYear - utcInstant(2024, 4, 8, 18, 21)), 0, 120'000);
  // Sampling a minute on each side shows that the years and the cycle names change at this very
  // instant, not at a civil midnight. The two eras carry different cycle names at the same moment,
  // so neither can stand in for the other.
  const Samvat before = computeSamvat(newYear - 60'000), after = computeSamvat(newYear + 60'000);
  EXPECT_EQ(before.vikramSamvat, 2080);
  EXPECT_EQ(after.vikramSamvat, 2081);
  EXPECT_EQ(before.shakaSamvat, 1945);
  EXPECT_EQ(after.shakaSamvat, 1946);
  EXPECT_EQ(before.vikramSamvatsara, "Nala");
  EXPECT_EQ(after.vikramSamvatsara, "Pingala");
  EXPECT_EQ(before.shakaSamvatsara, "Shobhakrit");
  EXPECT_EQ(after.shakaSamvatsara, "Krodhi");
  // Every new year found lies in the Sun's Meena month, March or April.
  for (int64_t year : {1900, 1950, 2000, 2025, 2100}) {
    const UtcFields f = utcFields(hinduNewYearInstant(year));
    EXPECT_EQ(f.year, year);
    EXPECT_TRUE(f.month == 3 || f.month == 4) << year;
  }
}

TEST(Vara, TheWeekdayRunsFromSunriseToSunrise) {
  const GeoLocation ujjain = TRADITIONAL_REFERENCE;
  // Sunrise on 2024-01-01 is about 07:08 IST (01:38Z); Monday begins there.
  EXPECT_EQ(varaAt(utcInstant(2024, 1, 1, 0, 30), ujjain, 330), 0);
  EXPECT_EQ(varaAt(utcInstant(2024, 1, 1, 2, 0), ujjain, 330), 1);
  // 23:00Z is 04:30 on Tuesday local time, yet Monday lasts until the next sunrise.
  EXPECT_EQ(varaAt(utcInstant(2024, 1, 1, 23, 0), ujjain, 330), 1);
  // No sunrise in the polar night: the instant's own local date.
  EXPECT_EQ(varaAt(utcInstant(2024, 12, 21, 12), GeoLocation{80, 15, std::nullopt}, 60), 6);
}

TEST(SpecialYogas, TypesInTableOrderWithTheirNames) {
  // The iterator is dereferenced without a check, so each key asked for must exist in the English
  // table.
  const NameOf en = [](std::string_view key) {
    const auto& m = localeTable("en").specialYogaNames;
    return m.find(key)->second;
  };
  struct Case {
    int vara, tithi, nakshatra, sunNakshatra;
    std::vector<std::string> types;
  };
  // In the notes below, r counts inclusively from the Sun's nakshatra to the Moon's on 27 places,
  // and o does so on 28, with Abhijit between indices 20 and 21. The last row separates them: r is
  // 21 - 20 + 1 = 2 but o is 3, so counting o on 27 places would give aadal instead of vidaal.
  const Case cases[] = {
      // Sunday, Pushya: sarvartha siddhi and ravi pushya (Sunday's amrit siddhi is Hasta).
      {0, 0, 7, 0, {"sarvartha_siddhi", "ravi_pushya"}},
      {4, 0, 7, 7, {"amrit_siddhi", "sarvartha_siddhi", "guru_pushya"}},
      // Tuesday, Dwitiya, Mrigashira: dwipushkar; o = 5 - 1 + 1, r = 5.
      {2, 1, 4, 0, {"dwipushkar"}},
      // Saturday, Saptami (s = 7), Krittika: tripushkar.
      {6, 6, 2, 2, {"tripushkar"}},
      // Pratipada (s = 1) with Mula: jwalamukhi; o from Uttara Ashadha's neighbour.
      {1, 15, 18, 18, {"jwalamukhi"}},
      // o = 2 (aadal) with r = 2.
      {1, 3, 10, 9, {"aadal"}},
      // o = 3 (vidaal), r = 3.
      {1, 3, 11, 9, {"vidaal"}},
      // r = 4 (ravi), o = 4.
      {1, 3, 12, 9, {"ravi"}},
      // Abhijit on the 28 circle: Shravana (21) after Uttara Ashadha (20) is o = 3.
      {3, 3, 21, 20, {"vidaal"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> types;
    for (const auto& y : specialYogasAt(c.vara, c.tithi, c.nakshatra, c.sunNakshatra, en)) {
      types.push_back(y.type);
      EXPECT_EQ(y.name, localeTable("en").specialYogaNames.find(y.type)->second);
    }
    // Comparing whole vectors checks the order and the absence of extra types as well as the
    // presence of the expected ones.
    EXPECT_EQ(types, c.types) << c.vara << " " << c.tithi << " " << c.nakshatra << " " << c.sunNakshatra;
  }
  // This asserts that an error of the right type is thrown; the second call exists to read its
  // message and would pass silently if nothing were thrown.
  EXPECT_THROW(specialYogasAt(0, 0, 0, 27, en), RangeError);
  try {
    specialYogasAt(0, 0, 0, 27, en);
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "suryaNakshatraIndex must be integer in [0, 26], got 27");
  }
}

TEST(DayLookups, AnandadiGandaMulaChandraBalamTarabala) {
  struct Anandadi {
    int vara, nakshatra, index;
    const char* name;
    const char* quality;
  };
  // The expected index is the nakshatra's place on a 28 circle minus 4 for each weekday, modulo
  // 28. Indices from 21 up move one place on for Abhijit, so (0, 21) gives 22 and (6, 26) gives 27
  // - 24 = 3. A negative difference wraps: (1, 0) gives -4, hence 24.
  for (const Anandadi& c : {Anandadi{0, 0, 0, "Ananda", "auspicious"}, Anandadi{1, 4, 0, "Ananda", "auspicious"},
                            Anandadi{1, 0, 24, "Raksha", "inauspicious"}, Anandadi{0, 21, 22, "Gada", "inauspicious"},
                            Anandadi{6, 26, 3, "Prajapati", "auspicious"}}) {
    const AnandadiYoga a = computeAnandadiYoga(c.vara, c.nakshatra);
    EXPECT_EQ(a.index, c.index) << c.vara << " " << c.nakshatra;
    EXPECT_EQ(a.name, c.name);
    EXPECT_EQ(a.quality, c.quality);
  }
  EXPECT_EQ(computeAnandadiYoga(1, 0, "hi").name, "रक्ष");

  struct Mula {
    int nakshatra;
    bool active;
    const char* severity;
  };
  // The active cases are the nakshatras on both sides of three junctions: 26 and 0, 8 and 9, 17
  // and 18. An inactive result carries an empty severity.
  for (const Mula& c : {Mula{0, true, "mild"}, Mula{8, true, "mild"}, Mula{9, true, "mild"}, Mula{26, true, "mild"},
                        Mula{17, true, "severe"}, Mula{18, true, "severe"}, Mula{1, false, ""}, Mula{19, false, ""}}) {
    const GandaMula g = computeGandaMula(c.nakshatra);
    EXPECT_EQ(g.active, c.active) << c.nakshatra;
    EXPECT_EQ(g.severity, c.severity);
  }
  EXPECT_EQ(computeGandaMula(18, "hi").nakshatraName, "मूल");

  struct Balam {
    int janma, transit, house;
    const char* quality;
  };
  // The house counts inclusively from the birth sign around 12 signs: from 11 to 0 is (0 - 11 +
  // 12) + 1 = 2, and from 3 to 0 is 10.
  for (const Balam& c : {Balam{0, 11, 12, "weak"}, Balam{0, 0, 1, "strong"}, Balam{5, 10, 6, "strong"},
                         Balam{11, 0, 2, "weak"}, Balam{3, 0, 10, "strong"}}) {
    const ChandraBalam b = computeChandraBalam(c.janma, c.transit);
    EXPECT_EQ(b.house, c.house) << c.janma << " " << c.transit;
    EXPECT_EQ(b.quality, c.quality);
    EXPECT_EQ(b.englishName, std::string(c.quality) == "strong" ? "Shubha" : "Ashubha");
  }
  EXPECT_EQ(computeChandraBalam(0, 11, "hi").name, "अशुभ");

  struct Tara {
    int janma, transit, tara;
    const char* name;
    const char* quality;
  };
  // The tara is the forward distance around 27 nakshatras, reduced modulo 9. From 10 to 1 is 18,
  // which gives 0, and from 0 to 26 gives 8.
  for (const Tara& c : {Tara{5, 5, 0, "Janma", "auspicious"}, Tara{0, 2, 2, "Vipat", "inauspicious"},
                        Tara{10, 1, 0, "Janma", "auspicious"}, Tara{0, 26, 8, "Ati-Mitra", "auspicious"},
                        Tara{3, 9, 6, "Vadha", "inauspicious"}}) {
    const Tarabala t = computeTarabala(c.janma, c.transit);
    EXPECT_EQ(t.taraIndex, c.tara) << c.janma << " " << c.transit;
    EXPECT_EQ(t.englishName, c.name);
    EXPECT_EQ(t.quality, c.quality);
  }
  const Tarabala hi = computeTarabala(0, 2, "hi");
  EXPECT_EQ(hi.name, "विपत्");
  // The English name keeps its form whatever the locale; only the name field is translated.
  EXPECT_EQ(hi.englishName, "Vipat");
}

TEST(DayLookups, BadIndicesGiveRangeErrorsWithTheirLabels) {
  struct Case {
    std::function<void()> call;
    const char* message;
  };
  // The fractional and NaN rows need the arguments to reach the check as floating-point values,
  // since conversion to an integer first would turn 1.5 into a valid 1. The label in each message
  // tells which argument was refused.
  const Case cases[] = {
      {[] { computeChandraBalam(12, 0); }, "janmaRashiIndex must be integer in [0, 11], got 12"},
      {[] { computeChandraBalam(0, -1); }, "transitMoonRashiIndex must be integer in [0, 11], got -1"},
      {[] { computeChandraBalam(1.5, 0); }, "janmaRashiIndex must be integer in [0, 11], got 1.5"},
      {[] { computeTarabala(27, 0); }, "janmaNakshatraIndex must be integer in [0, 26], got 27"},
      {[] { computeTarabala(0, std::nan("")); }, "transitNakshatraIndex must be integer in [0, 26], got NaN"},
      {[] { computeGandaMula(30); }, "currentNakshatraIndex must be integer in [0, 26], got 30"},
  };
  for (const Case& c : cases) {
    try {
      c.call();
      // ADD_FAILURE records the miss and lets the loop go on, so one missing error does not hide
      // the remaining cases.
      ADD_FAILURE() << "no error for " << c.message;
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace kirav::engine
