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

class TechniqueCommands : public cli_test::KiravCommandTest {};

const std::vector<std::string> kBirth = {"--birth", "1990-05-01T06:30+05:30", "--lat", "28.6139", "--lon", "77.209"};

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
    EXPECT_EQ(keys(j), c.keys) << c.args[0];
  }
  const auto s = nlohmann::ordered_json::parse(kirav(with({"strength"}, {"--reductions", "--json"})).out);
  int sum = 0;
  for (int v : s["ashtakavarga"]["sarvashtaka"]) sum += v;
  EXPECT_EQ(sum, 337);
  EXPECT_TRUE(s["ashtakavarga"].contains("reduced"));
  const auto m = nlohmann::ordered_json::parse(
      kirav({"match", "--vara", "1990-05-01T06:30+05:30", "--vara-lat", "28.6", "--vara-lon", "77.2", "--vadhu",
             "1992-08-15T14:00+05:30", "--vadhu-lat", "19.07", "--vadhu-lon", "72.88", "--json"})
          .out);
  EXPECT_EQ(m["matching"]["ashtakoot"]["koots"].size(), 8u);
  EXPECT_FALSE(m["matching"]["pathuPorutham"].contains("recommended"));
  EXPECT_EQ(
      m["comparison"]["headline"].get<std::string>().substr(m["comparison"]["headline"].get<std::string>().size() - 4),
      "/100");
}

TEST_F(TechniqueCommands, PolarBirthKeepsTheAshtakavarga) {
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

TEST_F(TechniqueCommands, HumanTablesNameTheirSections) {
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
