// Runs `kirav panchang`: the JSON record, the human page in both languages, the day without a
// sunrise, and the failures with their exit statuses.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using cli_test::kirav;
using cli_test::Result;

using cli_test::keys;

// Runs kirav panchang for single days and ranges, and checks the JSON record, the text page in
// English and Hindi, and the refusals. One test feeds the sunrise from a panchang record back into
// kirav positions, to show that both commands give the same grahas for one instant. A day without
// a sunrise counts as success: the page says so in words and the JSON output is a bare null. With
// --json an error arrives as an object on standard output.
class PanchangCommand : public cli_test::KiravCommandTest {};

using Args = std::vector<std::string>;

TEST_F(PanchangCommand, ARangePrintsEachDayOnce) {
  const Args range = {"panchang", "--from", "2024-12-30", "--to", "2025-01-02"};
  const Result single = kirav({"panchang", "--date", "2025-01-01", "--json"});
  ASSERT_EQ(single.status, 0) << single.err;

  Args jsonl = range;
  jsonl.push_back("--jsonl");
  const Result lines = kirav(jsonl);
  ASSERT_EQ(lines.status, 0) << lines.err;
  std::istringstream in(lines.out);
  std::vector<std::string> records;
  // getline removes the newline, so it is put back to compare a record byte for byte with the
  // output for a single day.
  for (std::string line; std::getline(in, line);) records.push_back(line + "\n");
  // Both ends of the range count: 30 and 31 December, 1 and 2 January. The day fetched alone above
  // is the third, index 2.
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[2], single.out);  // the same record as the day on its own

  Args json = range;
  json.push_back("--json");
  const Result array = kirav(json);
  ASSERT_EQ(array.status, 0) << array.err;
  EXPECT_EQ(nlohmann::ordered_json::parse(array.out).size(), 4u);

  const Result pages = kirav(range);
  ASSERT_EQ(pages.status, 0) << pages.err;
  std::size_t count = 0;
  // The heading is matched up to the century, so pages of both 2024 and 2025 are counted.
  for (std::size_t at = pages.out.find("Panchang 20"); at != std::string::npos;
       at = pages.out.find("Panchang 20", at + 1))
    ++count;
  EXPECT_EQ(count, 4u);

  struct Case {
    Args args;
    const char* message;
  };
  // From 2000 to 2025 is more than 9000 days, well over the limit of 3660. The calls have no
  // --json, so the message is looked for on standard error.
  const Case refused[] = {
      {{"panchang", "--from", "2025-01-02"}, "--from and --to go together"},
      {{"panchang", "--from", "2025-01-02", "--to", "2025-01-01"}, "--to must not be before --from"},
      {{"panchang", "--from", "2000-01-01", "--to", "2025-01-01"}, "at most 3660 days"},
      {{"panchang", "--date", "2025-01-01", "--from", "2025-01-01", "--to", "2025-01-02"}, "--date does not go with"},
  };
  for (const auto& c : refused) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, 64);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(PanchangCommand, JsonIsTheDailyRecord) {
  // A bare number for --tz is minutes east of UTC: 330 is +05:30. No place is given, so the
  // latitude checked below is that of the default, Ujjain.
  const Result r = kirav({"panchang", "--date", "2024-01-01", "--tz", "330", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(keys(j), (std::vector<std::string>{
                         "date",         "location",   "timezone", "ayanamsa",     "sun",      "moon",
                         "angas",        "calendar",   "muhurtas", "inauspicious", "periods",  "specialYogas",
                         "anandadiYoga", "festivals",  "eclipse",  "chandraBalam", "tarabala", "dishaShool",
                         "favourable",   "timedYogas", "lagnas",   "planets"}));
  EXPECT_EQ(j["location"]["latitude"], 23.1765);
  EXPECT_EQ(j["timezone"]["offsetMinutes"], 330);
  EXPECT_TRUE(j["sun"]["rise"].is_number_integer());
  // The first 19 characters are the date and the time to the second, which leaves out whatever
  // follows them.
  EXPECT_EQ(j["sun"]["riseLocal"].get<std::string>().substr(0, 19), "2024-01-01T07:07:56");
  EXPECT_EQ(j["angas"]["tithis"][0]["name"], "Krishna Panchami");
  EXPECT_EQ(j["angas"]["vara"]["index"], 1);
  EXPECT_EQ(j["calendar"]["chandramasa"]["name"], "Pausha");

  // The same day falls in the dark half of the month, where the two reckonings differ: the default
  // names it Pausha, by months ending at full moon, and amanta, by months ending at new moon,
  // still has Margashirsha.
  const Result amanta = kirav({"panchang", "--date", "2024-01-01", "--masa", "amanta", "--json"});
  ASSERT_EQ(amanta.status, 0) << amanta.err;
  const auto a = nlohmann::ordered_json::parse(amanta.out);
  EXPECT_EQ(a["calendar"]["chandramasa"]["name"], "Margashirsha");
  // Without --tz the record carries a zone name, not just an offset.
  EXPECT_EQ(a["timezone"]["zone"], "Asia/Kolkata");
}

TEST_F(PanchangCommand, HumanPageInEitherLanguage) {
  struct Case {
    Args args;
    std::vector<std::string> contains;
  };
  // The Oslo-time case lies in the far north at midsummer, when the Sun never sets and so never
  // rises either. In "07:08:14 +1" the suffix marks a time on the following day.
  const Case cases[] = {
      {{"panchang", "--date", "2024-01-01"},
       {"Somawara", "Krishna Panchami", "Magha", "Sunrise", "07:07:56", "Rahu Kalam", "Choghadiya", "Pausha",
        "Ujjain, the traditional reference", "Moon sign", "Gowri (day)", "Hora (night)", "Next sunrise    07:08:14 +1",
        "Disha Shool     East", "Lagnas (rising signs)", "Grahas at sunrise"}},
      {{"panchang", "--date", "2024-01-01", "--lang", "hi"},
       {"सोमवार", "कृष्ण पंचमी", "मघा", "सूर्योदय", "राहु काल", "चंद्र राशि", "होरा (दिन)"}},
      {{"panchang", "--date", "2024-06-21", "--lat", "78.2", "--lon", "15.6", "--tz", "Europe/Oslo"},
       {"There is no sunrise on that day at that place"}},
      {{"panchang"}, {"Sunrise"}},  // today
  };
  for (const Case& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    for (const auto& text : c.contains) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  }
  const Result polar =
      kirav({"panchang", "--date", "2024-12-21", "--lat", "78.2", "--lon", "15.6", "--tz", "60", "--json"});
  EXPECT_EQ(polar.status, 0);
  // The whole output is compared, so the record itself is null here, not an object with empty
  // fields.
  EXPECT_EQ(polar.out, "null\n");
}

TEST_F(PanchangCommand, BadInputGetsItsCodeOrAUsageError) {
  // args leaves out "panchang" and "--json", which the loop adds. An empty code means that only
  // the status is checked, both for accepted dates and for usage errors.
  struct Case {
    Args args;
    int status;
    std::string code;
  };
  // The year limits apply to the local date, not to the UTC instant. Noon on 2100-12-31 at -720
  // minutes is already 2101-01-01T00:00Z, and noon on 1900-01-01 at +840 is 1899-12-31T22:00Z, yet
  // both are accepted. A latitude without a longitude is a usage error, while a pair with one
  // value out of range gets its own code and status 2.
  const Case cases[] = {
      {{"--date", "1899-12-31"}, 2, "INVALID_DATE"},
      {{"--date", "2101-01-01"}, 2, "INVALID_DATE"},
      {{"--date", "2100-12-31", "--tz", "-720"}, 0, ""},  // local noon is 2101 in UTC, the date is not
      {{"--date", "1900-01-01", "--tz", "840"}, 0, ""},
      {{"--date", "1899-12-31", "--tz", "840"}, 2, "INVALID_DATE"},
      {{"--tz", "Mars/Olympus"}, 2, "TIMEZONE_RESOLUTION_FAILED"},
      {{"--tz", "../../etc/passwd"}, 2, "TIMEZONE_RESOLUTION_FAILED"},
      {{"--tz", "2000"}, 2, "INVALID_TIMEZONE"},
      {{"--ayanamsa", "fagan"}, 2, "INVALID_AYANAMSA"},
      {{"--lat", "91", "--lon", "0"}, 2, "INVALID_LATITUDE"},
      {{"--lat", "0", "--lon", "-181"}, 2, "INVALID_LONGITUDE"},
      {{"--date", "2024-02-30"}, 64, ""},
      {{"--date", "24-01-01"}, 64, ""},
      {{"--lat", "10"}, 64, ""},
      {{"--masa", "solar"}, 64, ""},
      {{"--lang", "fr"}, 64, ""},
      {{"--place", "Ujjain"}, 64, ""},
  };
  for (const Case& c : cases) {
    Args args{"panchang"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("--json");
    const Result r = kirav(args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.out << r.err;
    if (c.code.empty()) continue;
    const auto j = nlohmann::ordered_json::parse(r.out, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << r.out;
    EXPECT_EQ(j["error"]["code"], c.code) << c.args[0];
  }
  const Result year = kirav({"panchang", "--date", "1899-12-31", "--json"});
  EXPECT_EQ(nlohmann::ordered_json::parse(year.out)["error"]["message"],
            "Date must be between 1900 and 2100 for astronomical accuracy, got year 1899");
}

TEST_F(PanchangCommand, GrahasAtSunriseAreWhatPositionsPrintsForThatInstant) {
  const Result day = kirav({"panchang", "--date", "2025-10-24", "--lat", "28.6139", "--lon", "77.209", "--json"});
  ASSERT_EQ(day.status, 0) << day.err;
  const auto d = nlohmann::ordered_json::parse(day.out);
  // The sunrise as a UTC text to the millisecond.
  const int64_t rise = d["sun"]["rise"];
  // rise is in milliseconds since 1970: the quotient gives whole seconds for gmtime_r, and the
  // remainder is printed as the three decimals. The remainder would be negative for a date before
  // 1970.
  const std::time_t seconds = static_cast<std::time_t>(rise / 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  // tm_year counts from 1900 and tm_mon from 0, hence the additions. The text has 24 characters,
  // so it fits the buffer with its terminator.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(rise % 1000));
  const Result at = kirav({"positions", "--at", text, "--json"});
  ASSERT_EQ(at.status, 0) << at.err;
  const auto p = nlohmann::ordered_json::parse(at.out);
  // The instant must survive the trip through text to the millisecond. Otherwise the comparisons
  // below would be between two different moments.
  ASSERT_EQ(p["instant"], rise);
  const char* names[9] = {"Sun", "Moon", "Mars", "Mercury", "Jupiter", "Venus", "Saturn", "Rahu", "Ketu"};
  const char* planets[5] = {"mercury", "venus", "mars", "jupiter", "saturn"};
  ASSERT_EQ(d["planets"].size(), 9u);
  for (int i = 0; i < 9; ++i) {
    const auto& g = d["planets"][static_cast<std::size_t>(i)];
    EXPECT_EQ(g["name"], names[i]);
    // Compared without a tolerance: both commands must print the very same number.
    EXPECT_EQ(g["siderealLongitude"], p["sidereal"][names[i]]) << names[i];
  }
  for (const char* planet : planets) {
    // The tropical positions are keyed in lower case and the panchang list is capitalised, so
    // "mercury" becomes "M" plus "ercury" before the names are matched.
    const std::string name = std::string(1, static_cast<char>(planet[0] - 'a' + 'A')) + (planet + 1);
    for (const auto& g : d["planets"])
      if (g["name"] == name) EXPECT_EQ(g["retrograde"], p["tropical"][planet]["retrograde"]) << name;
  }
  // The rising signs run from before sunrise to after the next, each start the previous end.
  const auto& lagnas = d["lagnas"];
  // Twelve signs rise in about a day, and the one rising at sunrise began earlier, so covering the
  // time up to the next sunrise takes at least thirteen entries.
  ASSERT_GE(lagnas.size(), 13u);
  EXPECT_LE(lagnas[0]["start"].get<int64_t>(), rise);
  for (std::size_t i = 1; i < lagnas.size(); ++i) EXPECT_EQ(lagnas[i]["start"], lagnas[i - 1]["end"]);
}

}  // namespace
