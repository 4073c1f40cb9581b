// Runs `kirav strength`, `dosha`, `match`, `annual` and `kp`: the record shapes and the
// failure statuses.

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

// Feeds fixed births to the chart-based commands and checks the top-level shape of their records,
// a few values that must hold, and the text of their failures. with() wraps a shared birth in a
// command and its options; match takes two people and is written out in full. Failure texts are
// searched for in both output streams joined together, because JSON errors go to standard output
// and plain ones to standard error. The elevation test compares whole outputs, so its runs must
// differ in the height alone.
class TechniqueCommands : public cli_test::KiravCommandTest {};

// The offset is part of the birth time, so no --tz is needed with it.
const std::vector<std::string> kBirth = {"--birth", "1990-05-01T06:30+05:30", "--lat", "28.6139", "--lon", "77.209"};

// Puts the birth between the command and its options, so that head starts with the command name
// and args[0] names the case in failure messages.
std::vector<std::string> with(std::initializer_list<std::string> head, std::initializer_list<std::string> tail = {}) {
  std::vector<std::string> out(head);
  out.insert(out.end(), kBirth.begin(), kBirth.end());
  out.insert(out.end(), tail);
  return out;
}

using cli_test::keys;

TEST_F(TechniqueCommands, JsonRecordsOfEachCommand) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> keys;
  } cases[] = {
      {with({"strength"}, {"--reductions", "--json"}), {"shadbala", "bhavaBala", "ashtakavarga"}},
      {with({"dosha"}, {"--as-of", "2026-01-01", "--json"}), {"mangal", "pitru", "kaalSarp", "yogas", "sadeSati"}},
      {with({"annual"}, {"--year", "5", "--json"}), {"varshaphala", "yearLordSelection", "tithiPravesha"}},
      {with({"kp"}, {"--json"}), {"cusps", "planets", "significators"}},
      {{"match", "--vara", "1990-05-01T06:30+05:30", "--vara-lat", "28.6", "--vara-lon", "77.2", "--vadhu",
        "1992-08-15T14:00+05:30", "--vadhu-lat", "19.07", "--vadhu-lon", "72.88", "--json"},
       {"matching", "comparison"}},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    ASSERT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    const auto j = nlohmann::ordered_json::parse(r.out);
    // Compares the names in order, so a member that is added, renamed or moved fails here.
    EXPECT_EQ(keys(j), c.keys) << c.args[0];
  }
  const auto s = nlohmann::ordered_json::parse(kirav(with({"strength"}, {"--reductions", "--json"})).out);
  int sum = 0;
  for (int v : s["ashtakavarga"]["sarvashtaka"]) sum += v;
  // The bindus of the seven grahas add up to 48 + 49 + 39 + 54 + 56 + 52 + 39 = 337 for whatever
  // birth, so a different total means a wrong table and not another chart.
  EXPECT_EQ(sum, 337);
  EXPECT_TRUE(s["ashtakavarga"].contains("reduced"));
  const auto m = nlohmann::ordered_json::parse(
      kirav({"match", "--vara", "1990-05-01T06:30+05:30", "--vara-lat", "28.6", "--vara-lon", "77.2", "--vadhu",
             "1992-08-15T14:00+05:30", "--vadhu-lat", "19.07", "--vadhu-lon", "72.88", "--json"})
          .out);
  EXPECT_EQ(m["matching"]["ashtakoot"]["koots"].size(), 8u);
  EXPECT_FALSE(m["matching"]["pathuPorutham"].contains("recommended"));
  // Takes the last four characters, the length of "/100", which leaves the score itself unchecked.
  // A headline shorter than that would make substr throw.
  EXPECT_EQ(
      m["comparison"]["headline"].get<std::string>().substr(m["comparison"]["headline"].get<std::string>().size() - 4),
      "/100");
}

TEST_F(TechniqueCommands, PolarBirthKeepsTheAshtakavarga) {
  // At 78 north the June Sun does not set, so there is no sunrise to base the shadbala on. The
  // command still exits with 0: the shadbala is null, the reason stands in strengthError, and the
  // twelve sign totals, which do not need a sunrise, are kept.
  const Result r = kirav({"strength", "--birth", "1990-06-21T12:00Z", "--lat", "78", "--lon", "15", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_TRUE(j["shadbala"].is_null());
  EXPECT_EQ(j["strengthError"].get<std::string>().substr(0, 10), "NO_SUNRISE");
  EXPECT_EQ(j["ashtakavarga"]["sarvashtaka"].size(), 12u);
}

TEST_F(TechniqueCommands, FailuresAndTheirStatuses) {
  const struct {
    std::vector<std::string> args;
    int status;
    // Unusable years of life and missing or unknown options give 64; values refused with a coded
    // or named error, such as a yoga type, a birth in 1850 or houses near the pole, give 2. The
    // doubled escapes in the yoga case look for backslashes in the output, because quotes inside a
    // JSON string are escaped.
    std::string inOutput;
  } cases[] = {
      {with({"annual"}, {"--year", "0", "--json"}), 64,
       "--year must be the year of life from 1 (the first birthday) to 200, got 0."},
      {with({"annual"}, {"--year", "2.5", "--json"}), 64, "got 2.5"},
      {with({"annual"}), 64, "--year"},
      {with({"dosha"}, {"--types", "royal", "--json"}), 2, "unknown yoga type \\\"royal\\\""},
      {with({"dosha"}, {"--node-aspects", "all", "--json"}), 2, "INVALID_INPUT"},
      {with({"strength"}, {"--bogus", "1"}), 64, "--bogus"},
      {{"match", "--vara", "1990-05-01", "--vara-lat", "28", "--vara-lon", "77"}, 64, "--vadhu"},
      {{"strength", "--birth", "1850-01-01", "--lat", "28", "--lon", "77", "--json"}, 2, "INVALID_DATE"},
      {{"kp", "--birth", "1990-01-01", "--lat", "89.9", "--lon", "0", "--json"}, 2, "CIRCUMPOLAR"},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.inOutput), std::string::npos) << c.args[0] << ": " << r.out << r.err;
  }
}

// Every birth command takes the height of its place: 0 is the default, the bounds are -500 and
// 9000 m, and the shadbala follows the sunrise it moves.
TEST_F(TechniqueCommands, ElevationOfTheBirthPlace) {
  // Some commands carry an option of their own: annual needs its year, and the fixed --as-of keeps
  // the dosha runs comparable.
  const std::vector<std::vector<std::string>> commands = {
      {"chart"}, {"dasha"}, {"strength"}, {"dosha", "--as-of", "2026-01-01"}, {"annual", "--year", "2"}, {"kp"},
  };
  for (const auto& command : commands) {
    std::vector<std::string> base = command;
    base.insert(base.end(), kBirth.begin(), kBirth.end());
    base.push_back("--json");
    // Works on a copy of the base arguments, so heights do not pile up from one run to the next.
    auto at = [&](const std::string& metres) {
      std::vector<std::string> args = base;
      args.insert(args.end(), {"--elevation", metres});
      return kirav(args);
    };
    const Result plain = kirav(base);
    ASSERT_EQ(plain.status, 0) << command[0] << ": " << plain.err;
    // The whole output must be the same byte for byte, which shows both that 0 is the default and
    // that nothing in the record varies between runs.
    EXPECT_EQ(at("0").out, plain.out) << command[0];
    // The two bounds fail differently: half a metre above the top is a usage error with 64, half a
    // metre below the bottom gets status 2 and another message. The bounds themselves pass, and
    // -500 shows that a leading minus is read as a value and not as an option.
    const struct {
      std::string metres;
      int status;
      std::string inOutput;
    } cases[] = {
        {"-500", 0, ""},
        {"9000", 0, ""},
        {"9000.5", 64, "Option --elevation must be metres from -500 to 9000, got 9000.5."},
        {"-500.5", 2, "Elevation must be >= -500 meters, got -500.5"},
        {"1e9", 64, "must be metres from -500 to 9000"},
        {"NaN", 64, "Option --elevation must be metres from -500 to 9000, got NaN."},
        {"-Infinity", 64, "must be metres from -500 to 9000"},
        {"", 64, "--elevation needs a number"},
    };
    for (const auto& c : cases) {
      const Result r = at(c.metres);
      EXPECT_EQ(r.status, c.status) << command[0] << " " << c.metres << ": " << r.out << r.err;
      // An empty expected text is found at position 0, so the accepted heights are judged by their
      // status alone.
      EXPECT_NE((r.out + r.err).find(c.inOutput), std::string::npos) << command[0] << ": " << r.out << r.err;
    }
  }
  // The height reaches the sunrise and sunset of the birth day (through the Sun's parallax), and
  // so the kala bala; the signs of the grahas, and so the ashtakavarga, stay.
  const std::vector<std::string> place = {
      "strength", "--birth", "1990-05-01T06:30", "--tz", "+05:30", "--lat", "28.6", "--lon", "77.2", "--json"};
  std::vector<std::string> raised = place;
  raised.insert(raised.end(), {"--elevation", "8800"});
  const auto low = nlohmann::ordered_json::parse(kirav(place).out);
  const auto high = nlohmann::ordered_json::parse(kirav(raised).out);
  // The kala part depends on the time of day between sunrise and sunset and must change; the
  // sthana part depends on position and must not. The great height makes the small shift large
  // enough to show in the output.
  EXPECT_NE(low["shadbala"]["Sun"]["kala"], high["shadbala"]["Sun"]["kala"]);
  EXPECT_EQ(low["shadbala"]["Sun"]["sthana"], high["shadbala"]["Sun"]["sthana"]);
  EXPECT_EQ(low["ashtakavarga"], high["ashtakavarga"]);

  const std::vector<std::string> match = {
      "match", "--vara",  "1990-05-01T06:30+05:30", "--vara-lat",  "28.6",  "--vara-lon",
      "77.2",  "--vadhu", "1992-08-15T14:00+05:30", "--vadhu-lat", "19.07", "--vadhu-lon",
      "72.88", "--json"};
  // The match command has a height for each person in place of the common --elevation, which it
  // refuses as unknown. The messages name the option that was used, and the bounds split between
  // 64 and 2 as they do for the other commands.
  const struct {
    std::string option, metres;
    int status;
    std::string inOutput;
  } matchCases[] = {
      {"--vara-elevation", "1200", 0, "\"matching\""},
      {"--vadhu-elevation", "9001", 64, "Option --vadhu-elevation must be metres from -500 to 9000, got 9001."},
      {"--vara-elevation", "-600", 2, "Elevation must be >= -500 meters, got -600"},
      {"--elevation", "10", 64, "Unknown option --elevation."},
  };
  for (const auto& c : matchCases) {
    std::vector<std::string> args = match;
    args.insert(args.end(), {c.option, c.metres});
    const Result r = kirav(args);
    EXPECT_EQ(r.status, c.status) << c.option << " " << c.metres << ": " << r.out << r.err;
    EXPECT_NE((r.out + r.err).find(c.inOutput), std::string::npos) << c.option << ": " << r.out << r.err;
  }
}

TEST_F(TechniqueCommands, HumanTablesNameTheirSections) {
  // Expects headings and labels, not values, so a change in the calculations leaves this test
  // alone while a renamed or dropped section fails it.
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> texts;
  } cases[] = {
      {with({"strength"}), {"Shadbala (points)", "Bhava bala", "Ashtakavarga (bindus by sign)", "Sarva"}},
      {with({"dosha"}, {"--as-of", "2026-01-01"}),
       {"Mangal Dosha:", "Pitru Dosha:", "Kaal Sarp:", "Yogas", "Sade Sati"}},
      {with({"annual"}, {"--year", "3"}), {"Solar return", "Muntha", "Year lord", "Punya", "Tithi Pravesha"}},
      {with({"kp"}), {"Cusp", "signifies houses"}},
  };
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& t : c.texts) EXPECT_NE(r.out.find(t), std::string::npos) << c.args[0] << ": " << t;
  }
}

}  // namespace
