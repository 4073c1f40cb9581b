// `--place NAME`: the offline gazetteer's best match gives the coordinates and, unless --tz is
// given, the zone; it needs no network.

#include <gtest/gtest.h>

#include <cstdlib>

#include "run-kirav.hpp"

namespace {

using cli_test::kirav;
using cli_test::Result;
using Args = std::vector<std::string>;

// Checks that a place name works as a full substitute for coordinates, by running the command and
// reading what it prints. The JSON cases go through record(), which parses output only when the
// exit status is 0; otherwise it notes the failure and returns a null value, so error text never
// reaches the parser. Refusals are checked by status and message, and a last test repeats a search
// with the network cut off.
nlohmann::json record(const Args& args) {
  const Result r = kirav(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
}

TEST(PlaceOption, ANamedPlaceIsItsCoordinatesAndZone) {
  const Args day = {"panchang", "--date", "2026-01-03", "--json"};
  // Works on a copy of day, so two calls differ just in the location options they add.
  const auto byCoordinates = [&](Args extra) {
    Args a = day;
    a.insert(a.end(), extra.begin(), extra.end());
    return record(a);
  };
  // The whole records are compared, so a difference in any member fails, not just one in latitude,
  // longitude or zone.
  EXPECT_EQ(byCoordinates({"--place", "वाराणसी"}),
            byCoordinates({"--lat", "25.31668", "--lon", "83.01041", "--tz", "Asia/Kolkata"}));
  const auto paulo = byCoordinates({"--place", "sao paulo"});
  EXPECT_EQ(paulo["timezone"]["zone"], "America/Sao_Paulo");
  EXPECT_NEAR(paulo["location"]["latitude"].get<double>(), -23.5475, 1e-3);
  // --tz still decides the zone.
  EXPECT_EQ(byCoordinates({"--place", "Zürich", "--tz", "UTC"})["timezone"]["zone"], "UTC");
  for (const char* command : {"festivals", "muhurta", "calendar"}) {
    Args a = {command, "--place", "Ujjain"};
    // The options differ by command: calendar takes one date, festivals a range, and muhurta a
    // range and a rule.
    if (std::string(command) == "calendar") a.insert(a.end(), {"--date", "2026-01-03"});
    if (std::string(command) == "festivals") a.insert(a.end(), {"--from", "2026-01-01", "--to", "2026-01-31"});
    if (std::string(command) == "muhurta")
      a.insert(a.end(), {"--rule", "vivah", "--from", "2026-01-01", "--to", "2026-01-31"});
    EXPECT_EQ(kirav(a).status, 0) << command;
  }
}

TEST(PlaceOption, NoMatchOrACoordinateBesideItIsAUsageError) {
  const struct {
    Args args;
    const char* message;
  } cases[] = {
      {{"panchang", "--place", "Qxqxqxq"}, "No place matches Qxqxqxq; check the spelling, or give --lat, --lon"},
      {{"panchang", "--place", "   "}, "No place matches"},
      {{"panchang", "--place", "Pune", "--lat", "1", "--lon", "2"}, "Option --place does not go with --lat and --lon."},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, 64) << c.args[2];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// In a network namespace of its own (no interface but a down loopback) the search still answers.
TEST(PlaceOption, NeedsNoNetwork) {
  // Making a network namespace can be refused by the system, so a trial run decides whether the
  // test can run at all.
  if (std::system("unshare -n true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no network namespaces here";
  const auto out = std::filesystem::temp_directory_path() / ("kirav-place-" + std::to_string(::getpid()));
  // std::system returns a status and no output, so the shell sends the JSON to a file; the process
  // id in its name keeps parallel runs apart.
  const std::string command = "unshare -n '" + cli_test::binary().string() +
                              "' panchang --place Varanasi --date 2026-01-03 --json > '" + out.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const auto json = nlohmann::json::parse(cli_test::slurp(out));
  std::filesystem::remove(out);
  EXPECT_EQ(json["timezone"]["zone"], "Asia/Kolkata");
}

}  // namespace
