// Runs `kirav positions`: the JSON members and their order, the node and ayanamsa options,
// the human table and the failure statuses.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

#include <cmath>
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

// Checks computed positions mostly against each other: sidereal longitudes are worked out again
// from the tropical ones and the ayanamsa in the same output. The option tests take a run with
// default settings as the baseline and look for what one added option changes and what it leaves
// alone. The remaining tests pin the layout of the printed table and the exit statuses, with the
// error object where --json gives one. The fixture adds nothing to its base class.
class Positions : public cli_test::KiravCommandTest {};

// Brings a difference of angles into -180 to 180, since std::remainder rounds the quotient to the
// nearest whole number. For example 359.9 becomes -0.1, so two longitudes on either side of 0°
// still compare as close.
double wrap180(double d) { return std::remainder(d, 360.0); }

TEST_F(Positions, JsonHasEveryMemberInOrder) {
  const Result r = kirav({"positions", "--at", "2024-01-01T00:00:00Z", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // ordered_json keeps the members as they were printed; the plain json type sorts them by name
  // and would hide a change of order.
  const auto j = nlohmann::ordered_json::parse(r.out);
  using V = std::vector<std::string>;
  EXPECT_EQ(keys(j), (V{"instant", "deltaT", "ayanamsa", "nutation", "tropical", "sidereal"}));
  // Milliseconds since 1970: 19723 days of 86400 seconds make 1704067200 seconds.
  EXPECT_EQ(j["instant"], 1704067200000);
  EXPECT_EQ(j["deltaT"], 69.184);
  EXPECT_EQ(keys(j["ayanamsa"]), (V{"type", "degrees"}));
  EXPECT_EQ(j["ayanamsa"]["type"], "lahiri");
  EXPECT_EQ(keys(j["nutation"]), (V{"dpsi", "deps"}));
  EXPECT_EQ(keys(j["tropical"]), (V{"sun", "moon", "mercury", "venus", "mars", "jupiter", "saturn", "meanNode",
                                    "trueNode", "osculatingNode"}));
  EXPECT_EQ(keys(j["tropical"]["sun"]), (V{"longitude", "latitude", "distance"}));
  EXPECT_EQ(keys(j["tropical"]["moon"]), (V{"longitude", "latitude", "distance"}));
  // These five carry a retrograde flag that the Sun and Moon lack, because those two never move
  // backwards as seen from the Earth.
  for (const char* p : {"mercury", "venus", "mars", "jupiter", "saturn"})
    EXPECT_EQ(keys(j["tropical"][p]), (V{"longitude", "latitude", "distance", "retrograde"})) << p;
  EXPECT_EQ(j["tropical"]["mercury"]["retrograde"], true);
  EXPECT_EQ(j["tropical"]["jupiter"]["retrograde"], false);
  EXPECT_EQ(keys(j["sidereal"]), (V{"Sun", "Moon", "Mars", "Mercury", "Jupiter", "Venus", "Saturn", "Rahu", "Ketu"}));

  // Taken from the same output, so the checks below test that the parts agree, not that the
  // ayanamsa itself is right.
  const double a = j["ayanamsa"]["degrees"];
  const auto& t = j["tropical"];
  const auto& s = j["sidereal"];
  // Sidereal longitude is tropical longitude less the ayanamsa. The wrap matters when that goes
  // below zero: 10 - 24 gives -14, which is the same direction as 346, and 346 - (-14) = 360 wraps
  // to 0.
  EXPECT_NEAR(wrap180(s["Sun"].get<double>() - (t["sun"]["longitude"].get<double>() - a)), 0, 1e-9);
  EXPECT_NEAR(wrap180(s["Saturn"].get<double>() - (t["saturn"]["longitude"].get<double>() - a)), 0, 1e-9);
  // No --node is given here, so Rahu has to follow the mean node.
  EXPECT_NEAR(wrap180(s["Rahu"].get<double>() - (t["meanNode"].get<double>() - a)), 0, 1e-9);
  EXPECT_NEAR(wrap180(s["Ketu"].get<double>() - s["Rahu"].get<double>()), 180, 1e-9);
  // A lower bound in kilometres, just under the Moon's nearest approach; a distance in
  // astronomical units would be far below 1 and fail.
  EXPECT_GT(t["moon"]["distance"].get<double>(), 356000);
}

TEST_F(Positions, NodeAndAyanamsaOptionsChangeOnlyWhatTheyName) {
  // Each run uses the same instant, so a difference between two results comes from the added
  // options.
  const auto run = [](std::vector<std::string> extra) {
    std::vector<std::string> args{"positions", "--at", "2024-06-01T12:00Z", "--json"};
    args.insert(args.end(), extra.begin(), extra.end());
    const Result r = kirav(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
  };
  const auto mean = run({});
  const auto trueNode = run({"--node", "true"});
  const double a = mean["ayanamsa"]["degrees"];
  // The tropical block lists all three nodes whatever --node says, so the baseline run supplies
  // the value that Rahu must take under --node true.
  EXPECT_NEAR(wrap180(trueNode["sidereal"]["Rahu"].get<double>() - (mean["tropical"]["trueNode"].get<double>() - a)), 0,
              1e-9);
  EXPECT_EQ(trueNode["sidereal"]["Sun"], mean["sidereal"]["Sun"]);

  const auto raman = run({"--ayanamsa", "raman"});
  EXPECT_EQ(raman["ayanamsa"]["type"], "raman");
  // Raman's ayanamsa is smaller than lahiri's by this amount, and as it is subtracted, sidereal
  // longitudes must rise by the same amount, which the next check confirms with the Moon.
  EXPECT_NEAR(a - raman["ayanamsa"]["degrees"].get<double>(), 1.45301, 1e-9);
  EXPECT_NEAR(wrap180(raman["sidereal"]["Moon"].get<double>() - mean["sidereal"]["Moon"].get<double>()), 1.45301, 1e-9);
  // The ayanamsa enters after the tropical positions are known, so the whole tropical block must
  // stay equal.
  EXPECT_EQ(raman["tropical"], mean["tropical"]);

  const auto osculating = run({"--node", "osculating"});
  EXPECT_NEAR(
      wrap180(osculating["sidereal"]["Rahu"].get<double>() - (mean["tropical"]["osculatingNode"].get<double>() - a)), 0,
      1e-9);
  // The difference is turned into arcseconds by 3600. With nutation it lies between 24 - 17 = 7
  // and 24 + 17 = 41, inside the accepted 4 to 44.
  const auto chitrapaksha = run({"--ayanamsa", "chitrapaksha"});
  // About 24" below lahiri near J2000 (nutation moves it by up to 17").
  EXPECT_NEAR((a - chitrapaksha["ayanamsa"]["degrees"].get<double>()) * 3600, 24, 20);
}

TEST_F(Positions, HumanTableListsTheNineGrahas) {
  // 05:30 at offset +05:30 is midnight UTC, and the heading must show the UTC instant, not the
  // time as typed.
  const Result r = kirav({"positions", "--at", "2024-01-01T05:30+05:30"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Positions at 2024-01-01T00:00:00.000Z"), std::string::npos) << r.out;
  // The newline before the name and the space after it tie the match to the start of a table row,
  // so a name elsewhere in the text does not count.
  for (const char* g : {"Sun", "Moon", "Mars", "Mercury", "Jupiter", "Venus", "Saturn", "Rahu", "Ketu"})
    EXPECT_NE(r.out.find(std::string("\n") + g + " "), std::string::npos) << g;
  // Dhanus starts at 240°, so this is about 255.84°. Purva Ashadha starts at 253°20' and its first
  // quarter ends at 256°40', hence the 1. The newline right after it shows that a graha in direct
  // motion gets no mark, unlike the R in the row checked next.
  EXPECT_NE(r.out.find("Dhanus     15°50'24\"   Purva Ashadha      1\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Revati             4     R\n"), std::string::npos) << r.out;
}

TEST_F(Positions, FailuresExitWithTheirStatus) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* code;     // under --json; "" for usage errors
    const char* message;  // "" when not checked
  };
  // An unknown ayanamsa ends with status 2 and an error code, while a missing or malformed option
  // is a usage error with 64. The second case shows that ayanamsa names are case-sensitive.
  const Case cases[] = {
      {{"--at", "2024-01-01", "--ayanamsa", "lahri"}, 2, "INVALID_AYANAMSA", "Unknown ayanamsa type: lahri"},
      {{"--at", "2024-01-01", "--ayanamsa", "Lahiri"}, 2, "INVALID_AYANAMSA", "Unknown ayanamsa type: Lahiri"},
      {{"--at", "yesterday"}, 64, "", ""},
      {{"--at", "2024-13-01"}, 64, "", ""},
      {{}, 64, "", ""},
      {{"--at", "2024-01-01", "--node", "apparent"}, 64, "", "Option --node must be mean, true or osculating"},
      {{"--at", "2024-01-01", "--planet", "mars"}, 64, "", ""},
  };
  // The terminal adds the choices to the engine's text; --json keeps the text as it is.
  EXPECT_NE(kirav({"positions", "--at", "2024-01-01", "--ayanamsa", "lahri"})
                .err.find("Unknown ayanamsa type: lahri. Choices: lahiri, raman, krishnamurti, true-chitra, "
                          "thirukanitham, chitrapaksha."),
            std::string::npos);
  for (const Case& c : cases) {
    std::vector<std::string> args{"positions"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result plain = kirav(args);
    EXPECT_EQ(plain.status, c.status) << plain.err;
    if (*c.message) {
      EXPECT_NE(plain.err.find(c.message), std::string::npos) << plain.err;
    }
    // Usage errors have no code in the table, so they are not run again with --json.
    if (!*c.code) continue;
    args.push_back("--json");
    const Result j = kirav(args);
    EXPECT_EQ(j.status, c.status);
    const auto e = nlohmann::json::parse(j.out);
    EXPECT_EQ(e["error"]["code"], c.code);
    // Equality here, where the plain run looks for a part: the JSON message must not carry the
    // list of choices that the terminal appends.
    if (*c.message) {
      EXPECT_EQ(e["error"]["message"], c.message);
    }
  }
}

}  // namespace
