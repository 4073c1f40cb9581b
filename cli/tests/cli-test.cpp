// Runs the real `kirav` binary: main paths, JSON shapes and exit statuses.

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

class Cli : public cli_test::KiravCommandTest {};

// Throws when the output is not JSON. A test that asserts the status first therefore stops with
// the error text instead of a parse exception.
nlohmann::json json(const Result& r) { return nlohmann::json::parse(r.out); }

TEST_F(Cli, TimeCommandsAnswerInJson) {
  const Result delta = kirav({"time", "delta-t", "--at", "1972-01-01T00:00:00.000Z", "--json"});
  ASSERT_EQ(delta.status, 0) << delta.err;
  // The whole line is compared, which fixes member order and number format too. 1972-01-01 is 730
  // days after the epoch, 63,072,000 seconds, and the delta is 32.184 s plus the 10 s between TAI
  // and UTC on that day.
  EXPECT_EQ(delta.out, "{\"utcMs\":63072000000,\"utc\":\"1972-01-01T00:00:00.000Z\",\"deltaT\":42.184}\n");

  // Years outside 0000 to 9999 are written with a sign and six digits, and have to come back in
  // the same form.
  for (const char* at : {"+010000-01-01T00:00:00.000Z", "-000001-01-01T00:00:00.000Z", "+275760-09-13T00:00:00.000Z"}) {
    const Result expanded = kirav({"time", "delta-t", "--at", at, "--json"});
    ASSERT_EQ(expanded.status, 0) << at << " " << expanded.err;
    EXPECT_EQ(json(expanded)["utc"], at);
  }
  // The last time above is 8.64e15 ms after the epoch, the end of the ECMAScript date range. One
  // millisecond more has to be refused.
  EXPECT_EQ(kirav({"time", "delta-t", "--at", "+275760-09-13T00:00:00.001Z"}).status, 2);

  const Result offset = kirav({"time", "offset", "--zone", "Asia/Kolkata", "--at", "1943-06-01", "--json"});
  ASSERT_EQ(offset.status, 0) << offset.err;
  // India kept a wartime clock one hour ahead in 1943: 330 + 60 = 390 minutes. The bare date is
  // read as 00:00 UTC, which is why the local time shows 06:30.
  EXPECT_EQ(json(offset)["offsetMinutes"], 390);
  EXPECT_EQ(json(offset)["zone"], "Asia/Kolkata");
  EXPECT_EQ(json(offset)["local"], "1943-06-01T06:30:00.000+06:30");

  // The negative number must be taken as the value of --zone and not as another option, and it
  // comes back in JSON as a number, not as text.
  const Result fixed = kirav({"time", "offset", "--zone", "-300", "--at", "2024-01-01", "--json"});
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_EQ(json(fixed)["zone"], -300);
  EXPECT_EQ(json(fixed)["offsetMinutes"], -300);

  // 01:30 occurs twice that night in New York. Without a hint the first one is chosen, still at
  // -240: 01:30 + 4 h = 05:30 UTC.
  const Result overlap =
      kirav({"time", "wall-to-utc", "--wall", "2024-11-03T01:30", "--zone", "America/New_York", "--json"});
  ASSERT_EQ(overlap.status, 0) << overlap.err;
  EXPECT_EQ(json(overlap)["utcMs"], 1'730'611'800'000);
  EXPECT_EQ(json(overlap)["offsetMinutes"], -240);
  // The hint -300 picks the second occurrence: 01:30 + 5 h = 06:30 UTC, an hour later than the
  // answer above.
  const Result hinted = kirav({"time", "wall-to-utc", "--wall", "2024-11-03T01:30:00", "--zone", "America/New_York",
                               "--hint", "-300", "--json"});
  EXPECT_EQ(json(hinted)["utc"], "2024-11-03T06:30:00.000Z");

  const Result format = kirav({"time", "format", "--at", "2024-03-01T00:00:00Z", "--offset", "-300", "--json"});
  ASSERT_EQ(format.status, 0) << format.err;
  // Five hours back from midnight on 1 March crosses into 29 February, so the date must change
  // along with the hour and respect the leap year.
  EXPECT_EQ(json(format)["local"], "2024-02-29T19:00:00.000-05:00");

  // The clock moves between runs, so only stable properties are checked: types, the default zone
  // with its offset, and a plausible lower bound.
  const Result now = kirav({"time", "now", "--json"});
  ASSERT_EQ(now.status, 0) << now.err;
  const auto n = json(now);
  EXPECT_TRUE(n["utcMs"].is_number_integer());
  EXPECT_EQ(n["zone"], "Asia/Kolkata");
  EXPECT_EQ(n["offsetMinutes"], 330);
  EXPECT_TRUE(n["local"].get<std::string>().ends_with("+05:30"));
  EXPECT_GT(n["deltaT"].get<double>(), 60);
}

TEST_F(Cli, HumanOutput) {
  // 02:30 was skipped when the clocks went forward. The command still succeeds, using the offset
  // from before the change (02:30 + 5 h = 07:30 UTC), and says that the time does not exist.
  const Result gap = kirav({"time", "wall-to-utc", "--wall", "2024-03-10T02:30", "--zone", "America/New_York"});
  ASSERT_EQ(gap.status, 0) << gap.err;
  EXPECT_NE(gap.out.find("2024-03-10T07:30:00.000Z"), std::string::npos) << gap.out;
  EXPECT_NE(gap.out.find("does not exist"), std::string::npos) << gap.out;
  const Result format = kirav({"time", "format", "--at", "2024-03-01T00:00Z", "--offset", "330"});
  EXPECT_EQ(format.out, "2024-03-01T05:30:00.000+05:30\n");
  const Result now = kirav({"time", "now"});
  EXPECT_EQ(now.status, 0);
  EXPECT_NE(now.out.find("(Asia/Kolkata)"), std::string::npos) << now.out;
}

struct FailureCase {
  std::vector<std::string> args;
  int status;
  const char* code;  // JSON error code under --json; "" for usage errors
};

TEST_F(Cli, FailuresExitWithTheirStatus) {
  const std::string longName(10'000, 'x');
  // Status 2 comes with an error code, 64 is a usage error. The line between them is fine:
  // --offset 330.5 and nan give 2, abc gives 64. An empty zone name fails to resolve with 2,
  // whereas the name of 10,000 characters is already a usage error.
  const FailureCase cases[] = {
      {{"time", "offset", "--zone", "../../etc/passwd", "--at", "2024-01-01"}, 2, "TIMEZONE_RESOLUTION_FAILED"},
      {{"time", "offset", "--zone", "/etc/localtime"}, 2, "TIMEZONE_RESOLUTION_FAILED"},
      {{"time", "offset", "--zone", "Fixed/UTC+05:30"}, 2, "TIMEZONE_RESOLUTION_FAILED"},
      {{"time", "offset", "--zone", ""}, 2, "TIMEZONE_RESOLUTION_FAILED"},
      {{"time", "offset", "--zone", "841"}, 2, "INVALID_TIMEZONE"},
      {{"time", "offset", "--zone", "330.5"}, 2, "INVALID_TIMEZONE"},
      {{"time", "format", "--offset", "330.5"}, 2, "INVALID_TIMEZONE"},
      {{"time", "format", "--offset", "nan"}, 2, "INVALID_TIMEZONE"},
      {{"time", "delta-t", "--at", "2024-02-30"}, 2, "INVALID_DATE"},
      {{"time", "delta-t", "--at", "yesterday"}, 2, "INVALID_DATE"},
      {{"time", "wall-to-utc", "--wall", "2024-01-01T10:00Z", "--zone", "UTC"}, 2, "INVALID_DATE"},
      {{"time", "wall-to-utc", "--zone", "UTC"}, 64, ""},
      {{"time", "wall-to-utc", "--wall", "2024-01-01T10:00", "--hint", "1.5"}, 64, ""},
      {{"time", "format"}, 64, ""},
      {{"time", "format", "--offset", "abc"}, 64, ""},
      {{"time", "delta-t", "--at"}, 64, ""},
      {{"time", "delta-t", "--when", "2024"}, 64, ""},
      {{"time", "delta-t", "stray"}, 64, ""},
      {{"time", "teleport"}, 64, ""},
      {{"time", "offset", "--zone", longName}, 64, ""},
  };
  for (const auto& c : cases) {
    const Result plain = kirav(c.args);
    EXPECT_EQ(plain.status, c.status) << c.args[1] << " " << plain.err;
    EXPECT_FALSE(plain.err.empty()) << c.args[1];
    // Each case runs a second time with --json, which must not change the status. For the case
    // that ends in a bare --at, the added word lands where the value should be, and the result has
    // to stay 64.
    auto withJson = c.args;
    withJson.push_back("--json");
    const Result j = kirav(withJson);
    EXPECT_EQ(j.status, c.status) << c.args[1];
    // The structure of the error record is checked for status 2 alone; for usage errors the status
    // is enough.
    if (c.status == 2) {
      const auto e = json(j)["error"];
      EXPECT_EQ(e["name"], "PanchangError");
      EXPECT_EQ(e["code"], c.code);
      EXPECT_FALSE(e["message"].get<std::string>().empty());
    }
  }
}

TEST_F(Cli, HelpOnEveryLevel) {
  // The first element is spelled out as a vector because the element type of the list is deduced
  // from it; the bare braces that follow give the compiler no type.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"time", "--help"},
                                               {"time", "delta-t", "--help"},
                                               {"time", "offset", "--help"},
                                               {"time", "wall-to-utc", "--help"},
                                               {"time", "format", "-h"},
                                               {"time", "now", "--help"}}) {
    const Result r = kirav(args);
    EXPECT_EQ(r.status, 0) << args.front();
    EXPECT_TRUE(r.out.starts_with("Usage: kirav")) << r.out;
  }
  EXPECT_NE(kirav({"time", "--help"}).out.find("wall-to-utc"), std::string::npos);
  // A group without a subcommand is a usage error, unlike the same group with --help.
  EXPECT_EQ(kirav({"time"}).status, 64);
}

}  // namespace
