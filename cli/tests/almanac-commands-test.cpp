// Runs `kirav calendar`, `kirav festivals`, `kirav muhurta` and `kirav tables`: their JSON
// records, the human lines, and the failures with their exit statuses.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using cli_test::kirav;
using cli_test::Result;

using cli_test::keys;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class AlmanacCommands : public cli_test::KiravCommandTest {};

using Args = std::vector<std::string>;
// The one place used wherever a test passes coordinates; the expected dates and clock times below
// belong to it. No --tz is given with it.
const Args kDelhi = {"--lat", "28.6139", "--lon", "77.209"};

// Takes the first list by value, so the copy is extended and a shared base list such as `range`
// can be used again for the next command.
Args with(Args a, const Args& more) {
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

// Converts one date to the lunar calendar and then feeds the result back, so the two directions
// are checked against each other as well as against fixed values.
TEST_F(AlmanacCommands, CalendarBothWays) {
  const Result r = kirav(with({"calendar", "--date", "2024-10-31", "--json"}, kDelhi));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  // ordered_json keeps members in the order they were written, so this list fixes the order of the
  // keys as well as their names.
  EXPECT_EQ(keys(j), (std::vector<std::string>{"tithiName", "tithi", "pakshaTithi", "paksha", "masaName", "masaIndex",
                                               "isAdhika", "vikramSamvat", "shakaSamvat", "varaName", "varaIndex"}));
  // Tithis are numbered through the whole lunar month here: the 14th of the dark half is 15 + 14 =
  // 29. The way back below gives the same day as --paksha krishna --tithi 14.
  EXPECT_EQ(j["tithi"], 29);
  EXPECT_EQ(j["masaName"], "Kartika");
  EXPECT_EQ(j["vikramSamvat"], 2081);

  // --masa counts from 0 for Chaitra, so Kartika, the eighth month, is 7.
  const Result back = kirav(with({"calendar", "--to-gregorian", "--samvat", "2081", "--masa", "7", "--paksha",
                                  "krishna", "--tithi", "14", "--json"},
                                 kDelhi));
  ASSERT_EQ(back.status, 0) << back.err;
  // The reply is a list of dates, so equality with a one-item array also rules out a second match.
  EXPECT_EQ(nlohmann::json::parse(back.out), nlohmann::json::array({"2024-10-31"}));

  const Result human = kirav(with({"calendar", "--date", "2024-10-31"}, kDelhi));
  EXPECT_NE(human.out.find("Vikram Samvat 2081"), std::string::npos) << human.out;
}

TEST_F(AlmanacCommands, FestivalsByLocalDate) {
  const Result r = kirav(with({"festivals", "--from", "2024-10-29", "--to", "2024-11-03", "--json"}, kDelhi));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  // Without this flag the test would pass when no day holds the festival, since the checks inside
  // the loop would not run.
  bool diwali = false;
  for (const auto& day : j) {
    EXPECT_EQ(keys(day), (std::vector<std::string>{"date", "festivals"}));
    for (const auto& f : day["festivals"]) {
      if (f["key"] == "diwali") {
        diwali = true;
        EXPECT_EQ(day["date"], "2024-10-31");
        EXPECT_EQ(f["type"], "major");
      }
    }
  }
  EXPECT_TRUE(diwali);
  // The same date at both ends must still give that day, so the range includes its last date. The
  // Hindi name is looked for in the text output.
  const Result hindi = kirav(with({"festivals", "--from", "2024-10-31", "--to", "2024-10-31", "--lang", "hi"}, kDelhi));
  EXPECT_NE(hindi.out.find("दिवाली"), std::string::npos) << hindi.out;
}

TEST_F(AlmanacCommands, MonthGridFestivalListAndRegions) {
  const Result grid = kirav(with({"calendar", "--month", "2025-10", "--region", "west-bengal", "--json"}, kDelhi));
  ASSERT_EQ(grid.status, 0) << grid.err;
  const auto g = nlohmann::ordered_json::parse(grid.out);
  // `region` is present because the option was given, but the key list also fixes the two month
  // fields and both eras beside the days.
  EXPECT_EQ(keys(g),
            (std::vector<std::string>{"year", "month", "location", "timezone", "region", "masaSystem", "amantaMonths",
                                      "purnimantaMonths", "vikramSamvat", "shakaSamvat", "firstWeekday", "days"}));
  EXPECT_EQ(g["days"].size(), 31u);
  EXPECT_EQ(g["region"], "west-bengal");
  // Only the first day's keys are compared; the other days are covered by the count of 31 for
  // October.
  EXPECT_EQ(keys(g["days"][0]), (std::vector<std::string>{"date", "available", "sunrise", "sunriseLocal", "vara",
                                                          "tithis", "nakshatra", "moon", "chandramasa", "festivals",
                                                          "purnima", "amavasya", "ekadashi", "sankranti", "eclipse"}));
  const Result human = kirav(with({"calendar", "--month", "2025-10"}, kDelhi));
  EXPECT_NE(human.out.find("2025-10-20 Mon"), std::string::npos) << human.out;
  EXPECT_NE(human.out.find(" +1"), std::string::npos) << human.out;

  const Result list = kirav(with({"festivals", "--month", "2025-10", "--json"}, kDelhi));
  ASSERT_EQ(list.status, 0) << list.err;
  const auto l = nlohmann::ordered_json::parse(list.out);
  // With --month the command returns one object with its entries in a list, whereas --from and
  // --to in the test above give a bare array of days.
  EXPECT_EQ(keys(l), (std::vector<std::string>{"from", "to", "region", "entries"}));
  // Stays false when there is no diwali entry, and becomes false when that entry's first puja
  // window is another one, so the single check after the loop covers both.
  bool lakshmi = false;
  for (const auto& e : l["entries"]) {
    EXPECT_EQ(keys(e), (std::vector<std::string>{"date", "key", "name", "type", "description", "smartaDate",
                                                 "vaishnavaDate", "pujaWindows"}));
    if (e["key"] == "diwali") lakshmi = e["pujaWindows"][0]["key"] == "lakshmi_puja";
  }
  EXPECT_TRUE(lakshmi);
  const Result year = kirav(with({"festivals", "--year", "2025"}, kDelhi));
  ASSERT_EQ(year.status, 0) << year.err;
  // The two spaces between date and name are part of the expected text, so a change to the column
  // layout fails here.
  EXPECT_NE(year.out.find("2025-10-06  Sharad Purnima"), std::string::npos) << year.out;
  EXPECT_NE(year.out.find("Lakshmi Puja 19:08 - 20:18"), std::string::npos) << year.out;

  // The list of regions does not depend on a place, so it is asked for without coordinates.
  const Result regions = kirav({"festivals", "--regions", "--json"});
  ASSERT_EQ(regions.status, 0) << regions.err;
  const auto rj = nlohmann::ordered_json::parse(regions.out);
  // Each inner pair begins with a string, so the braces build an object rather than an array. The
  // entry for all regions has to come first.
  EXPECT_EQ(rj[0], (nlohmann::ordered_json{{"id", "all"}, {"name", "All regions"}}));
  const Result hindi = kirav({"festivals", "--regions", "--lang", "hi"});
  EXPECT_NE(hindi.out.find("पश्चिम बंगाल"), std::string::npos) << hindi.out;
}

TEST_F(AlmanacCommands, MuhurtaAndTables) {
  const Result m =
      kirav(with({"muhurta", "--rule", "vivah", "--from", "2024-11-01", "--to", "2024-11-30", "--json"}, kDelhi));
  ASSERT_EQ(m.status, 0) << m.err;
  const auto days = nlohmann::ordered_json::parse(m.out);
  // An empty list would let both loops below pass without checking anything, so the test stops
  // here instead.
  ASSERT_FALSE(days.empty());
  // Days come best score first and equal scores are allowed. The loop starts at 1 because each day
  // is compared with the one before it.
  for (size_t i = 1; i < days.size(); ++i) EXPECT_GE(days[i - 1]["score"], days[i]["score"]);
  for (const auto& d : days) EXPECT_TRUE(d["passes"].get<bool>());

  const Result t =
      kirav({"tables", "moon-phases", "--from-year", "2024", "--to-year", "2024", "--lang", "en", "--json"});
  ASSERT_EQ(t.status, 0) << t.err;
  const auto table = nlohmann::ordered_json::parse(t.out);
  EXPECT_EQ(keys(table), (std::vector<std::string>{"_meta", "_dict", "years"}));
  // The metadata lists just the language asked for with --lang.
  EXPECT_EQ(table["_meta"]["languages"], nlohmann::json::array({"en"}));

  const Result e = kirav(with({"tables", "eclipses", "--from-year", "2025", "--to-year", "2025", "--json"}, kDelhi));
  ASSERT_EQ(e.status, 0) << e.err;
  // The eclipse table has no `_dict`, unlike the moon phase table above.
  EXPECT_EQ(keys(nlohmann::ordered_json::parse(e.out)), (std::vector<std::string>{"_meta", "years"}));
}

// Runs one two-year range in four ways: as a single record, as one record per line, as text, and
// with both JSON options at once, which is refused.
TEST_F(AlmanacCommands, TablesJoinYearsIntoOneRecordOrStreamThem) {
  const Args range = {"tables", "festivals", "--from-year", "2023", "--to-year", "2024", "--lang", "en"};
  const Result joined = kirav(with(range, {"--json"}));
  ASSERT_EQ(joined.status, 0) << joined.err;
  const auto table = nlohmann::ordered_json::parse(joined.out);
  EXPECT_EQ(keys(table["years"]), (std::vector<std::string>{"2023", "2024"}));
  EXPECT_EQ(table["_meta"]["startYear"], 2023);
  EXPECT_EQ(table["_meta"]["endYear"], 2024);
  // Each distinct entry once, every reference inside the dictionary.
  std::set<std::string> distinct;
  // Equal entries dump to equal text and collapse in the set, so a duplicate in the dictionary
  // makes the set smaller than the dictionary.
  for (const auto& e : table["_dict"]) distinct.insert(e.dump());
  EXPECT_EQ(distinct.size(), table["_dict"].size());
  // Days hold indexes into `_dict` instead of whole festivals. With 3 entries the valid references
  // are 0 to 2, hence the strict comparison.
  for (const auto& [year, days] : table["years"].items())
    for (const auto& day : days)
      for (const auto& ref : day["festivals"]) EXPECT_LT(ref.get<std::size_t>(), table["_dict"].size());

  const Result lines = kirav(with(range, {"--jsonl"}));
  ASSERT_EQ(lines.status, 0) << lines.err;
  std::istringstream in(lines.out);
  std::vector<std::string> years;
  // Each line has to parse as a complete record by itself. at(0) takes its first year and throws
  // if there is none, so the final list shows one line per year, in order.
  for (std::string line; std::getline(in, line);)
    years.push_back(keys(nlohmann::ordered_json::parse(line)["years"]).at(0));
  EXPECT_EQ(years, (std::vector<std::string>{"2023", "2024"}));

  const Result text = kirav(range);
  ASSERT_EQ(text.status, 0) << text.err;
  // The newlines on both sides make this match a whole line, not part of a longer one. On failure
  // only the first 400 characters are printed.
  EXPECT_NE(text.out.find("\n  2024-01-14  Lohri\n"), std::string::npos) << text.out.substr(0, 400);
  EXPECT_TRUE(text.err.empty()) << text.err;  // no progress when standard error is not a terminal
  // The two output forms exclude each other, and the clash is a usage error with status 64.
  EXPECT_EQ(kirav(with(range, {"--json", "--jsonl"})).status, 64);
}

TEST_F(AlmanacCommands, FailuresHaveTheirStatusesAndTexts) {
  // `text` is a fragment of the expected message, so a case may stop in the middle of a long list
  // of choices.
  struct Case {
    Args args;
    int status;
    std::string text;
  };
  // No case passes --lat or --lon, so each message has to appear without a place. Several values
  // lie just past a limit: tithi 16 of 15, year 2101 after 2100, month 1899-12 before 1900-01. The
  // Vikram range is the common era range plus 57, so 1900 to 2100 becomes 1957 to 2157. The range
  // from 1990 to 2024 spans 12418 days, well over 3660.
  const Case cases[] = {
      {{"muhurta", "--rule", "nope", "--from", "2024-01-01", "--to", "2024-01-02"},
       64,
       "Unknown muhurta rule 'nope' for --rule. Choices: aksharabhyasam, annaprashan, griha-pravesh, "},
      {{"calendar", "--to-gregorian", "--samvat", "2081", "--masa", "13", "--paksha", "krishna", "--tithi", "1"},
       64,
       "--masa must be a month name or a number from 0 (Chaitra) to 11 (Phalguna), got '13'. Months: Chaitra, "},
      {{"calendar", "--to-gregorian", "--samvat", "2081", "--masa", "1", "--paksha", "krishna", "--tithi", "16"},
       64,
       "--tithi must be a tithi of the paksha from 1 to 15, got 16."},
      {{"calendar", "--to-gregorian", "--samvat", "2081.5", "--masa", "1", "--paksha", "krishna", "--tithi", "1",
        "--json"},
       64,
       "--samvat must be a Vikram year from 1957 to 2157 (1900-2100 CE), got 2081.5."},
      {{"calendar", "--to-gregorian", "--samvat", "2081", "--masa", "1", "--paksha", "dark", "--tithi", "1"},
       64,
       "Unknown paksha 'dark' for --paksha. Choices: shukla, krishna."},
      {{"calendar", "--date", "2024-02-30"},
       64,
       "--date must be a calendar date such as 2025-02-28; 2024-02-30 is not one."},
      {{"festivals", "--from", "2024-01-02", "--to", "2024-01-01"}, 64, "must not be before"},
      {{"festivals", "--from", "1990-01-01", "--to", "2024-01-01"}, 64, "at most 3660 days"},
      {{"festivals", "--month", "2025-13"}, 64, "--month must be a month from 1900-01 to 2100-12 such as 2025-10"},
      {{"festivals", "--month", "1899-12"}, 64, "--month must be a month from 1900-01 to 2100-12"},
      {{"festivals", "--year", "2101"}, 64, "--year must be a year from 1900 to 2100, got 2101."},
      {{"festivals", "--month", "2025-10", "--year", "2025"}, 64, "Give one of --month YYYY-MM, --year YYYY"},
      {{"festivals", "--month", "2025-10", "--region", "atlantis"}, 64, "Unknown region 'atlantis' for --region."},
      {{"festivals", "--regions", "--month", "2025-10"}, 64, "--regions lists the regions alone"},
      {{"calendar", "--month", "2025-1"}, 64, "--month must be a month"},
      {{"calendar", "--month", "2025-10", "--date", "2025-10-01"}, 64, "--date does not go with --month."},
      {{"calendar", "--date", "2025-10-01", "--region", "kerala"}, 64, "--region goes with --month."},
      {{"panchang", "--date", "2025-10-01", "--region", "mars"}, 64, "Unknown region 'mars' for --region."},
      {{"tables", "festivals", "--from-year", "2024", "--to-year", "2024", "--lang", "fr"},
       64,
       "Unknown language 'fr' for --lang. Choices: en, hi."},
      {{"tables", "moon-phases", "--from-year", "2025", "--to-year", "2024"}, 64, "--to-year must not be before"},
      {{"tables", "moon-phases", "--from-year", "1899", "--to-year", "2024"},
       64,
       "--from-year must be a year from 1900 to 2100, got 1899."},
  };
  for (const Case& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.err;
    // Both streams are searched because one case passes --json and the others do not. The checks
    // do not stop the loop, so one failing case leaves the rest to run.
    EXPECT_NE((r.err + r.out).find(c.text), std::string::npos) << r.err << r.out;
  }
}

// An old region name has to keep working: the command succeeds, the regional festival appears, and
// the notice goes to standard error.
TEST_F(AlmanacCommands, LegacyRegionWarnsOnceAndIsHonoured) {
  const Result r =
      kirav(with({"festivals", "--from", "2024-01-14", "--to", "2024-01-20", "--region", "tamil"}, kDelhi));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Pongal"), std::string::npos) << r.out;
  const std::string warning = "FestivalRegion 'tamil' is deprecated; use 'tamil-nadu'.";
  const auto first = r.err.find(warning);
  // Must stop the test on a miss: npos + 1 wraps round to 0, and the search below would start
  // again from the beginning.
  ASSERT_NE(first, std::string::npos) << r.err;
  // Starting one character after the first match finds a second copy of the warning if there is
  // one.
  EXPECT_EQ(r.err.find(warning, first + 1), std::string::npos) << r.err;
}

}  // namespace
