#include "kirav/engine/dasha.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "kirav/engine/chart-tables.hpp"
#include "kirav/engine/errors.hpp"
#include "kirav/engine/lagna.hpp"
#include "kirav/engine/time-scales.hpp"
#include "kirav/engine/time-zones.hpp"
#include "swe-sky-reference.hpp"

namespace kirav::engine {
namespace {

constexpr Instant kBirth = 631'152'000'000;  // 1990-01-01T00:00:00Z
constexpr int64_t kYear = DASHA_YEAR_MS;
const GeoLocation kDelhi{28.6139, 77.209, std::nullopt};

template <class F>
std::string failure(F&& f) {
  try {
    f();
  } catch (const PanchangError& e) {
    return std::string(e.codeText()) + ": " + e.what();
  } catch (const std::exception& e) {
    return std::string("plain: ") + e.what();
  }
  return "";
}

TEST(Dasha, RoundingRuleIsNearestWithHalvesUp) {
  const std::pair<double, Instant> cases[] = {{0.5, 1},
                                              {0.49999, 0},
                                              {-0.5, 0},
                                              {-0.50001, -1},
                                              {-1.5, -1},
                                              {2.5, 3},
                                              {1e12 + 0.7, 1'000'000'000'001},
                                              {-1e12 - 0.7, -1'000'000'000'001}};
  for (auto [ms, expected] : cases) EXPECT_EQ(roundMs(ms), expected) << ms;
}

TEST(Dasha, VimshottariBalanceFollowsTheMoonThroughItsNakshatra) {
  struct Case {
    double moon;
    const char* lord;
    int64_t balanceMs;  // expected, exact or within 1 ms
  } cases[] = {
      {0.0, "Ketu", 7 * kYear},                     // 0 Ashwini: the whole Ketu period
      {NAKSHATRA_SPAN / 2, "Ketu", 7 * kYear / 2},  // half-way
      {NAKSHATRA_SPAN, "Venus", 20 * kYear},        // 0 Bharani
      {360.0, "Ketu", 7 * kYear},                   // normalised to 0
      {-NAKSHATRA_SPAN, "Mercury", 17 * kYear},     // 0 Revati
      {359.9999, "Mercury", roundMs(0.0001 / NAKSHATRA_SPAN * 17 * kYear)},
  };
  for (const auto& c : cases) {
    const DashaResult r = computeVimshottariDasha(kBirth, c.moon, kBirth);
    ASSERT_EQ(r.mahaDashas.size(), 9u);
    EXPECT_EQ(r.mahaDashas[0].lord, c.lord) << c.moon;
    EXPECT_EQ(r.mahaDashas[0].startDate, kBirth);
    EXPECT_NEAR(static_cast<double>(r.mahaDashas[0].endDate - kBirth), static_cast<double>(c.balanceMs), 1.0) << c.moon;
    EXPECT_EQ(r.mahaDashas[0].years, vimshottariCycle[c.lord == std::string("Ketu")    ? 0
                                                      : c.lord == std::string("Venus") ? 1
                                                                                       : 8]
                                         .years);
  }
  // 0.1 arc-second before the end of Ashwini leaves under eight minutes of Ketu.
  const DashaResult late = computeVimshottariDasha(kBirth, NAKSHATRA_SPAN - 0.1 / 3600, kBirth);
  EXPECT_EQ(late.mahaDashas[0].lord, "Ketu");
  EXPECT_LT(late.mahaDashas[0].endDate - kBirth, 8 * 60'000);
  EXPECT_GT(late.mahaDashas[0].endDate - kBirth, 7 * 60'000);
}

TEST(Dasha, VimshottariSubPeriodsAreExactSharesOfTheCycle) {
  for (double moon : {0.0, 17.3, 123.456, 200.0, 359.0}) {
    const DashaResult r = computeVimshottariDasha(kBirth, moon, kBirth);
    const MahaDasha& first = r.mahaDashas[0];
    const int64_t elapsed = first.years * kYear - (first.endDate - first.startDate);
    EXPECT_EQ(r.mahaDashas.back().endDate - kBirth, 120 * kYear - elapsed) << moon;
    for (std::size_t m = 0; m < r.mahaDashas.size(); ++m) {
      const MahaDasha& maha = r.mahaDashas[m];
      if (m > 0) {
        EXPECT_EQ(maha.startDate, r.mahaDashas[m - 1].endDate);
      }
      ASSERT_FALSE(maha.antarDashas.empty());
      EXPECT_EQ(maha.antarDashas.back().endDate, maha.endDate) << maha.lord;
      EXPECT_EQ(maha.antarDashas.front().startDate, maha.startDate) << maha.lord;
      // Every antardasha boundary lies at notional start + maha * (sum of antar years) / 120.
      const Instant notional = maha.endDate - maha.years * kYear;
      const int first = [&] {
        for (int i = 0; i < 9; ++i)
          if (vimshottariCycle[i].lord == maha.lord) return i;
        return -1;
      }();
      int64_t cum = 0;
      int skipped = 9 - static_cast<int>(maha.antarDashas.size());
      for (int j = 0; j < 9; ++j) {
        cum += vimshottariCycle[(first + j) % 9].years;
        if (j < skipped) continue;
        const auto& a = maha.antarDashas[j - skipped];
        EXPECT_EQ(a.lord, vimshottariCycle[(first + j) % 9].lord);
        ASSERT_EQ(maha.years * kYear * cum % 120, 0);
        EXPECT_EQ(a.endDate, notional + maha.years * kYear * cum / 120) << maha.lord << " " << a.lord;
      }
      if (m > 0) {
        EXPECT_EQ(maha.antarDashas.size(), 9u);
      }
    }
  }
}

TEST(Dasha, FirstMahadashaStartsWithTheAntardashaRunningAtBirth) {
  // Moon two thirds through Ashwini: a third of Ketu's 7 years remain; the antardasha running
  // at birth is the one whose share of the full period covers the elapsed two thirds.
  const DashaResult r = computeVimshottariDasha(kBirth, NAKSHATRA_SPAN * 2 / 3, kBirth);
  const MahaDasha& ketu = r.mahaDashas[0];
  const double elapsedYears = 7.0 * 2 / 3;
  double cum = 0;
  int running = 0;
  for (int j = 0; j < 9; ++j) {
    cum += 7.0 * vimshottariCycle[j].years / 120;
    if (cum > elapsedYears) {
      running = j;
      break;
    }
  }
  EXPECT_EQ(ketu.antarDashas.front().lord, vimshottariCycle[running].lord);
  EXPECT_EQ(ketu.antarDashas.front().startDate, kBirth);
  EXPECT_EQ(ketu.antarDashas.size(), static_cast<std::size_t>(9 - running));
}

TEST(Dasha, CurrentPeriodIncludesItsStartAndFallsBackToTheFirst) {
  const DashaResult base = computeVimshottariDasha(kBirth, 100.0, kBirth);
  const Instant secondStart = base.mahaDashas[1].startDate;
  struct Case {
    Instant asOf;
    int index;
  } cases[] = {
      {kBirth, 0},
      {secondStart - 1, 0},
      {secondStart, 1},
      {base.mahaDashas[8].endDate - 1, 8},
      {base.mahaDashas[8].endDate, 0},  // past the 120-year span
      {kBirth + 130 * kYear, 0},
      {kBirth - 1, 0},  // before birth
  };
  for (const auto& c : cases) {
    const DashaResult r = computeVimshottariDasha(kBirth, 100.0, c.asOf);
    EXPECT_EQ(r.currentIndex, c.index) << c.asOf;
    EXPECT_EQ(r.currentMahaDashaLord, r.mahaDashas[c.index].lord);
  }
}

TEST(Dasha, BadInputGetsTheExactErrors) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const Instant y1899 = -2'240'524'800'000;  // 1899-01-01
  struct Case {
    std::function<void()> call;
    const char* expected;
  } cases[] = {
      {[&] { computeVimshottariDasha(kBirth, nan, kBirth); },
       "INVALID_INPUT: moonSiderealLon must be a finite number, got NaN"},
      {[&] { computeAshtottariDasha(kBirth, -inf, kBirth); },
       "INVALID_INPUT: moonSiderealLon must be a finite number, got -Infinity"},
      {[&] { computeYoginiDasha(kBirth, inf, kBirth); },
       "INVALID_INPUT: moonSiderealLon must be a finite number, got Infinity"},
      {[&] { computeVimshottariDasha(kBirth, 10, 9'000'000'000'000'000); },
       "INVALID_DATE: Invalid asOfDate: Invalid Date"},
      {[&] { computeVimshottariDasha(y1899, 10, kBirth); },
       "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 1899"},
      {[&] { computeCharaDasha(y1899, kDelhi, "lahiri", kBirth); },
       "INVALID_DATE: Date must be between 1900 and 2100 for astronomical accuracy, got year 1899"},
      {[&] {
         computeNarayanDasha(kBirth, {91, 0, std::nullopt});
       },
       "INVALID_LATITUDE: Latitude must be a finite number between -90 and 90, got 91"},
      {[&] {
         computeVimshottariPratyantar({"Pluto", kBirth, kBirth + kYear});
       },
       "INVALID_INPUT: Invalid antardasha lord: Pluto"},
      {[&] {
         computeVimshottariPratyantarIn({"Pluto", kBirth, kBirth + kYear, 7, {}}, {"Ketu", kBirth, kBirth + 1});
       },
       "INVALID_INPUT: Invalid mahadasha lord: Pluto"},
      {[&] {
         computeVimshottariPratyantar({"Ketu", 9'000'000'000'000'000, 9'000'000'000'000'001});
       },
       "INVALID_DATE: Invalid Date: Invalid Date"},
      {[&] {
         computeVimshottariPratyantar({"Ketu", kBirth, kBirth - 1});
       },
       "INVALID_INPUT: Invalid antardasha interval: it ends before it starts"},
      {[&] { calculateVimshottariStudy(kBirth, -9'000'000'000'000'000); }, "INVALID_DATE: Invalid study date"},
  };
  for (const auto& c : cases) EXPECT_EQ(failure(c.call), c.expected);
  // Pratyantar dates of any year are accepted.
  EXPECT_EQ(computeVimshottariPratyantar({"Ketu", -5'000'000'000'000, -4'000'000'000'000}).size(), 9u);
}

TEST(Dasha, PratyantarsDivideTheirAntardashaExactly) {
  const DashaPeriod antar{"Venus", kBirth, kBirth + 20 * 20 * kYear / 120};
  const auto p = computeVimshottariPratyantar(antar);
  ASSERT_EQ(p.size(), 9u);
  EXPECT_EQ(p.front().lord, "Venus");
  EXPECT_EQ(p[1].lord, "Sun");
  EXPECT_EQ(p.back().lord, "Ketu");
  EXPECT_EQ(p.front().startDate, antar.startDate);
  EXPECT_EQ(p.back().endDate, antar.endDate);
  for (std::size_t i = 1; i < p.size(); ++i) EXPECT_EQ(p[i].startDate, p[i - 1].endDate);
  // Venus-Venus-Venus: 20 * 20 * 20 / 14400 of a year, a whole number of ms.
  EXPECT_EQ(p.front().endDate - p.front().startDate, 20 * 20 * 20 * kYear / 14400);

  // The widest interval a date can hold still tiles exactly.
  const auto wide = computeVimshottariPratyantar({"Moon", -8'640'000'000'000'000, 8'640'000'000'000'000});
  EXPECT_EQ(wide.back().endDate, 8'640'000'000'000'000);
  EXPECT_EQ(wide.front().endDate, -8'640'000'000'000'000 + 2 * 8'640'000'000'000'000 / 12);  // Moon: 10 of 120
  for (std::size_t i = 1; i < wide.size(); ++i) EXPECT_EQ(wide[i].startDate, wide[i - 1].endDate);

  // An interval of 7 ms: shares round to the nearest ms and still tile it.
  const auto tiny = computeVimshottariPratyantar({"Ketu", 100, 107});
  ASSERT_EQ(tiny.size(), 9u);
  EXPECT_EQ(tiny.front().startDate, 100);
  EXPECT_EQ(tiny.back().endDate, 107);
  for (std::size_t i = 1; i < tiny.size(); ++i) EXPECT_EQ(tiny[i].startDate, tiny[i - 1].endDate);
}

TEST(Dasha, PratyantarsOfAnAntardashaCutAtBirthKeepOnlyThoseFromBirth) {
  const DashaResult r = computeVimshottariDasha(kBirth, NAKSHATRA_SPAN * 0.3, kBirth);
  const MahaDasha& maha = r.mahaDashas[0];
  const DashaPeriod& cut = maha.antarDashas.front();
  const auto p = computeVimshottariPratyantarIn(maha, cut);
  EXPECT_LT(p.size(), 9u);
  EXPECT_EQ(p.front().startDate, cut.startDate);
  EXPECT_EQ(p.back().endDate, cut.endDate);
  // A full antardasha gives the same nine as the plain division.
  const DashaPeriod& whole = r.mahaDashas[1].antarDashas[2];
  EXPECT_EQ(computeVimshottariPratyantarIn(r.mahaDashas[1], whole), computeVimshottariPratyantar(whole));
}

TEST(Dasha, AshtottariBalanceSpansTheWholeNakshatraGroup) {
  struct Case {
    double moon;
    const char* lord;
    int64_t balance;
  } cases[] = {
      {4 * NAKSHATRA_SPAN, "Venus", 7 * kYear},   // Mrigashira, last of three: 1/3 of 21
      {2 * NAKSHATRA_SPAN, "Venus", 21 * kYear},  // Krittika opens Venus's group
      {5 * NAKSHATRA_SPAN, "Sun", 6 * kYear},     // Ardra opens the Sun's group of four
      {0.0, "Rahu", 6 * kYear},                   // Ashwini, third of Rahu's four: 2/4 of 12
      {9.5 * NAKSHATRA_SPAN, "Moon", roundMs(2.5 / 3 * 15 * kYear)},
  };
  for (const auto& c : cases) {
    const DashaResult r = computeAshtottariDasha(kBirth, c.moon, kBirth);
    EXPECT_EQ(r.mahaDashas[0].lord, c.lord) << c.moon;
    EXPECT_NEAR(static_cast<double>(r.mahaDashas[0].endDate - kBirth), static_cast<double>(c.balance), 1.0) << c.moon;
    EXPECT_EQ(r.mahaDashas[1].antarDashas.back().endDate, r.mahaDashas[1].endDate);
    EXPECT_EQ(r.mahaDashas[1].antarDashas.size(), 8u);
  }
  const DashaResult r = computeAshtottariDasha(kBirth, 0.0, kBirth);
  const char* order[] = {"Rahu", "Venus", "Sun", "Moon", "Mars", "Mercury", "Saturn", "Jupiter"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(r.mahaDashas[i].lord, order[i]);
}

TEST(Dasha, YoginiStartsFromTheNakshatraAndRepeatsItsCycle) {
  const std::pair<int, const char*> starts[] = {
      {0, "Bhramari"}, {1, "Bhadrika"}, {2, "Ulka"}, {5, "Mangala"}, {26, "Ulka"}};
  for (auto [n, yogini] : starts)
    EXPECT_EQ(computeYoginiDasha(kBirth, n * NAKSHATRA_SPAN, kBirth).mahaDashas[0].yogini, yogini) << n;

  const YoginiResult r = computeYoginiDasha(kBirth, 0.0, kBirth);
  EXPECT_EQ(r.mahaDashas[0].lord, "Mars");
  EXPECT_EQ(r.mahaDashas[0].endDate - kBirth, 4 * kYear);
  // The first cycle is the classical list; the list then runs on past 120 years.
  EXPECT_EQ(r.mahaDashas[7].yogini, "Dhanya");
  EXPECT_EQ(r.mahaDashas[8].yogini, "Bhramari");
  EXPECT_GE(r.mahaDashas.back().endDate, kBirth + 120 * kYear);
  for (std::size_t i = 1; i < r.mahaDashas.size(); ++i)
    EXPECT_EQ(r.mahaDashas[i].startDate, r.mahaDashas[i - 1].endDate);
  // A person of 50 is in a period that contains the date, not in the first one.
  const Instant at50 = kBirth + 50 * kYear;
  const YoginiResult older = computeYoginiDasha(kBirth, 0.0, at50);
  const auto& current = older.mahaDashas[older.currentIndex];
  EXPECT_LE(current.startDate, at50);
  EXPECT_LT(at50, current.endDate);
  EXPECT_GT(older.currentIndex, 7);
  const auto& antar = older.mahaDashas[9].antarDashas;
  EXPECT_EQ(antar.size(), 8u);
  EXPECT_EQ(antar.front().yogini, older.mahaDashas[9].yogini);
}

TEST(Dasha, SignAspectsFollowTheMovableFixedDualRule) {
  struct Case {
    int from, to;
    bool aspects;
  } cases[] = {
      {0, 4, true},    // movable -> fixed
      {0, 1, false},   // adjacent
      {1, 0, false},   // adjacent
      {0, 10, true},   // Mesha -> Kumbha
      {0, 3, false},   // movable -> movable
      {4, 9, true},    // fixed -> movable
      {4, 3, false},   // adjacent
      {2, 5, true},    // dual -> dual
      {2, 2, false},   // itself
      {11, 2, true},   // Meena -> Mithuna
      {11, 0, false},  // dual -> movable
  };
  for (const auto& c : cases) EXPECT_EQ(signAspects(c.from, c.to), c.aspects) << c.from << "->" << c.to;
}

TEST(Dasha, NarayanYearsCountToTheLordInTheSignsDirection) {
  // Grahas in chart order: Sun, Moon, Mars, Mercury, Jupiter, Venus, Saturn, Rahu, Ketu.
  struct Case {
    std::array<int, 9> signs;
    int sign;
    int years;
  } cases[] = {
      {{0, 0, 1, 0, 0, 0, 0, 0, 6}, 0, 1},   // Mesha (vishama): Mars in the next sign
      {{0, 0, 3, 0, 0, 0, 0, 0, 6}, 0, 2},   // Mars in Karka, debilitated: 4 - 1 - 1
      {{0, 0, 0, 0, 0, 0, 0, 0, 6}, 0, 12},  // Mars in Mesha itself
      {{0, 0, 9, 0, 0, 0, 0, 0, 6}, 0, 10},  // Mars exalted in Makara: 10 - 1 + 1 = 10
      {{0, 2, 0, 0, 0, 0, 0, 0, 6}, 3, 1},   // Karka (sama): Moon counted backward to Mithuna
      {{0, 7, 0, 0, 0, 0, 0, 0, 6}, 3, 7},   // Moon in Vrischika, nine signs back: 9 - 1, debilitated
      {{0, 0, 0, 0, 0, 4, 0, 0, 6}, 1, 3},   // Vrishabha (vishama): Venus in Simha
      {{0, 0, 0, 0, 0, 5, 0, 0, 6}, 6, 10},  // Tula: Venus in Kanya, forward 12 - 1 - 1 (debilitated)
      // Vrischika: Mars and Ketu both in it -> 12.
      {{0, 0, 7, 0, 0, 0, 0, 1, 7}, 7, 12},
      // Both in the same other sign (Makara): count with Mars, exalted there: 3 - 1 + 1.
      {{0, 0, 9, 0, 0, 0, 0, 3, 9}, 7, 3},
      // Only Mars in Vrischika: count with Ketu (in Meena): 5 - 1.
      {{0, 0, 7, 0, 0, 0, 0, 5, 11}, 7, 4},
      // Only Ketu in Vrischika: count with Mars (in Meena).
      {{0, 0, 11, 0, 0, 0, 0, 1, 7}, 7, 4},
      // Kumbha (sama, backward): Saturn in Tula with two more grahas beats Rahu alone in
      // Simha: Kumbha .. Tula is 5 signs, 4 years, +1 for Saturn's exaltation.
      {{6, 6, 0, 0, 0, 0, 6, 4, 10}, 10, 5},
      // More grahas with Rahu: Rahu in Simha with the Sun and Moon, counted to Simha: 7 - 1.
      {{4, 4, 0, 0, 0, 0, 6, 4, 10}, 10, 6},
      // A tie in occupants goes to the sign aspected more by Mercury, Jupiter and its own lord:
      // Saturn alone in Karka, Rahu alone in Mithuna, Mercury and Jupiter in Dhanus aspect
      // Mithuna only: Rahu wins, 9 signs back, 8 years, +1 exalted in Mithuna.
      {{0, 0, 0, 8, 8, 0, 3, 2, 8}, 10, 9},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(narayanYears(cases[i].sign, cases[i].signs), cases[i].years) << "case " << i;
}

TEST(Dasha, CharaAndNarayanRunTwelveSignsFromTheLagna) {
  // Find a birth hour with a Karka lagna at Delhi.
  Instant karka = kBirth;
  for (int h = 0; h < 24 * 4; ++h) {
    const Instant t = kBirth + h * 15 * 60'000;
    if (computeLagna(t, kDelhi).rashi.index == 3) {
      karka = t;
      break;
    }
  }
  ASSERT_EQ(computeLagna(karka, kDelhi).rashi.index, 3);
  const NarayanResult n = computeNarayanDasha(karka, kDelhi, "lahiri", {"fixed", karka});
  EXPECT_EQ(n.direction, "backward");
  EXPECT_EQ(n.startingRashi, 3);
  const int expected[] = {3, 2, 1, 0, 11, 10};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(n.mahaDashas[i].rashi, expected[i]);
  EXPECT_EQ(n.mahaDashas[0].years, 9);
  EXPECT_EQ(n.mahaDashas[0].lord, "Moon");
  EXPECT_EQ(n.mahaDashas[0].startDate, karka);

  const CharaResult c = computeCharaDasha(karka, kDelhi, "lahiri", karka + 100 * kYear);
  EXPECT_EQ(c.mahaDashas[1].rashi, 4);
  EXPECT_EQ(c.mahaDashas[7].lord, "Saturn");  // Kumbha
  // The twelve signs run forward from Karka; the list repeats after 96 years and so covers
  // the date 100 years on.
  for (int i = 0; i < 12; ++i) EXPECT_EQ(c.mahaDashas[i].rashi, (3 + i) % 12);
  EXPECT_EQ(c.mahaDashas[12].rashi, 3);
  const auto& cur = c.mahaDashas[c.currentIndex];
  EXPECT_LE(cur.startDate, karka + 100 * kYear);
  EXPECT_LT(karka + 100 * kYear, cur.endDate);

  const NarayanResult v = computeNarayanDasha(karka, kDelhi, "lahiri", {"variable", karka});
  for (const auto& p : v.mahaDashas) {
    EXPECT_GE(p.years, 0);
    EXPECT_LE(p.years, 12);
    EXPECT_EQ(p.endDate - p.startDate, p.years * kYear);
  }
}

TEST(Dasha, StatusAndActivePeriodIncludeTheStartAndExcludeTheEnd) {
  const std::vector<DashaPeriod> periods = {{"Ketu", 100, 200}, {"Venus", 200, 200}, {"Sun", 200, 300}};
  struct Case {
    Instant at;
    const char* active;  // "" = none
    const char* firstStatus;
  } cases[] = {
      {99, "", "Upcoming"},    {100, "Ketu", "Active"},
      {199, "Ketu", "Active"}, {200, "Sun", "Completed"},  // the empty Venus period is never active
      {300, "", "Completed"},
  };
  for (const auto& c : cases) {
    const DashaPeriod* p = activePeriod(periods, c.at);
    EXPECT_EQ(p ? p->lord : "", c.active) << c.at;
    EXPECT_EQ(dashaPeriodStatus(periods[0], c.at), c.firstStatus) << c.at;
  }
}

TEST(Dasha, PeriodProgressClampsToThePeriod) {
  const Instant s = kBirth, e = kBirth + 10 * kDayMs;
  struct Case {
    Instant at;
    double percent;
    int64_t days;
  } cases[] = {
      {s - 5 * kDayMs - 1, 0, 16},  // before the start: whole days to the end, rounded up
      {s, 0, 10},
      {s + kDayMs / 2, 5, 10},
      {s + 3 * kDayMs, 30, 7},
      {s + 3 * kDayMs + 1, 30, 7},
      {e - 1, 100, 1},
      {e, 100, 0},
      {e + kDayMs, 100, 0},
  };
  for (const auto& c : cases) {
    const PeriodProgress p = periodProgress(s, e, c.at);
    EXPECT_DOUBLE_EQ(p.percent, c.percent) << c.at - s;
    EXPECT_EQ(p.remainingDays, c.days) << c.at - s;
  }
  EXPECT_EQ(periodProgress(s, s, s).percent, 0);
  EXPECT_DOUBLE_EQ(periodProgress(0, 3000, 1000).percent, 33.3);
}

TEST(Dasha, ReferenceAntardashasPutBackThoseBeforeBirth) {
  const DashaResult r = computeVimshottariDasha(kBirth, NAKSHATRA_SPAN * 0.55, kBirth);
  const MahaDasha& first = r.mahaDashas[0];
  const auto ref = referenceAntardashas(first);
  ASSERT_EQ(ref.size(), 9u);
  const std::size_t before = 9 - first.antarDashas.size();
  EXPECT_GT(before, 0u);
  for (std::size_t i = 0; i < ref.size(); ++i) {
    EXPECT_EQ(ref[i].beforeBirth, i < before) << i;
    EXPECT_EQ(ref[i].fromBirth, i == before) << i;
    EXPECT_EQ(ref[i].period.lord, vimshottariCycle[(0 + i) % 9].lord);  // Ketu first
  }
  EXPECT_EQ(ref.front().period.startDate, referenceMahadashaStart(first));
  EXPECT_EQ(ref[before].period.startDate, kBirth);
  EXPECT_LT(ref[before - 1].period.endDate, kBirth + 1);
  // A whole mahadasha gives its own list unmarked.
  const auto whole = referenceAntardashas(r.mahaDashas[3]);
  ASSERT_EQ(whole.size(), 9u);
  for (const auto& a : whole) EXPECT_FALSE(a.beforeBirth || a.fromBirth);
}

TEST(Dasha, StudyFindsActiveAndNextPeriodsAtEachLevel) {
  const Instant study = kBirth + 30 * kYear + 123'456'789;
  const VimshottariStudy s = calculateVimshottariStudy(kBirth, study);
  ASSERT_TRUE(s.mahaDasha && s.antarDasha && s.pratyantarDasha);
  for (auto [start, end] : {std::pair{s.mahaDasha->startDate, s.mahaDasha->endDate},
                            std::pair{s.antarDasha->startDate, s.antarDasha->endDate},
                            std::pair{s.pratyantarDasha->startDate, s.pratyantarDasha->endDate}}) {
    EXPECT_LE(start, study);
    EXPECT_LT(study, end);
  }
  EXPECT_EQ(s.antardashas.size(), s.mahaDasha->antarDashas.size());
  EXPECT_EQ(s.pratyantars.size(), 9u);
  ASSERT_TRUE(s.nextMahaDasha);
  EXPECT_EQ(s.nextMahaDasha->startDate, s.mahaDasha->endDate);
  ASSERT_TRUE(s.nextAntardasha);
  EXPECT_EQ(s.nextAntardasha->startDate, s.antarDasha->endDate);

  // At birth the running antardasha was cut; its pratyantars start before birth.
  const VimshottariStudy atBirth = calculateVimshottariStudy(kBirth, kBirth);
  ASSERT_TRUE(atBirth.antarDasha && atBirth.pratyantarDasha);
  EXPECT_EQ(atBirth.antarDasha->startDate, kBirth);
  EXPECT_EQ(atBirth.pratyantars.size(), 9u);
  EXPECT_LE(atBirth.pratyantars.front().startDate, kBirth);
  EXPECT_EQ(atBirth.pratyantars.back().endDate, atBirth.antarDasha->endDate);

  // Before birth nothing is active and everything is next.
  const VimshottariStudy early = calculateVimshottariStudy(kBirth, kBirth - 1);
  EXPECT_FALSE(early.mahaDasha);
  EXPECT_TRUE(early.antardashas.empty());
  ASSERT_TRUE(early.nextMahaDasha);
  EXPECT_EQ(early.nextMahaDasha->startDate, kBirth);
}

TEST(Dasha, LordPlacementsListTheActiveLordsInChartOrder) {
  VimshottariStudy s;
  s.mahaDasha = MahaDasha{"Saturn", 0, 1, 19, {}};
  s.antarDasha = DashaPeriod{"Moon", 0, 1};
  s.pratyantarDasha = DashaPeriod{"Saturn", 0, 1};
  RashiChart chart;
  for (int i = 0; i < 9; ++i) {
    chart.planets[i].planet = std::string(GRAHA_NAMES[i]);
    chart.planets[i].rashi = {i, std::string(rashiNames[i])};
    chart.planets[i].house = i + 1;
  }
  EXPECT_EQ(dashaLordPlacements(s, chart),
            (std::vector<std::string>{"Moon: Vrishabha, house 2", "Saturn: Tula, house 7"}));
}

// Mahadasha start dates from Swiss Ephemeris's Moon (minus our ayanamsa) agree with ours.
TEST(DashaAccuracy, MahadashaStartsAgreeWithSwissEphemerisMoon) {
  testing::initSwissEphemeris();
  std::mt19937_64 rng(7);
  const Instant from = -2'208'988'800'000, to = 4'102'444'800'000;  // 1900..2100
  std::uniform_int_distribution<Instant> pick(from, to);
  testing::WorstCase worst;
  for (int i = 0; i < 60; ++i) {
    const Instant birth = pick(rng);
    const double sweMoon = normalizeDegrees(testing::sweApparentLongitude(SE_MOON, static_cast<double>(birth)) -
                                            getAyanamsa(birth, "lahiri"));
    const DashaResult ours = computeVimshottariDashaFromBirth(birth, "lahiri", birth);
    const DashaResult ref = computeVimshottariDasha(birth, sweMoon, birth);
    if (ours.mahaDashas[0].lord != ref.mahaDashas[0].lord) continue;  // a nakshatra boundary at birth
    for (int m = 1; m < 9; ++m) {
      const double days =
          static_cast<double>(ours.mahaDashas[m].startDate - ref.mahaDashas[m].startDate) / static_cast<double>(kDayMs);
      worst.noteWith(days, [&] { return "mahadasha " + std::to_string(m) + " of birth " + toIsoString(birth); });
    }
  }
  // Within 1.5 times the largest difference: an arcsecond of the Moon at birth moves the start of
  // a twenty-year dasha by 0.15 day.
  testing::reportFigure("mahadasha starts vs Swiss Ephemeris Moon", worst, "days", 0.27);
}

}  // namespace
}  // namespace kirav::engine
