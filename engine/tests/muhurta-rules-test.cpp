// Muhurta selection: vara-tithi yogas, day scoring from small fixtures of a day's facts, the
// stock rules' lists, and the searches and table over real almanac days.

#include "kirav/engine/muhurta-rules.hpp"

#include <set>

#include <gtest/gtest.h>

#include "kirav/engine/errors.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.2090, 0.0};

// Keeps the order of the yogas, so the comparisons built on it check the order of the list as well
// as its contents.
std::vector<std::string> types(const std::vector<VaraTithiYoga>& ys) {
  std::vector<std::string> out;
  for (const auto& y : ys) out.push_back(y.type);
  return out;
}

TEST(MuhurtaRulesTest, VaraTithiYogasFollowTheTable) {
  struct Case {
    int vara, tithi;
    std::vector<std::string> expected;
  };
  // Varas count from Sunday as 0 and tithis run 0 to 29 over both fortnights. The table goes by
  // the number within the fortnight, index % 15 + 1: indices 1 and 16 both give 2, index 11 gives
  // 12, and 14 and 29 both give 15. The last row has no match and expects an empty list rather
  // than an error.
  const Case cases[] = {
      {4, 4, {"siddha"}},                     // Thursday, Shukla Panchami
      {0, 6, {"samvartaka"}},                 // Sunday, Shukla Saptami
      {1, 1, {"amrita"}},                     // Monday, Dwitiya
      {1, 16, {"amrita"}},                    // Krishna Dwitiya counts as 2 as well
      {3, 1, {"siddha", "dagdha", "visha"}},  // Wednesday 2: auspicious first
      {4, 14, {"siddha"}},                    // Purnima is 15
      {6, 29, {"amrita"}},                    // Amavasya is 15
      {0, 11, {"dagdha", "hutasana", "krakacha"}},
      {2, 0, {"amrita"}},
      {5, 28, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(types(computeVaraTithiYogas(c.vara, c.tithi)), c.expected) << c.vara << "/" << c.tithi;
  }
  const auto ys = computeVaraTithiYogas(3, 1);
  EXPECT_EQ(ys[0].polarity, "auspicious");
  EXPECT_EQ(ys[1].polarity, "inauspicious");
}

TEST(MuhurtaRulesTest, VaraTithiYogaIndicesAreChecked) {
  struct Case {
    // Doubles let a fractional index reach the check. As an int, 1.5 would be cut to 1 and
    // accepted.
    double vara, tithi;
    const char* message;
  };
  // Each row breaks one index and keeps the other at a valid 0, so the message shows which
  // argument was refused. 7 and 30 lie one past the top of their ranges and -1 one below.
  for (const Case& c : {Case{7, 0, "vara index must be integer in [0, 6], got 7"},
                        Case{1.5, 0, "vara index must be integer in [0, 6], got 1.5"},
                        Case{0, 30, "tithi index must be integer in [0, 29], got 30"},
                        Case{0, -1, "tithi index must be integer in [0, 29], got -1"}}) {
    try {
      computeVaraTithiYogas(c.vara, c.tithi);
      // ADD_FAILURE records the problem and goes on to the next row, where FAIL would leave the
      // whole test.
      ADD_FAILURE() << c.message;
    } catch (const RangeError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// Builds the facts of one day from bare indices. Eclipse, lunar month, Ganda Mula, Panchaka and
// Bhadra keep their defaults, and a test that needs them sets them afterwards. The default yoga 5
// adds no factor under vivahRule, which is how the wedding score below stays at five factors.
MuhurtaDayFacts day(int vara, int tithi, int nakshatra, int yoga = 5) {
  MuhurtaDayFacts f;
  f.vara = vara;
  f.tithi = tithi;
  f.nakshatra = nakshatra;
  f.yoga = yoga;
  f.specialYogaTypes.clear();
  // The special yogas are worked out from the same three indices, so the fixture cannot contradict
  // itself: Monday with Rohini brings its own bonus without the test naming it. The lambda hands
  // each name key back unchanged, since just the type is kept.
  for (const auto& y : specialYogasAt(vara, tithi, nakshatra, 0, [](std::string_view k) { return std::string(k); }))
    f.specialYogaTypes.push_back(y.type);
  return f;
}

TEST(MuhurtaRulesTest, WeddingOnMondayDwitiyaInRohiniScoresNinetyFive) {
  // Monday with Rohini is always Sarvartha Siddhi, so the +5 bonus joins the three +10s and
  // the amrita vara-tithi yoga.
  const MuhurtaScore s = scoreMuhurtaDay(day(1, 1, 3), vivahRule);
  // The base of 50 plus 10 each for tithi, nakshatra and vara, 10 for the amrita yoga and 5 for
  // the special yoga: 50 + 30 + 10 + 5 = 95.
  EXPECT_EQ(s.score, 95);
  EXPECT_TRUE(s.passes);
  // Reasons name the limbs in words; the factors keep the indices.
  const std::vector<std::string> reasons = {"Dwitiya tithi", "Rohini nakshatra", "Somawara",
                                            "Amrita yoga of weekday and tithi", "Sarvartha Siddhi Yoga"};
  EXPECT_EQ(s.reasons, reasons);
  // ASSERT stops here on a shorter list, because the lines below read up to factors[4].
  ASSERT_EQ(s.factors.size(), 5u);
  EXPECT_EQ(s.factors[0].code, "auspicious_tithi");
  EXPECT_EQ(s.factors[0].index, 1);
  EXPECT_EQ(s.factors[3].code, "vara_tithi_amrita");
  EXPECT_EQ(s.factors[3].axis, "varaTithiYoga");
  // A yoga of weekday and tithi belongs to no single limb, so its factor carries no index, unlike
  // the tithi factor above with index 1.
  EXPECT_FALSE(s.factors[3].index.has_value());
  EXPECT_EQ(s.factors[4].axis, "specialYoga");
}

TEST(MuhurtaRulesTest, PointsPerAxisAndClamping) {
  struct Case {
    const char* what;
    MuhurtaRule rule;
    MuhurtaDayFacts facts;
    int score;
  };
  // Tithi index 3 stands in both lists. The auspicious one wins outright, giving 50 + 10 = 60; if
  // both counted, the result would be 50 + 10 - 15 = 45. Vara-tithi yogas are switched off so that
  // nothing else moves the score.
  MuhurtaRule both;
  both.occasion = "x";
  both.auspiciousTithis = {3};
  both.inauspiciousTithis = {3};
  both.varaTithiYogas = false;
  // Lists every index of all four limbs as bad, so the penalties apply whatever day is scored and
  // push the sum below zero before it is clamped. allGood does the reverse for the upper end.
  MuhurtaRule allBad;
  allBad.occasion = "x";
  for (int i = 0; i < 30; ++i) allBad.inauspiciousTithis.push_back(i);
  for (int i = 0; i < 27; ++i) allBad.inauspiciousNakshatras.push_back(i), allBad.inauspiciousYogas.push_back(i);
  for (int i = 0; i < 7; ++i) allBad.inauspiciousVaras.push_back(i);
  allBad.bhadra = "penalize";
  MuhurtaRule allGood;
  allGood.occasion = "x";
  for (int i = 0; i < 30; ++i) allGood.auspiciousTithis.push_back(i);
  for (int i = 0; i < 27; ++i) allGood.auspiciousNakshatras.push_back(i), allGood.auspiciousYogas.push_back(i);
  for (int i = 0; i < 7; ++i) allGood.auspiciousVaras.push_back(i);
  MuhurtaDayFacts bhadraDay = day(0, 11, 5);  // Sunday 12: three inauspicious yogas
  bhadraDay.hasBhadra = true;
  MuhurtaDayFacts rich = day(4, 14, 7);  // Thursday Purnima in Pushya: siddha, guru_pushya, ...
  // Expected scores are written as sums: base 50, +10 for an auspicious limb, -15 for an
  // inauspicious one. The first two rows score the same day under two rules: Purnima helps a
  // vehicle purchase (70) and harms a wedding (45), while Wednesday adds 10 to both.
  const Case cases[] = {
      {"vehicle on Purnima", vahanKharidiRule, day(3, 14, 5), 50 + 10 + 10},  // Wed is good, Ardra neutral
      {"wedding on Purnima", vivahRule, day(3, 14, 5), 50 - 15 + 10},
      {"index in both lists counts as auspicious", both, day(3, 3, 5), 60},
      {"floor at 0", allBad, bhadraDay, 0},
      {"ceiling at 100", allGood, rich, 100},
  };
  for (const Case& c : cases) EXPECT_EQ(scoreMuhurtaDay(c.facts, c.rule).score, c.score) << c.what;
}

TEST(MuhurtaRulesTest, BhadraModes) {
  MuhurtaDayFacts d = day(3, 2, 5);
  d.hasBhadra = true;
  MuhurtaRule r;
  r.occasion = "x";
  // With no lists and no vara-tithi yogas the rule leaves the day at its base of 50, so any change
  // in the score comes from Bhadra.
  r.varaTithiYogas = false;
  struct Case {
    std::optional<std::string> bhadra;
    std::optional<bool> excludeBhadra;
    int score;
    bool excludedDay;
  };
  // The bhadra mode outranks the excludeBhadra flag: "ignore" with the flag true still gives 50.
  // The flag decides when no mode is set, true meaning exclude, and with neither set Bhadra has no
  // effect. "penalize" takes 15, so 50 becomes 35.
  for (const Case& c : {Case{"exclude", std::nullopt, 0, true}, Case{"penalize", std::nullopt, 35, false},
                        Case{"ignore", true, 50, false}, Case{std::nullopt, true, 0, true},
                        Case{std::nullopt, false, 50, false}, Case{std::nullopt, std::nullopt, 50, false}}) {
    r.bhadra = c.bhadra;
    r.excludeBhadra = c.excludeBhadra;
    const MuhurtaScore s = scoreMuhurtaDay(d, r);
    EXPECT_EQ(s.score, c.score);
    if (c.excludedDay) {
      // An exclusion replaces the whole assessment: score 0 and one factor, with no limb factors
      // beside it.
      ASSERT_EQ(s.factors.size(), 1u);
      EXPECT_EQ(s.reasons[0], "Bhadra Kala active on this day");
      EXPECT_EQ(s.factors[0].axis, "exclusion");
      EXPECT_FALSE(s.passes);
    }
  }
  // The loop ends with both settings empty, so the mode is set again here to look at the wording
  // and place of the penalty, which comes last in the lists.
  r.bhadra = "penalize";
  const MuhurtaScore s = scoreMuhurtaDay(d, r);
  EXPECT_EQ(s.reasons.back(), "Bhadra Kala active during part of the day");
  EXPECT_EQ(s.factors.back().axis, "karana");
}

TEST(MuhurtaRulesTest, ExclusionsApplyInOrderAndTheFirstWins) {
  MuhurtaRule r;
  r.occasion = "x";
  r.excludeEkadashi = r.excludeEclipse = r.excludeAdhikaMasa = r.excludeGandaMula = r.excludePanchaka = true;
  r.requirePaksha = "shukla";
  // Index 25 is Krishna Ekadashi (25 % 15 + 1 = 11), so with the fields set below all six
  // exclusions hold at once.
  MuhurtaDayFacts d = day(2, 25, 8);
  d.eclipseSubtype = "partial";
  d.isAdhika = true;
  d.gandaMulaSeverity = "severe";
  d.panchakaDoshaType = "roga";
  struct Step {
    const char* reason;
    const char* code;
  };
  // The rows stand in order of precedence. Each pass expects the first exclusion still in force,
  // then lifts it so that the next one shows. Ekadashi is lifted by moving to index 24, still in
  // the dark fortnight, which keeps the paksha row true to the end.
  const Step steps[] = {{"Ekadashi tithi at sunrise", "ekadashi"},
                        {"Eclipse overlap (partial)", "eclipse"},
                        {"Adhika (intercalary) lunar month", "adhika_masa"},
                        {"Ganda Mula nakshatra (severe)", "ganda_mula"},
                        {"Panchaka active (roga)", "panchaka"},
                        {"paksha is krishna, rule requires shukla", "paksha"}};
  for (const Step& step : steps) {
    const MuhurtaScore s = scoreMuhurtaDay(d, r);
    ASSERT_EQ(s.reasons.size(), 1u);
    EXPECT_EQ(s.reasons[0], step.reason);
    EXPECT_EQ(s.factors[0].code, step.code);
    EXPECT_EQ(s.score, 0);
    // Lift this exclusion for the next step.
    if (std::string(step.code) == "ekadashi") d.tithi = 24;
    if (std::string(step.code) == "eclipse") d.eclipseSubtype.reset();
    if (std::string(step.code) == "adhika_masa") d.isAdhika = false;
    // Clearing the severity is enough although the nakshatra stays 8: scoring goes by this field
    // and does not work Ganda Mula out again.
    if (std::string(step.code) == "ganda_mula") d.gandaMulaSeverity.reset();
    if (std::string(step.code) == "panchaka") d.panchakaDoshaType.reset();
  }
  // Index 3 is in the bright fortnight and is not an Ekadashi, so no exclusion is left. The
  // special yogas are still those day() found for index 25.
  d.tithi = 3;
  EXPECT_GT(scoreMuhurtaDay(d, r).score, 0);
}

TEST(MuhurtaRulesTest, StockRulesAreThirteenSortedAndPenalizeBhadra) {
  EXPECT_EQ(STOCK_MUHURTA_RULES.size(), 13u);
  for (const auto& [key, rule] : STOCK_MUHURTA_RULES) {
    EXPECT_EQ(rule.occasion, key);
    EXPECT_EQ(rule.bhadra, "penalize") << key;
    // Ascending order is what is tested; an empty list passes too, as with the varas of
    // travelStartRule.
    for (const auto* v : {&rule.auspiciousTithis, &rule.inauspiciousTithis, &rule.auspiciousNakshatras,
                          &rule.auspiciousVaras, &rule.inauspiciousVaras}) {
      EXPECT_TRUE(std::is_sorted(v->begin(), v->end())) << key;
    }
  }
  // Rikta, Ashtami, Purnima, Amavasya as indices.
  const std::vector<int> riktaAshtami = {3, 7, 8, 13, 14, 18, 22, 23, 28, 29};
  // Rikta tithis 4, 9 and 14 are indices 3, 8 and 13, Ashtami is 7 and Purnima 14. Adding 15 gives
  // the dark fortnight: 18, 23, 28, 22 and 29.
  EXPECT_EQ(vivahRule.inauspiciousTithis, riktaAshtami);
  // The dark half repeats the bright one 15 higher, except that 14 (Purnima) has no partner 29:
  // Amavasya is not auspicious here.
  EXPECT_EQ(vahanKharidiRule.auspiciousTithis,
            (std::vector<int>{0, 2, 4, 5, 7, 9, 10, 12, 14, 15, 17, 19, 20, 22, 24, 25, 27}));
  EXPECT_TRUE(vivahRule.excludeAdhikaMasa && vivahRule.excludeEclipse);
  EXPECT_TRUE(seemanthamRule.excludeEkadashi && seemanthamRule.excludeGandaMula);
  EXPECT_TRUE(travelStartRule.auspiciousVaras.empty());
  EXPECT_EQ(*shopOpeningRule.name, "Shop / business opening");
}

TEST(MuhurtaRulesTest, PolarDayScoresZero) {
  PanchangOptions o;
  o.timezone = Timezone(60);
  // In December the Sun does not rise at this latitude. That is a valid question with a poor
  // answer, so it returns a score of 0 with a reason, whereas a year out of range throws.
  const MuhurtaScore s = scoreMuhurta(utcInstant(2024, 12, 20), GeoLocation{78.22, 15.65, 0.0}, vivahRule, o);
  EXPECT_EQ(s.score, 0);
  EXPECT_EQ(s.reasons, std::vector<std::string>{"polar location with no sunrise, Hindu day undefined"});
  EXPECT_EQ(s.factors[0].code, "no_sunrise");
  EXPECT_THROW(scoreMuhurta(utcInstant(2101, 6, 1), kDelhi, vivahRule, o), PanchangError);
}

TEST(MuhurtaRulesTest, RangeSearchSortsBestFirstAndChecksItsEnds) {
  MuhurtaSearchOptions o;
  o.panchang.timezone = Timezone(330);
  o.includeFailures = true;
  // Local midnight of 1 February at +330 minutes, which is 18:30 UTC on 31 January. Both ends are
  // included, so adding 13 days covers 14.
  const Instant start = utcInstant(2024, 2, 1) - 330 * 60'000;
  const auto days = computeAuspiciousDatesInRange(vivahRule, start, start + 13 * kDayMs, kDelhi, o);
  ASSERT_EQ(days.size(), 14u);
  for (size_t i = 1; i < days.size(); ++i) {
    EXPECT_GE(days[i - 1].score.score, days[i].score.score);
    if (days[i - 1].score.score == days[i].score.score) {
      // Equal scores go by date, earliest first. The strict comparison would also catch a date
      // listed twice.
      EXPECT_LT(days[i - 1].score.date, days[i].score.date);
    }
  }
  o.includeFailures = false;
  for (const auto& d : computeAuspiciousDatesInRange(vivahRule, start, start + 13 * kDayMs, kDelhi, o))
    EXPECT_TRUE(d.score.passes);
  try {
    computeAuspiciousDatesInRange(vivahRule, start + kDayMs, start, kDelhi, o);
    FAIL();
  } catch (const RangeError& e) {
    // The message prints the instants in UTC, and the three escaped bytes are the UTF-8 form of
    // the less-or-equal sign.
    EXPECT_STREQ(e.what(), "start (2024-02-01T18:30:00.000Z) must be \xE2\x89\xA4 end (2024-01-31T18:30:00.000Z)");
  }
  EXPECT_THROW(computeAuspiciousDatesForYear(2024.5, vivahRule, kDelhi, o), RangeError);
  EXPECT_THROW(computeAuspiciousDatesForYear(2101, vivahRule, kDelhi, o), PanchangError);
  // 1e300 is a whole number as a double, so it is the range that must refuse it, before any
  // conversion to int, which would be undefined for such a value.
  EXPECT_THROW(computeAuspiciousDatesForYear(1e300, vivahRule, kDelhi, o), PanchangError);
}

TEST(MuhurtaRulesTest, TableDatesByLocalDateAndInternsFactors) {
  MuhurtaTableOptions o;
  o.rule = vivahRule;
  o.location = kDelhi;
  o.timezoneOffsetMinutes = 330;
  // 2024 is a leap year, hence 366 rows once failures are included.
  o.startYear = o.endYear = 2024;
  o.includeFailures = true;
  const auto table = buildMuhurtaTable(o);
  const auto& days = table["years"]["2024"];
  ASSERT_EQ(days.size(), 366u);
  EXPECT_EQ(days[0]["date"], "2024-01-01");
  EXPECT_EQ(days[365]["date"], "2024-12-31");
  EXPECT_EQ(table["_meta"]["format"], 2);
  EXPECT_EQ(table["_meta"]["occasionName"], "Vivah (wedding)");
  EXPECT_EQ(table["_meta"]["note"], kDefaultMuhurtaTableNote);
  // Each distinct factor once.
  std::set<std::string> seen;
  // Factors are compared by their dumped JSON text; insert reports false for a text already seen.
  for (const auto& f : table["_dict"]) EXPECT_TRUE(seen.insert(f.dump()).second) << f.dump();
  for (const auto& d : days) {
    // A day stores its factors as positions in _dict, so each must be below the dictionary's size.
    for (const auto& i : d["f"]) EXPECT_LT(i.get<size_t>(), table["_dict"].size());
    EXPECT_EQ(d["p"], d["s"].get<int>() >= 50 ? 1 : 0);
  }

  // Every tithi is penalised, so a day falls to 50 - 15 = 35 before its nakshatra lowers it
  // further, and none reaches the pass mark of 50.
  MuhurtaRule never;
  never.occasion = "never";
  for (int i = 0; i < 30; ++i) never.inauspiciousTithis.push_back(i);
  for (int i = 0; i < 27; ++i) never.inauspiciousNakshatras.push_back(i);
  never.varaTithiYogas = false;
  o.rule = never;
  o.includeFailures = false;
  o.startYear = 2023;
  o.endYear = 2023;
  const auto empty = buildMuhurtaTable(o);
  // A year without a passing day keeps its key with an empty array, so readers can look the year
  // up without a special case.
  EXPECT_TRUE(empty["years"]["2023"].is_array());
  EXPECT_TRUE(empty["years"]["2023"].empty());
  // The rule has no display name, and the key is left out rather than written as null.
  EXPECT_FALSE(empty["_meta"].contains("occasionName"));
}

TEST(MuhurtaRulesTest, TableOptionErrors) {
  MuhurtaTableOptions o;
  o.location = kDelhi;
  o.startYear = o.endYear = 2024;
  EXPECT_THROW(buildMuhurtaTable(o), PanchangError);
  o.rule = vivahRule;
  o.startYear = 2024.5;
  try {
    buildMuhurtaTable(o);
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "startYear and endYear must be integers");
  }
  // endYear is still 2024 from above, so the range is now reversed. The years are doubles but
  // print without decimals.
  o.startYear = 2025;
  try {
    buildMuhurtaTable(o);
    FAIL();
  } catch (const RangeError& e) {
    EXPECT_STREQ(e.what(), "startYear (2025) must be \xE2\x89\xA4 endYear (2024)");
  }
  o.startYear = 1900;
  o.endYear = 1900;
  // At +330 the local year 1900 begins at 18:30 UTC on 1899-12-31, in a UTC year before the
  // supported range.
  o.timezoneOffsetMinutes = 330;
  EXPECT_THROW(buildMuhurtaTable(o), PanchangError);
  o.timezoneOffsetMinutes = 900;
  EXPECT_THROW(buildMuhurtaTable(o), PanchangError);
  o.timezoneOffsetMinutes = 330;
  o.endYear = 1e300;
  EXPECT_THROW(buildMuhurtaTable(o), PanchangError);
}

}  // namespace
}  // namespace kirav::engine
