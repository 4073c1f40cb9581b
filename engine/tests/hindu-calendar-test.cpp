// Sankrantis, the solar new years and the Smarta Ekadashi dates: known days at Indian places,
// the rules' edge cases, and the sankranti instants and Ekadashi days against Swiss Ephemeris
// (tropical Sun and Moon at our delta T, minus our own ayanamsa).

#include "kirav/engine/hindu-calendar.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "kirav/engine/ayanamsa.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/rise-set.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

// Latitude comes first, then longitude, in degrees with north and east positive. Tromso at 69.6 N
// lies beyond the Arctic Circle, which the polar test depends on.
const GeoLocation kDelhi{28.6139, 77.2090, 0.0};
const GeoLocation kKochi{9.9312, 76.2673, 0.0};
const GeoLocation kKolkata{22.5726, 88.3639, 0.0};
const GeoLocation kTromso{69.6492, 18.9553, 0.0};

// The offset is in minutes east of UTC: 330 is 5 h 30 min. The other options keep their defaults,
// so tests that need another language, ayanamsa or month system change a copy.
CalendarOptions ist() {
  CalendarOptions o;
  o.timezone = Timezone(330);
  return o;
}

CalendarOptions inZone(int offsetMinutes) {
  CalendarOptions o;
  o.timezone = Timezone(offsetMinutes);
  return o;
}

// Cuts the first ten characters, the UTC date, from the ISO text. That is the local date for the
// Indian calendar days, which are held as 00:00Z of their civil date. For a moment it can be a day
// early: 02:4x IST on 15 January is still the 14th in UTC.
std::string dateText(Instant t) { return toIsoString(t).substr(0, 10); }

TEST(HinduCalendarTest, SankrantisOfAYearAreTwelveInRashiOrderWithTheirObservanceDays) {
  const auto list = computeSankrantisForYear(2024, kDelhi, ist());
  ASSERT_EQ(list.size(), 12u);
  // Makara first (mid-January), then one rashi after another.
  EXPECT_EQ(list[0].rashi, 9);
  EXPECT_EQ(list[0].rashiName, "Makara");
  // The modulo carries the sequence past the last rashi: starting at 9 it runs 9, 10, 11, 0 and so
  // on to 8.
  for (size_t i = 1; i < list.size(); ++i) {
    EXPECT_EQ(list[i].rashi, (list[i - 1].rashi + 1) % 12);
    EXPECT_GT(list[i].moment, list[i - 1].moment);
  }
  struct Case {
    int rashi;
    const char* day;
  };
  // Makara 2024-01-15 02:4x IST falls after the 14th's sunset; Mesha 2024-04-13 ~21:1x IST
  // after the 13th's sunset; Karka 2024-07-16 ~11:2x IST in daylight.
  for (const Case& c : {Case{9, "2024-01-15"}, Case{0, "2024-04-14"}, Case{3, "2024-07-16"}}) {
    // Without this flag a rashi absent from the list would pass unnoticed, because the date check
    // inside the loop would not run.
    bool found = false;
    for (const auto& s : list) {
      if (s.rashi != c.rashi) continue;
      found = true;
      // The date is the observance day and not the civil day of the moment: Mesha's moment is on
      // 13 April in IST but its date is the 14th, while Karka, in daylight, keeps 16 July.
      EXPECT_EQ(dateText(s.date), c.day) << "rashi " << c.rashi;
    }
    EXPECT_TRUE(found) << c.rashi;
  }
  const auto hi = computeSankrantisForYear(2024, kDelhi, [] {
    auto o = ist();
    o.language = "hi";
    return o;
  }());
  EXPECT_EQ(hi[0].rashiName, "मकर");
}

TEST(HinduCalendarTest, SolarNewYearFollowsEachRegionsRule) {
  // The two years tell the rules apart. An afternoon sankranti (2023) keeps Punjab and Tamil Nadu
  // on the same day and moves Bengal and Kerala to the next. An evening one (2024) leaves only
  // Punjab on the civil day of the sankranti, and the others move to the 14th.
  struct Case {
    int64_t year;
    const char* region;
    GeoLocation where;
    const char* day;
  };
  // 2023: Mesha sankranti in the afternoon of 14 April; 2024: in the evening of 13 April.
  const Case cases[] = {
      {2023, "punjab", kDelhi, "2023-04-14"},        {2023, "west-bengal", kKolkata, "2023-04-15"},
      {2023, "bengal", kKolkata, "2023-04-15"},      {2023, "kerala", kKochi, "2023-04-15"},
      {2023, "tamil-nadu", kKochi, "2023-04-14"},    {2024, "punjab", kDelhi, "2024-04-13"},
      {2024, "west-bengal", kKolkata, "2024-04-14"}, {2024, "kerala", kKochi, "2024-04-14"},
      {2024, "tamil", kKochi, "2024-04-14"},         {2024, "assam", kKolkata, "2024-04-14"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(keepsSolarNewYear(c.region)) << c.region;
    const auto day = solarNewYear(c.year, c.region, c.where, ist());
    ASSERT_TRUE(day.has_value()) << c.region;
    EXPECT_EQ(dateText(*day), c.day) << c.region << " " << c.year;
  }
  // These two are not solar regions; getHinduNewYear answers them with the lunar new year instead.
  EXPECT_FALSE(keepsSolarNewYear("all"));
  EXPECT_FALSE(keepsSolarNewYear("maharashtra"));
}

TEST(HinduCalendarTest, PunjabAndBengalNewYearsAreOneDayApart) {
  for (int64_t year : {2019, 2020, 2021, 2022, 2023, 2024, 2025}) {
    const auto punjab = solarNewYear(year, "punjab", kDelhi, ist());
    // Bengal's rule is evaluated at Delhi too, so the place is the same on both sides and the
    // one-day gap comes from the rules alone.
    const auto bengal = solarNewYear(year, "west-bengal", kDelhi, ist());
    ASSERT_TRUE(punjab && bengal);
    EXPECT_EQ(*bengal - *punjab, kDayMs) << year;
  }
}

TEST(HinduCalendarTest, YearsMustBeIntegersInTheSupportedWindow) {
  // The year is passed as a double, so a fraction or NaN can reach the function and has to be
  // refused there. FAIL runs only if nothing was thrown.
  try {
    computeSankrantisForYear(2024.5, kDelhi, ist());
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "year must be integer, got 2024.5");
  }
  try {
    computeEkadashiDatesForYear(NAN, kDelhi, ist());
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "year must be integer, got NaN");
  }
  // 2200 is a whole number, so it gets past the integer check and is refused for lying outside the
  // supported window.
  EXPECT_THROW(computeSankrantisForYear(2200, kDelhi, ist()), PanchangError);
  // Years no date can hold fail as invalid dates, never as overflowing arithmetic.
  for (double huge : {1e300, -1e300, 9e15, 3e5}) {
    for (const auto& call :
         std::vector<std::function<void()>>{[&] { computeSankrantisForYear(huge, kDelhi, ist()); },
                                            [&] { computeEkadashiDatesForYear(huge, kDelhi, ist()); },
                                            [&] { getHinduNewYear(huge, "all", kDelhi, ist()); },
                                            [&] { getHinduNewYear(huge, "kerala", kDelhi, ist()); },
                                            [&] {
                                              convertHinduToGregorian({1, 1, "shukla", huge}, kDelhi, ist());
                                            }}) {
      try {
        call();
        // ADD_FAILURE records the miss and goes on, so the remaining calls and values are still
        // tried; FAIL would leave the test here.
        ADD_FAILURE() << huge;
      } catch (const PanchangError& e) {
        EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate) << huge;
      }
    }
  }
  EXPECT_THROW(computeSankrantisForYear(2024, GeoLocation{95, 0, 0.0}, ist()), PanchangError);
  auto bad = ist();
  bad.ayanamsa = "fagan";
  EXPECT_THROW(computeEkadashiDatesForYear(2024, kDelhi, bad), PanchangError);
}

TEST(HinduCalendarTest, EkadashiDatesAreAboutTwoPerLunarMonth) {
  for (int64_t year : {2023, 2024, 2025}) {
    const auto dates = computeEkadashiDatesForYear(static_cast<double>(year), kDelhi, ist());
    // A year holds about 365.25 / 29.53 = 12.37 lunar months, so about 24.7 Ekadashis; whole years
    // therefore give 24 to 26.
    EXPECT_GE(dates.size(), 24u) << year;
    EXPECT_LE(dates.size(), 26u) << year;
    for (size_t i = 1; i < dates.size(); ++i) {
      // Half a lunar month is a little under 15 days. The bounds of 13 and 17 leave room for the
      // Moon's uneven speed and for rounding to whole days.
      const double gapDays = static_cast<double>(dates[i] - dates[i - 1]) / kDayMs;
      EXPECT_GE(gapDays, 13) << year;
      EXPECT_LE(gapDays, 17) << year;
    }
    // At Delhi a day is the 00:00Z of its local date, so its UTC year is the local year. A day
    // leaking in from the neighbouring December or January would fail here.
    for (Instant d : dates) EXPECT_EQ(utcFields(d).year, year);
  }
}

TEST(HinduCalendarTest, PolarDaysAreSkippedNotFatal) {
  // Tromso has weeks without a sunrise or a sunset: the year still answers.
  const auto dates = computeEkadashiDatesForYear(2024, kTromso, inZone(60));
  // Days without a sunrise have no tithi at sunrise and drop out, so the count may fall below the
  // usual 24 but must not collapse.
  EXPECT_GT(dates.size(), 10u);
  EXPECT_LT(dates.size(), 26u);
  // The moment of a sankranti depends on the Sun's longitude and not on a sunrise, so all twelve
  // must remain even where the Sun does not rise or set.
  const auto sankrantis = computeSankrantisForYear(2024, kTromso, inZone(60));
  EXPECT_EQ(sankrantis.size(), 12u);
}

TEST(HinduCalendarTest, NegativeOffsetsReportInstantsInsideTheLocalDate) {
  const GeoLocation newYork{40.7128, -74.0060, 0.0};
  CalendarOptions o;
  o.timezone = Timezone("America/New_York");
  const auto dates = computeEkadashiDatesForYear(2024, newYork, o);
  ASSERT_FALSE(dates.empty());
  for (Instant d : dates) {
    // The zone keeps summer time, so the offset is looked up for each day: -300 or -240 minutes. A
    // value of 8 January 00:00Z reads 19:00 on the 7th in New York; the start of that wall-clock
    // day is 7 January 00:00Z, exactly one day before the value.
    const int offset = resolveUtcOffset(o.timezone, d);
    // 00:00Z + 1 day lies inside the local date named by its 00:00Z.
    EXPECT_EQ(utcDayStart(toWallClock(d, offset)), d - kDayMs);
  }
}

TEST(HinduCalendarTest, KaliYugaYearTurnsAtTheChaitraNewMoon) {
  struct Case {
    Instant t;
    int64_t year;
  };
  // Before the turn the number is the Gregorian year plus 3100, after it plus 3101: January 2024
  // gives 5124 and June 5125, 1 January 1900 gives 5000 and the last day of 2100 gives 5201.
  for (const Case& c : {Case{utcInstant(2024, 1, 15), 5124}, Case{utcInstant(2024, 6, 1), 5125},
                        Case{utcInstant(1900, 1, 1), 5000}, Case{utcInstant(2100, 12, 31), 5201}}) {
    EXPECT_EQ(getKaliYugaYear(c.t), c.year) << toIsoString(c.t);
  }
  // One day after the last date accepted above, so this pins the upper edge of the window.
  EXPECT_THROW(getKaliYugaYear(utcInstant(2101, 1, 1)), PanchangError);
}

TEST(HinduCalendarTest, LunarNewYearIsTheFirstDayOfNijaChaitra) {
  struct Case {
    int64_t year;
    const char* day;
  };
  // Ugadi / Gudi Padwa at Delhi.
  for (const Case& c : {Case{2023, "2023-03-22"}, Case{2024, "2024-04-09"}, Case{2025, "2025-03-30"}}) {
    for (const char* region : {"all", "maharashtra"}) {
      const auto day = getHinduNewYear(static_cast<double>(c.year), region, kDelhi, ist());
      ASSERT_TRUE(day) << c.year;
      EXPECT_EQ(dateText(*day), c.day) << region;
    }
  }
  // Solar regions answer with their own rule.
  EXPECT_EQ(dateText(*getHinduNewYear(2024, "kerala", kKochi, ist())), "2024-04-14");
  try {
    getHinduNewYear(2024.5, "all", kDelhi, ist());
    FAIL();
  } catch (const RangeError& e) {
    // The message names the parameter gregorianYear, unlike the plain "year" of the yearly lists.
    EXPECT_STREQ(e.what(), "gregorianYear must be integer, got 2024.5");
  }
  EXPECT_THROW(getHinduNewYear(2024, "all", GeoLocation{-91, 0, 0.0}, ist()), PanchangError);
}

TEST(HinduCalendarTest, NewYearWithKshayaPratipadaFallsOnTheAmavasyaDay) {
  // Wherever the year opens on a day with Amavasya at sunrise, the next sunrise has Dwitiya.
  int kshaya = 0;
  for (int year = 1990; year <= 2040; ++year) {
    const auto day = getHinduNewYear(year, "all", kDelhi, ist());
    ASSERT_TRUE(day) << year;
    const HinduDate h = convertGregorianToHindu(*day, kDelhi, ist());
    // Tithis count 1 to 30 through the month, with 30 for Amavasya. When Pratipada begins after
    // one sunrise and ends before the next, no sunrise carries it: the year opens on the day with
    // 30 and the following sunrise already has 2. Otherwise the day itself must have 1, in a month
    // that is not adhika.
    if (h.tithi == 30) {
      ++kshaya;
      EXPECT_EQ(convertGregorianToHindu(*day + kDayMs, kDelhi, ist()).tithi, 2) << year;
    } else {
      EXPECT_EQ(h.tithi, 1) << year;
      EXPECT_FALSE(h.isAdhika) << year;
    }
  }
  // The count is printed and not asserted; it shows how many years went through the Amavasya
  // branch.
  std::printf("lunar new years 1990-2040 at Delhi: %d open on the Amavasya day\n", kshaya);
}

TEST(HinduCalendarTest, GregorianToHinduAndBack) {
  // Diwali 2024 at Delhi: Chaturdashi at sunrise, purnimanta Kartika (amanta Ashwina).
  const Instant day = utcInstant(2024, 10, 31);
  const HinduDate h = convertGregorianToHindu(day, kDelhi, ist());
  // The dark half continues the count after the fifteen bright tithis: 15 + 14 = 29.
  EXPECT_EQ(h.tithi, 29);
  EXPECT_EQ(h.pakshaTithi, 14);
  EXPECT_EQ(h.paksha, "krishna");
  EXPECT_EQ(h.tithiName, "Krishna Chaturdashi");
  EXPECT_EQ(h.masaIndex, 7);
  EXPECT_EQ(h.masaName, "Kartika");
  EXPECT_FALSE(h.isAdhika);
  // After the Chaitra new year, Vikram Samvat is the Gregorian year plus 57 and Shaka the year
  // minus 78.
  EXPECT_EQ(h.vikramSamvat, 2081);
  EXPECT_EQ(h.shakaSamvat, 1946);
  EXPECT_EQ(h.varaIndex, 4);
  auto amanta = ist();
  amanta.masaSystem = "amanta";
  // The same day in the dark half takes the next month's name in the purnimanta system, so its
  // index is 7 there and 6 in the amanta one.
  EXPECT_EQ(convertGregorianToHindu(day, kDelhi, amanta).masaIndex, 6);

  const auto back = convertHinduToGregorian({7, 14, "krishna", 2081}, kDelhi, ist());
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(dateText(back[0]), "2024-10-31");
  // Every day of a month round-trips (a sample of tithis through the year).
  for (int k = 0; k < 360; k += 23) {
    const Instant d = utcInstant(2024, 1, 3) + k * kDayMs;
    const HinduDate x = convertGregorianToHindu(d, kDelhi, ist());
    // The input fields are doubles so that fractions can be refused; braces do not allow an int
    // variable to narrow into a double, hence the casts.
    const auto dates = convertHinduToGregorian({static_cast<double>(x.masaIndex), static_cast<double>(x.pakshaTithi),
                                                x.paksha, static_cast<double>(x.vikramSamvat)},
                                               kDelhi, ist());
    // The day only has to be among the results: a tithi can hold at two sunrises in a row, or
    // occur in both an adhika and a nija month.
    EXPECT_NE(std::find(dates.begin(), dates.end(), d), dates.end()) << toIsoString(d);
  }
}

TEST(HinduCalendarTest, AdhikaAndNijaMonthsBothCarryATithi) {
  // 2023 had an adhika Shravana (amanta): Shukla Panchami falls in both months.
  auto amanta = ist();
  amanta.masaSystem = "amanta";
  // Month index 4 is Shravana, counted from Chaitra as 0. Leaving out the fifth field asks for
  // both months, and the adhika one comes first in time.
  const auto both = convertHinduToGregorian({4, 5, "shukla", 2080}, kDelhi, amanta);
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(dateText(both[0]).substr(0, 7), "2023-07");
  EXPECT_EQ(dateText(both[1]).substr(0, 7), "2023-08");
  // The fifth field set to true keeps only the adhika month, so one date remains of the two.
  HinduDateInput adhika{4, 5, "shukla", 2080, true};
  const auto only = convertHinduToGregorian(adhika, kDelhi, amanta);
  ASSERT_EQ(only.size(), 1u);
  EXPECT_EQ(only[0], both[0]);
  EXPECT_TRUE(convertGregorianToHindu(both[0], kDelhi, amanta).isAdhika);
}

TEST(HinduCalendarTest, ConversionInputsAreChecked) {
  struct Case {
    HinduDateInput input;
    const char* message;
  };
  // The value 1.5 lies inside the range yet gets the range message, so that message also stands
  // for "not an integer".
  for (const Case& c : {Case{{12, 1, "shukla", 2081}, "masaIndex must be in [0, 11], got 12"},
                        Case{{1.5, 1, "shukla", 2081}, "masaIndex must be in [0, 11], got 1.5"},
                        Case{{1, 0, "shukla", 2081}, "pakshaTithi must be in [1, 15], got 0"},
                        Case{{1, 16, "shukla", 2081}, "pakshaTithi must be in [1, 15], got 16"},
                        Case{{1, 1, "dark", 2081}, "paksha must be 'shukla' or 'krishna'"}}) {
    try {
      convertHinduToGregorian(c.input, kDelhi, ist());
      ADD_FAILURE() << c.message;
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
  // A fractional Samvat is reported as an InvalidDate PanchangError, while the other fields give a
  // RangeError.
  try {
    convertHinduToGregorian({1, 1, "shukla", 2081.5}, kDelhi, ist());
    FAIL();
  } catch (const PanchangError& e) {
    EXPECT_EQ(e.code(), PanchangErrorCode::InvalidDate);
    EXPECT_STREQ(e.what(), "vikramSamvat must be an integer, got 2081.5");
  }
  // A window outside 1900..2100.
  EXPECT_THROW(convertHinduToGregorian({5, 1, "shukla", 2200}, kDelhi, ist()), PanchangError);
  try {
    // At 78 N the Sun stays down in December. A single conversion needs the tithi at that day's
    // sunrise and has nothing to skip to, so it throws where the yearly lists pass over the day.
    convertGregorianToHindu(utcInstant(2024, 12, 20), GeoLocation{78.22, 15.65, 0.0}, inZone(60));
    FAIL();
  } catch (const PanchangError& e) {
    EXPECT_EQ(e.code(), PanchangErrorCode::NoSunrise);
    EXPECT_STREQ(e.what(), "Cannot convert 2024-12-20T00:00:00.000Z to Hindu calendar: polar location with no sunrise");
  }
}

// Both sides subtract our own ayanamsa, so it cancels and the differences show only the Sun's and
// the Moon's longitudes.
double sweSiderealSun(Instant t) {
  return normalizeDegrees(testing::sweApparentLongitude(SE_SUN, static_cast<double>(t)) - getAyanamsa(t));
}
double sweSiderealMoon(Instant t) {
  return normalizeDegrees(testing::sweApparentLongitude(SE_MOON, static_cast<double>(t)) - getAyanamsa(t));
}

TEST(HinduCalendarReferenceTest, SankrantiInstantsAgreeWithSwissEphemeris) {
  testing::initSwissEphemeris();
  testing::WorstCase worst;
  // KIRAV_LARGE_SWEEP=1 takes every year of the supported window.
  std::vector<int> years = {1901, 1950, 2000, 2024, 2025, 2050, 2099};
  // The large sweep replaces the seven sample years with the 199 from 1901 to 2099.
  if (testing::largeSweep()) {
    years.clear();
    for (int y = 1901; y <= 2099; ++y) years.push_back(y);
  }
  for (int year : years) {
    for (const auto& s : computeSankrantisForYear(year, kDelhi, ist())) {
      // The reference's own crossing, bisected on its longitudes from a day either side.
      Instant lo = s.moment - kDayMs, hi = s.moment + kDayMs;
      // The Sun moves about one degree a day, so two days hold at most one rashi boundary. This
      // check makes sure they hold one, which the bisection relies on.
      ASSERT_NE(rashiIndex(sweSiderealSun(lo)), rashiIndex(sweSiderealSun(hi)));
      const int before = rashiIndex(sweSiderealSun(lo));
      // Throughout, lo stays in the old rashi and hi in the new one. Two days shrink to under a
      // second in about 18 halvings, so hi ends at most 1 s after the crossing. Comparing with the
      // old index also works where 11 turns to 0.
      while (hi - lo > 1000) {
        const Instant mid = lo + (hi - lo) / 2;
        (rashiIndex(sweSiderealSun(mid)) == before ? lo : hi) = mid;
      }
      // Positive seconds mean that our moment is the later one.
      worst.note(static_cast<double>(s.moment - hi) / 1000.0, toIsoString(s.moment));
    }
  }
  // Within 1.5 times the largest difference: the Sun takes 24 s over an arcsecond.
  testing::reportFigure("sankranti instants vs Swiss Ephemeris", worst, "s", 15.0);
}

TEST(HinduCalendarReferenceTest, EkadashiDaysAgreeWithSwissEphemerisTithis) {
  testing::initSwissEphemeris();
  int compared = 0, differing = 0;
  for (int year : {2001, 2024, 2025}) {
    const auto ours = computeEkadashiDatesForYear(year, kDelhi, ist());
    // The same day rules over tithis from the reference's longitudes at our sunrises.
    std::vector<std::pair<Instant, int>> days;
    // The range reaches past both ends of the year, because the rules below look at the day before
    // and the day after.
    for (Instant d = utcInstant(year - 1, 12, 31); d <= utcInstant(year + 1, 1, 2); d += kDayMs) {
      // The day is 00:00Z of its date; taking off 330 minutes gives midnight in IST, from which
      // that date's sunrise is sought.
      const Instant rise = getSunrise(d - 330 * 60'000, kDelhi);
      days.emplace_back(d, tithiIndexOf(sweSiderealMoon(rise), sweSiderealSun(rise)));
    }
    std::vector<Instant> ref;
    for (size_t i = 0; i + 1 < days.size(); ++i) {
      const int a = days[i].second, b = days[i + 1].second;
      // Indices count from 0, so 10 and 25 are the two Ekadashis. If Ekadashi holds at two
      // sunrises, b equals a on the first and the second day is taken. If Dwadashi misses its
      // sunrise, as in 9, 10, 12, the day with 9 is taken instead.
      if ((a == 10 || a == 25) && b != a) {
        ref.push_back((b == 12 || b == 27) && i > 0 ? days[i - 1].first : days[i].first);
      } else if ((a == 9 && b == 11) || (a == 24 && b == 26)) {
        // Ekadashi touched no sunrise, as in 9 followed by 11, so the day on which it began is
        // kept.
        ref.push_back(days[i].first);
      }
    }
    // Removes the days that the padded range brought in from the neighbouring years.
    std::erase_if(ref, [&](Instant d) { return utcFields(d).year != year; });
    compared += static_cast<int>(ref.size());
    EXPECT_EQ(ours, ref) << year;
    // Counts only reference days that ours lacks; an extra day of ours is caught by the list
    // comparison above.
    for (Instant d : ref) differing += std::find(ours.begin(), ours.end(), d) == ours.end();
  }
  testing::reportFigure({"Ekadashi days missing from ours", static_cast<double>(differing), "days", 0.0, compared, ""});
}

TEST(HinduCalendarReferenceTest, SolarNewYearDaysAgreeWithSwissEphemeris) {
  testing::initSwissEphemeris();
  testing::WorstCase worst;
  for (int year = 2015; year <= 2030; ++year) {
    // On 31 March the Sun is still in the last rashi and by 20 April it is in Mesha, index 0, so
    // "not 0" marks the earlier side. About 21 halvings bring the 20 days under a second.
    Instant lo = utcInstant(year, 3, 31), hi = utcInstant(year, 4, 20);
    while (hi - lo > 1000) {
      const Instant mid = lo + (hi - lo) / 2;
      (rashiIndex(sweSiderealSun(mid)) != 0 ? lo : hi) = mid;
    }
    const auto ours = meshaSankranti(year, kDelhi, ist());
    ASSERT_TRUE(ours);
    worst.note(static_cast<double>(*ours - hi) / 1000.0, toIsoString(hi));
    // The civil day of the reference instant is Punjab's new year.
    EXPECT_EQ(*solarNewYear(year, "punjab", kDelhi, ist()), utcDayStart(hi + 330 * 60'000)) << year;
  }
  testing::reportFigure("Mesha sankranti 2015-2030 vs Swiss Ephemeris", worst, "s", 4.0);
}

}  // namespace
}  // namespace kirav::engine
