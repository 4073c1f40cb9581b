// Runs `kirav rise`, `kirav phases` and `kirav eclipses`: JSON shapes, the polar and range
// failures with their exit statuses, and usage errors.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

#include <cstdlib>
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

// Queries three searches over time, for risings and settings, lunar quarters and eclipses, and
// checks the events found against known instants and counts. riseArgs() builds the long command
// lines of the first search; the other two spell theirs out. Under --json an error is parsed from
// standard output like a result, so the tests tell outcomes apart by exit status and by the
// error's name or code. Instants are milliseconds since 1970 and are compared within two or three
// seconds.
class SkyCommands : public cli_test::KiravCommandTest {};

using Args = std::vector<std::string>;

// Puts the parts in a fixed order that the failure message below relies on: index 6 is the value
// of --after. Extra options come last, after --json.
Args riseArgs(const std::string& body, const std::string& event, const std::string& after, const std::string& lat,
              const std::string& lon, Args extra = {}) {
  Args a{"rise", "--body", body, "--event", event, "--after", after, "--lat", lat, "--lon", lon, "--json"};
  a.insert(a.end(), extra.begin(), extra.end());
  return a;
}

TEST_F(SkyCommands, RiseGivesAnInstantOrNull) {
  struct Case {
    Args args;
    int status;
    std::string instant;  // "null", "number", or "" for an error object
    std::string code;
  };
  // Finding nothing has two outcomes. The Moon with a search of 0 days gives null and status 0,
  // while the Sun at 70 north gives an error with status 2, for want of a sunrise in June and of a
  // sunset in December. The year 150000 is well formed but refused with a code; month 13 is a
  // usage error.
  const Case cases[] = {
      {riseArgs("sun", "rise", "2024-01-01T00:00Z", "23.1765", "75.7885"), 0, "number", ""},
      {riseArgs("moon", "set", "2024-01-01T00:00Z", "23.1765", "75.7885", {"--elevation", "500"}), 0, "number", ""},
      {riseArgs("moon", "rise", "2024-06-21T00:00Z", "85", "0", {"--days", "0"}), 0, "null", ""},
      {riseArgs("sun", "rise", "2024-06-21T00:00Z", "70", "25"), 2, "", "NO_SUNRISE"},
      {riseArgs("sun", "set", "2024-12-21T00:00Z", "70", "25"), 2, "", "NO_SUNSET"},
      {riseArgs("sun", "rise", "2024-01-01", "91", "0"), 2, "", "INVALID_LATITUDE"},
      {riseArgs("sun", "rise", "2024-01-01", "0", "-181"), 2, "", "INVALID_LONGITUDE"},
      {riseArgs("sun", "rise", "2024-01-01", "0", "0", {"--elevation", "-501"}), 2, "", "INVALID_ELEVATION"},
      {riseArgs("sun", "rise", "+150000-01-01T00:00:00Z", "0", "0"), 2, "", "INVALID_DATE"},
      {riseArgs("sun", "rise", "2024-13-01", "0", "0"), 64, "", ""},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    ASSERT_EQ(r.status, c.status) << c.args[6] << " " << r.out << r.err;
    const auto j = nlohmann::ordered_json::parse(r.out);
    if (c.status == 64) {
      // Usage errors are JSON too when --json is given, but are recognised by name here and not by
      // a code.
      EXPECT_EQ(j["error"]["name"], "UsageError") << r.out;
    } else if (c.instant.empty()) {
      EXPECT_EQ(j["error"]["code"], c.code);
    } else {
      ASSERT_TRUE(j.contains("instant")) << r.out;
      EXPECT_EQ(c.instant == "null" ? j["instant"].is_null() : j["instant"].is_number_integer(), true) << r.out;
    }
  }
  // The reference sunrise, to the second.
  const auto j = nlohmann::ordered_json::parse(kirav(cases[0].args).out);
  // 1704073076000 is 01:37:56 UTC, or 07:07:56 at +05:30, the same sunrise that the panchang tests
  // expect for this date. The first case must therefore stay first in the table.
  EXPECT_NEAR(j["instant"].get<double>(), 1704073076000.0, 2000.0);
}

TEST_F(SkyCommands, RiseRejectsBadOptions) {
  // In order: a body and an event that the command does not know, a latitude without its
  // longitude, a number of days below and one above the accepted range, a word for a number, and
  // an unknown option. Zero days is accepted, as the null case above shows.
  for (const Args& args :
       {Args{"rise", "--body", "mars", "--event", "rise", "--after", "2024-01-01", "--lat", "0", "--lon", "0"},
        Args{"rise", "--body", "sun", "--event", "transit", "--after", "2024-01-01", "--lat", "0", "--lon", "0"},
        Args{"rise", "--body", "sun", "--event", "rise", "--after", "2024-01-01", "--lat", "0"},
        riseArgs("sun", "rise", "2024-01-01", "0", "0", {"--days", "-1"}),
        riseArgs("sun", "rise", "2024-01-01", "0", "0", {"--days", "1e9"}),
        riseArgs("sun", "rise", "2024-01-01", "zero", "0"),
        riseArgs("sun", "rise", "2024-01-01", "0", "0", {"--colour", "red"})}) {
    const Result r = kirav(args);
    EXPECT_EQ(r.status, 64) << r.out << r.err;
  }
  const Result help = kirav({"rise", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--body sun|moon"), std::string::npos);
}

TEST_F(SkyCommands, PhasesListQuartersInTheRange) {
  const Result r = kirav({"phases", "--from", "2024-01-01", "--to", "2024-02-01", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  ASSERT_TRUE(j.is_array());
  // The quarters of January 2024 fall on about the 4th, 11th, 18th and 25th; the next one comes on
  // 2 February, just after the range.
  ASSERT_EQ(j.size(), 4u);
  EXPECT_EQ(j[0]["phase"], "last_quarter");
  EXPECT_EQ(j[1]["phase"], "new");
  EXPECT_NEAR(j[1]["time"].get<double>(), 1704974244000.0, 3000.0);  // 2024-01-11T11:57:24Z
  for (const auto& e : j) EXPECT_EQ(keys(e), (std::vector<std::string>{"phase", "time"}));

  // A reversed range here is a RangeError with status 2, whereas the panchang command refuses one
  // as a usage error with 64.
  const Result backwards = kirav({"phases", "--from", "2024-02-01", "--to", "2024-01-01", "--json"});
  EXPECT_EQ(backwards.status, 2);
  EXPECT_EQ(nlohmann::ordered_json::parse(backwards.out)["error"]["name"], "RangeError");
  // The start alone lies outside the supported years; an end in 1900 does not rescue the range.
  const Result early = kirav({"phases", "--from", "1899-12-01", "--to", "1900-01-10", "--json"});
  EXPECT_EQ(early.status, 2);
  EXPECT_EQ(nlohmann::ordered_json::parse(early.out)["error"]["code"], "INVALID_DATE");
}

TEST_F(SkyCommands, EclipsesListEventsWithEveryField) {
  // The place decides how many events are listed: near New York the solar eclipse of March is seen
  // and makes the count three.
  const Result r =
      kirav({"eclipses", "--from", "2025-01-01", "--to", "2025-12-31", "--lat", "40.7", "--lon", "-74", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  ASSERT_EQ(j.size(), 3u);
  const std::vector<std::string> fields{
      "kind",        "subtype",   "start",      "peak",     "end",        "visibleFromLocation",
      "obscuration", "magnitude", "sutakStart", "sutakEnd", "description"};
  // Lunar and solar events share one set of members in one order, so a reader need not branch on
  // the kind.
  for (const auto& e : j) EXPECT_EQ(keys(e), fields);
  EXPECT_EQ(j[0]["kind"], "lunar");
  EXPECT_EQ(j[1]["kind"], "solar");
  EXPECT_EQ(j[1]["subtype"], "partial");
  EXPECT_EQ(j[0]["description"], "Total lunar eclipse: 100% obscuration, visible from location.");

  // Without a place: the traditional reference, where neither 2025 solar eclipse is seen.
  const Result ujjain = kirav({"eclipses", "--from", "2025-01-01", "--to", "2025-12-31", "--json"});
  ASSERT_EQ(ujjain.status, 0) << ujjain.err;
  EXPECT_EQ(nlohmann::ordered_json::parse(ujjain.out).size(), 2u);

  // The option is --language for this command but --lang for panchang.
  const Result hindi = kirav({"eclipses", "--from", "2025-03-01", "--to", "2025-03-31", "--language", "hi"});
  ASSERT_EQ(hindi.status, 0);
  EXPECT_NE(hindi.out.find("पूर्ण चंद्र ग्रहण: 100% ग्रस्त, इस स्थान से अदृश्य।"), std::string::npos) << hindi.out;

  // Half a place and an unknown language are usage errors; a complete place with an impossible
  // latitude gets status 2 and a code.
  EXPECT_EQ(kirav({"eclipses", "--from", "2025-01-01", "--to", "2025-12-31", "--lat", "10"}).status, 64);
  EXPECT_EQ(kirav({"eclipses", "--from", "2025-01-01", "--to", "2025-12-31", "--language", "fr"}).status, 64);
  const Result bad =
      kirav({"eclipses", "--from", "2025-01-01", "--to", "2025-12-31", "--lat", "95", "--lon", "0", "--json"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(nlohmann::ordered_json::parse(bad.out)["error"]["code"], "INVALID_LATITUDE");
}

}  // namespace
