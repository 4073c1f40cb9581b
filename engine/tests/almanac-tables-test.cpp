// Year tables: option checks, dictionary interning, local dates at the table offset, and the
// eclipse entries' visibility and sutak.

#include "kirav/engine/almanac-tables.hpp"

#include <set>

#include <gtest/gtest.h>

#include "kirav/engine/errors.hpp"
#include "kirav/engine/time-zones.hpp"

namespace kirav::engine {
namespace {

const GeoLocation kDelhi{28.6139, 77.2090, 0.0};

// Years are doubles here so that tests can pass fractions and values far outside any date range;
// the default offset of 330 minutes is IST.
AlmanacTableOptions options(double first, double last, double offset = 330) {
  AlmanacTableOptions o;
  o.location = kDelhi;
  o.startYear = first;
  o.endYear = last;
  o.timezoneOffsetMinutes = offset;
  return o;
}

// All three builders must report the same fault with the same message. The options in both have
// reversed years and an empty language list and must report the years, which pins the order of
// those two checks.
TEST(AlmanacTablesTest, OptionsAreCheckedInOrder) {
  struct Case {
    AlmanacTableOptions o;
    const char* message;
  };
  auto fraction = options(2024, 2024);
  fraction.endYear = 2024.5;
  auto reversed = options(2025, 2024);
  auto none = options(2024, 2024);
  none.languages = {};
  auto french = options(2024, 2024);
  french.languages = {"en", "fr"};
  auto both = options(2025, 2024);
  both.languages = {};
  for (const Case& c : {Case{fraction, "startYear and endYear must be integers"},
                        Case{reversed, "startYear (2025) must be \xE2\x89\xA4 endYear (2024)"},
                        Case{both, "startYear (2025) must be \xE2\x89\xA4 endYear (2024)"},
                        Case{none, "languages must contain at least one locale"},
                        Case{french, "languages must be drawn from en, hi; got \"fr\""}}) {
    for (auto* build : {&buildFestivalsTable, &buildEclipsesTable, &buildMoonPhasesTable}) {
      try {
        build(c.o);
        // Reached when the builder returned without throwing.
        ADD_FAILURE() << c.message;
      } catch (const RangeError& e) {
        EXPECT_STREQ(e.what(), c.message);
      }
    }
  }
  for (auto* build : {&buildFestivalsTable, &buildEclipsesTable, &buildMoonPhasesTable}) {
    // 1e300 and -1e18 are whole numbers as doubles, so the integer check lets them through and the
    // error is PanchangError, not RangeError.
    EXPECT_THROW(build(options(2024, 1e300)), PanchangError);
    EXPECT_THROW(build(options(-1e18, 2024)), PanchangError);
    EXPECT_THROW(build(options(1800, 1800)), PanchangError);
  }
  // 900 minutes lies above the 840 limit for offsets.
  auto badOffset = options(2024, 2024, 900);
  EXPECT_THROW(buildMoonPhasesTable(badOffset), PanchangError);
  EXPECT_THROW(buildEclipsesTable(badOffset), PanchangError);
  EXPECT_THROW(buildFestivalsTable(badOffset), PanchangError);
}

TEST(AlmanacTablesTest, MoonPhaseTableFilesQuartersByLocalDate) {
  const auto table = buildMoonPhasesTable(options(2024, 2024));
  EXPECT_EQ(table["_meta"]["format"], 2);
  EXPECT_EQ(table["_meta"]["note"], kDefaultMoonPhaseTableNote);
  ASSERT_EQ(table["_dict"].size(), 4u);
  // The checks here fix the dictionary order: index 0 is the new moon and index 2 the full moon,
  // and the i of a phase entry refers to it.
  EXPECT_EQ(table["_dict"][2]["phase"], "full");
  EXPECT_EQ(table["_dict"][2]["name"]["hi"], "पूर्णिमा");
  EXPECT_EQ(table["_dict"][0]["description"]["en"], "New moon (Amavasya).");
  const auto& days = table["years"]["2024"];
  size_t quarters = 0;
  std::string previous;
  for (const auto& d : days) {
    const std::string date = d["date"];
    // ISO dates sort as text in calendar order, and the empty first value is less than any date,
    // so this checks for ascending dates without repeats.
    EXPECT_LT(previous, date);
    previous = date;
    EXPECT_EQ(date.substr(0, 4), "2024");
    for (const auto& p : d["phases"]) {
      ++quarters;
      // The instant lies inside the local (IST) date it is filed under.
      const Instant local = p["t"].get<Instant>() + 330 * 60'000;
      // Adding the offset makes toIsoString print local time, whose first ten characters are the
      // local date.
      EXPECT_EQ(toIsoString(local).substr(0, 10), date);
    }
  }
  // A lunation is about 29.53 days, so 366 days hold about 12.4 of them and 49 or 50 quarters.
  EXPECT_GE(quarters, 49u);
  EXPECT_LE(quarters, 50u);
  // The new moon of 2024-04-08 18:2x UTC is 9 April in India.
  bool found = false;
  // Local midnight falls at 18:30 UTC, so an instant at 18:2x UTC is still 8 April in India and is
  // filed there.
  for (const auto& d : days)
    if (d["date"] == "2024-04-08") found = found || d["phases"][0]["i"] == 0;
  EXPECT_TRUE(found);

  auto english = options(2024, 2024);
  english.languages = {"en"};
  const auto en = buildMoonPhasesTable(english);
  EXPECT_EQ(en["_dict"][0]["name"].size(), 1u);
  EXPECT_FALSE(en["_dict"][0]["name"].contains("hi"));
}

TEST(AlmanacTablesTest, EclipseTableKeepsVisibleEclipsesWithSutakWhereItApplies) {
  auto o = options(2023, 2025);
  o.referenceLocation = "New Delhi";
  const auto table = buildEclipsesTable(o);
  // Unlike the moon phase table, this one carries no format number.
  EXPECT_FALSE(table["_meta"].contains("format"));
  EXPECT_EQ(table["_meta"]["visibleOnly"], true);
  EXPECT_EQ(table["_meta"]["referenceLocation"], "New Delhi");
  int penumbral = 0, umbral = 0;
  for (const char* year : {"2023", "2024", "2025"}) {
    for (const auto& d : table["years"][year]) {
      for (const auto& e : d["eclipses"]) {
        EXPECT_TRUE(e["visibleFromLocation"].get<bool>());
        const std::string name = e["name"]["en"];
        // Penumbral eclipses are listed with a fixed sentence and no sutak; other subtypes must
        // state an obscuration percentage in both languages.
        if (e["subtype"] == "penumbral") {
          ++penumbral;
          EXPECT_FALSE(e.contains("sutak")) << name;
          EXPECT_EQ(e["description"]["en"], name + ": penumbral shadow only; no sutak.");
        } else {
          ++umbral;
          EXPECT_NE(e["description"]["en"].get<std::string>().find("% obscuration."), std::string::npos);
          EXPECT_NE(e["description"]["hi"].get<std::string>().find("% ग्रास।"), std::string::npos);
        }
      }
    }
  }
  // 2023-05-05 penumbral and 2025-09-07 total lunar eclipses are both seen from Delhi.
  EXPECT_GE(penumbral, 1);
  EXPECT_GE(umbral, 1);
  bool total = false;
  // The eclipse runs across local midnight in India, so either date is accepted; at least one
  // total entry must turn up.
  for (const auto& d : table["years"]["2025"])
    if (d["date"] == "2025-09-07" || d["date"] == "2025-09-08") {
      for (const auto& e : d["eclipses"]) {
        if (e["subtype"] != "total") continue;
        total = true;
        EXPECT_EQ(e["name"]["en"], "Total Lunar Eclipse");
        EXPECT_EQ(e["name"]["hi"], "पूर्ण चंद्र ग्रहण");
        EXPECT_TRUE(e.contains("sutak"));
      }
    }
  EXPECT_TRUE(total);
  // The table above was built from the same options with the filter on. Without it the count must
  // rise, since some eclipses of these years cannot be seen from Delhi.
  o.visibleOnly = false;
  size_t all = 0, visible = 0;
  const auto everything = buildEclipsesTable(o);
  for (const char* year : {"2023", "2024", "2025"}) {
    for (const auto& d : everything["years"][year]) all += d["eclipses"].size();
    for (const auto& d : table["years"][year]) visible += d["eclipses"].size();
  }
  EXPECT_GT(all, visible);
}

// Being visible from the location does not require seeing the peak: both cases expect
// visibleFromLocation true and visibleAtPeak false, and sutak must still be given.
TEST(AlmanacTablesTest, EclipsesSeenOnlyAtSunriseOrMoonriseAreListed) {
  // 2016-03-09: a partial solar eclipse ending just after sunrise at Delhi; 2022-11-08: a
  // total lunar eclipse already in progress at moonrise.
  struct Case {
    int year;
    const char* date;
    const char* kind;
  };
  for (const Case& c : {Case{2016, "2016-03-09", "solar"}, Case{2022, "2022-11-08", "lunar"}}) {
    const auto table = buildEclipsesTable(options(c.year, c.year));
    bool found = false;
    for (const auto& d : table["years"][std::to_string(c.year)]) {
      if (d["date"] != c.date) continue;
      for (const auto& e : d["eclipses"]) {
        if (e["kind"] != c.kind) continue;
        found = true;
        EXPECT_TRUE(e["visibleFromLocation"].get<bool>()) << c.date;
        EXPECT_FALSE(e["visibleAtPeak"].get<bool>()) << c.date;
        EXPECT_TRUE(e.contains("sutak")) << c.date;
      }
    }
    // Without this check, a table lacking the eclipse would pass, because the expectations inside
    // the loops would not run.
    EXPECT_TRUE(found) << c.date;
  }
}

TEST(AlmanacTablesTest, FestivalTableInternsRepeatedEntriesAndDropsEclipses) {
  auto o = options(2024, 2025);
  const auto table = buildFestivalsTable(o);
  EXPECT_EQ(table["_meta"]["note"], kDefaultFestivalTableNote);
  EXPECT_EQ(table["_meta"]["region"], "all");
  std::set<std::string> ids;
  int makar = 0;
  for (const auto& e : table["_dict"]) {
    EXPECT_NE(e["type"], "eclipse");
    // The whole entry's dump is the set key, so insert fails on an exact duplicate; entries that
    // differ in one field may both stay.
    EXPECT_TRUE(ids.insert(e.dump()).second) << e.dump();
    if (e["key"] == "makar_sankranti") ++makar;
    EXPECT_TRUE(e["name"].contains("en") && e["name"].contains("hi"));
  }
  EXPECT_EQ(makar, 1);  // the same entry every year
  size_t dates = 0;
  for (const char* year : {"2024", "2025"}) {
    std::string previous;
    for (const auto& d : table["years"][year]) {
      ++dates;
      EXPECT_LT(previous, d["date"].get<std::string>());
      previous = d["date"];
      // Days hold indexes into _dict, so each must be below its size.
      for (const auto& i : d["festivals"]) EXPECT_LT(i.get<size_t>(), table["_dict"].size());
    }
  }
  EXPECT_GT(dates, 200u);
}

TEST(AlmanacTablesTest, WestOfGreenwichTheFirstLocalDayIsFiledUnderItsOwnDate) {
  // New York, offset -300: the festivals of 1 January local sit under 2024-01-01 and nothing
  // falls under 2023-12-31.
  auto o = options(2024, 2024, -300);
  o.location = GeoLocation{40.7128, -74.0060, 0.0};
  o.languages = {"en"};
  const auto table = buildFestivalsTable(o);
  const auto& days = table["years"]["2024"];
  // Guards front and back below, which need a non-empty list.
  ASSERT_FALSE(days.empty());
  // Local 1 January starts at 05:00Z in New York, while 2024-01-01T00:00Z is still 31 December
  // there, so filing by that instant would put the first entries a day early.
  EXPECT_GE(days.front()["date"].get<std::string>(), "2024-01-01");
  EXPECT_LE(days.back()["date"].get<std::string>(), "2024-12-31");
  EXPECT_EQ(table["_meta"]["timezoneOffsetMinutes"], -300);
}

}  // namespace
}  // namespace kirav::engine
