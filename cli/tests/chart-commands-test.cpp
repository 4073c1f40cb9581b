// Runs `kirav chart` and `kirav dasha`: the record shapes, the options and the failure
// statuses.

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

// Runs kirav's chart, dasha, strength and kp commands and checks the exit status together with
// what was printed. Most argument lists come from with(), which puts one shared birth between the
// subcommand and the options, so two runs in a test differ just in the options being tried. JSON
// output is parsed and compared by key, while text output is searched for fragments. Success is
// status 0; a refusal is 2 or 64, and the table in the last test says which one each bad input
// gets.
class ChartCommands : public cli_test::KiravCommandTest {};

// The birth time carries its own offset, so these calls need no --tz: 06:30 at +05:30 is 01:00
// UTC. Tests that need another date or place, such as the polar ones, write out their whole
// argument list instead of using with().
const std::vector<std::string> kBirth = {"--birth", "1990-05-01T06:30+05:30", "--lat", "28.6139", "--lon", "77.209"};

// The order is head, birth, tail: with({"chart"}, {"--json"}) gives eight words, "chart", the six
// of kBirth and "--json". The subcommand therefore belongs in head, and options may go in tail.
std::vector<std::string> with(std::initializer_list<std::string> head, std::initializer_list<std::string> tail = {}) {
  std::vector<std::string> out(head);
  out.insert(out.end(), kBirth.begin(), kBirth.end());
  out.insert(out.end(), tail);
  return out;
}

TEST_F(ChartCommands, ChartJsonIsTheRashiChartRecord) {
  const Result r = kirav(with({"chart"}, {"--houses", "placidus-kp", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // ordered_json keeps the keys as they were printed, so the comparison below fails on a changed
  // order as well as on a changed name. Plain nlohmann::json would sort them.
  const auto j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"divisional", "lagna", "bhava", "planets", "byPlanet"}));
  EXPECT_EQ(j["divisional"], "D1");
  EXPECT_EQ(j["bhava"]["system"], "placidus-kp");
  EXPECT_EQ(j["planets"].size(), 9u);
  // The list and the lookup by name must hold the same record. This also fixes the Moon as the
  // second entry of the list.
  EXPECT_EQ(j["byPlanet"]["Moon"], j["planets"][1]);
}

TEST_F(ChartCommands, ChartDrawsTheDiagramBesideTheTable) {
  const Result r = kirav(with({"chart"}));
  ASSERT_EQ(r.status, 0) << r.err;
  // Each fragment is searched for on its own, so their order on the page is free. The spaces and
  // the bar inside a fragment do count.
  for (const char* text : {"| Meena ", "| Mesha ", "Graha", "Nakshatra", "Dignity", "Lagna", "Ketu", "D1 Rashi"})
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  const Result d9 = kirav(with({"chart"}, {"--varga", "D9"}));
  ASSERT_EQ(d9.status, 0) << d9.err;
  EXPECT_NE(d9.out.find("D9 Navamsa"), std::string::npos);
}

TEST_F(ChartCommands, NewReferenceChoicesReachTheChart) {
  // Returns the parsed record of one run. ASSERT_EQ cannot be used in a lambda that returns a
  // value, so a bad status is only recorded and the parse still runs; output that is not JSON then
  // throws and fails the test.
  const auto chart = [](std::initializer_list<std::string> extra) {
    const Result r = kirav(with({"chart"}, extra));
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
  };
  const auto base = chart({"--json"});
  const auto osculating = chart({"--node", "osculating", "--json"});
  const auto trueLagna = chart({"--lagna", "true", "--json"});
  const auto chitrapaksha = chart({"--ayanamsa", "chitrapaksha", "--json"});
  // Each choice must move the value it governs. For the node and the lagna a second check holds
  // another graha's whole record equal to the base, so an option that disturbed unrelated results
  // would show. The ayanamsa has no such partner, since it shifts the zero point of all sidereal
  // longitudes.
  EXPECT_NE(osculating["byPlanet"]["Rahu"]["longitude"], base["byPlanet"]["Rahu"]["longitude"]);
  EXPECT_EQ(osculating["byPlanet"]["Sun"], base["byPlanet"]["Sun"]);
  EXPECT_NE(trueLagna["lagna"]["siderealLongitude"], base["lagna"]["siderealLongitude"]);
  EXPECT_EQ(trueLagna["byPlanet"]["Moon"], base["byPlanet"]["Moon"]);
  EXPECT_NE(chitrapaksha["byPlanet"]["Sun"]["longitude"], base["byPlanet"]["Sun"]["longitude"]);
}

TEST_F(ChartCommands, ShowAddsTheNatalTechniques) {
  const Result r = kirav(with({"chart"}, {"--show", "all", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::ordered_json::parse(r.out);
  std::vector<std::string> keys;
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  // The five keys of the plain chart come first, in their usual order, and the techniques follow
  // them, so --show extends the record without rearranging it.
  EXPECT_EQ(keys, (std::vector<std::string>{"divisional", "lagna", "bhava", "planets", "byPlanet", "karakas", "arudhas",
                                            "argala", "upagrahas"}));
  EXPECT_EQ(j["karakas"]["seven"].size(), 7u);
  EXPECT_EQ(j["karakas"]["eight"].size(), 8u);
  EXPECT_EQ(j["arudhas"].size(), 12u);
  EXPECT_EQ(j["argala"].size(), 12u);
  EXPECT_TRUE(j["argala"][0].contains("trikona"));
  EXPECT_TRUE(j["upagrahas"]["gulika"].contains("longitude"));

  const Result some = kirav(with({"chart"}, {"--show", "karakas,upagrahas", "--json"}));
  const auto k = nlohmann::json::parse(some.out);
  // Techniques that were not asked for are left out of the record altogether.
  EXPECT_TRUE(k.contains("karakas") && k.contains("upagrahas") && !k.contains("arudhas") && !k.contains("argala"));

  const Result text = kirav(with({"chart"}, {"--show", "all"}));
  // The leading newline ties each heading to the start of a line. The two that also end in a
  // newline must fill their line; the other two may have more text after them.
  for (const char* section : {"\nChara karakas ", "\nArudha padas\n", "\nArgala ", "\nUpagrahas\n"})
    EXPECT_NE(text.out.find(section), std::string::npos) << section;

  // Polar night: no sunrise to count the upagrahas from, the rest still prints.
  const Result polar =
      kirav({"chart", "--birth", "2000-12-21T12:00Z", "--lat", "78.2", "--lon", "15.6", "--show", "all", "--json"});
  ASSERT_EQ(polar.status, 0) << polar.err;
  EXPECT_TRUE(nlohmann::json::parse(polar.out)["upagrahas"].is_null());

  EXPECT_EQ(kirav(with({"chart"}, {"--show", "karakas", "--varga", "D9"})).status, 64);
  // One wrong name refuses the whole list, although karakas is valid, and the message names just
  // the wrong part.
  const Result wrong = kirav(with({"chart"}, {"--show", "karakas,yogas"}));
  EXPECT_EQ(wrong.status, 64);
  EXPECT_NE(wrong.err.find("Unknown technique 'yogas' for --show. Choices: karakas, arudhas, argala, upagrahas, all."),
            std::string::npos)
      << wrong.err;
}

TEST_F(ChartCommands, JaiminiSignDashasWithTheirAntardashas) {
  for (const char* system : {"chara-rao", "narayana"}) {
    const Result r = kirav(with({"dasha"}, {"--system", system, "--as-of", "2025-01-01", "--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["system"], system);
    // No --levels is given here, so antardashas are part of the default output. There are twelve
    // because these periods run over the signs, where the vimshottari test below counts nine. With
    // --levels 1 the key is gone, not empty.
    EXPECT_EQ(j["mahaDashas"][0]["antarDashas"].size(), 12u);
    const Result one = kirav(with({"dasha"}, {"--system", system, "--levels", "1", "--json"}));
    EXPECT_FALSE(nlohmann::json::parse(one.out)["mahaDashas"][0].contains("antarDashas"));
    // This run shows that dasha takes --node and --lagna as well. The heading names lahiri
    // although no ayanamsa was given, so that is the default.
    const Result text = kirav(with({"dasha"}, {"--system", system, "--node", "osculating", "--lagna", "true"}));
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(std::string("The ") + system + " dasha (ayanamsa lahiri, from "), std::string::npos)
        << text.out;
  }
  // These sign dashas stop at antardashas, so a third level is a usage error.
  EXPECT_EQ(kirav(with({"dasha"}, {"--system", "chara-rao", "--levels", "3"})).status, 64);
}

TEST_F(ChartCommands, StrengthClassicalAddsTheClassicalShadbala) {
  const Result r = kirav(with({"strength"}, {"--classical", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  // Shadbala is reckoned for seven grahas, without Rahu and Ketu. ASSERT ends the test on a wrong
  // count, before the Sun's entry is read.
  ASSERT_EQ(j["classicalShadbala"].size(), 7u);
  const auto& sun = j["classicalShadbala"]["Sun"];
  EXPECT_EQ(sun["requiredRupas"], 6.5);
  // One rupa is 60 virupas, so the required 6.5 rupas would be 390 virupas. The tolerance absorbs
  // floating-point rounding in the conversion.
  EXPECT_NEAR(sun["totalRupas"].get<double>() * 60, sun["totalVirupas"].get<double>(), 1e-9);
  EXPECT_FALSE(nlohmann::json::parse(kirav(with({"strength"}, {"--json"})).out).contains("classicalShadbala"));
  const Result text = kirav(with({"strength"}, {"--classical"}));
  EXPECT_NE(text.out.find("Classical Shadbala (virupas)\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("\nsaptavargaja "), std::string::npos);
  EXPECT_NE(text.out.find("\nratio "), std::string::npos);
  // Where the Sun does not rise, the classical strengths are as unavailable as the others.
  const Result polar =
      kirav({"strength", "--birth", "2000-12-21T12:00Z", "--lat", "78.2", "--lon", "15.6", "--classical", "--json"});
  ASSERT_EQ(polar.status, 0) << polar.err;
  EXPECT_TRUE(nlohmann::json::parse(polar.out)["classicalShadbala"].is_null());
}

TEST_F(ChartCommands, DivisionalJsonHasLagnaRashiAndPlanets) {
  for (const char* id : {"D9", "D60"}) {
    const Result r = kirav(with({"chart"}, {"--varga", id, "--json"}));
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::ordered_json::parse(r.out);
    EXPECT_EQ(j["divisional"], id);
    // A divisional chart has its own record shape: lagnaRashi is not among the keys the D1 test
    // lists.
    EXPECT_TRUE(j.contains("lagnaRashi"));
    EXPECT_EQ(j["planets"].size(), 9u);
  }
}

TEST_F(ChartCommands, DashaJsonFollowsTheLevelsAsked) {
  const Result one = kirav(with({"dasha"}, {"--levels", "1", "--json"}));
  ASSERT_EQ(one.status, 0) << one.err;
  const auto j1 = nlohmann::ordered_json::parse(one.out);
  // Without --system the dasha is vimshottari, whose cycle has nine mahadashas, one to each graha.
  EXPECT_EQ(j1["mahaDashas"].size(), 9u);
  EXPECT_FALSE(j1["mahaDashas"][0].contains("antarDashas"));
  const Result three = kirav(with({"dasha"}, {"--levels", "3", "--as-of", "2030-01-01", "--json"}));
  ASSERT_EQ(three.status, 0) << three.err;
  const auto j3 = nlohmann::ordered_json::parse(three.out);
  const auto& antar = j3["mahaDashas"][1]["antarDashas"][0];
  EXPECT_EQ(antar["pratyantarDashas"].size(), 9u);
  // Index 8 is the last of the nine, and it must end exactly where its parent does. Rounding each
  // part separately could leave a gap or an overlap here.
  EXPECT_EQ(antar["pratyantarDashas"][8]["endDate"], antar["endDate"]);
  // chara and narayan are separate names from the chara-rao and narayana of the Jaimini test, and
  // all four are accepted.
  for (const char* system : {"ashtottari", "yogini", "chara", "narayan"}) {
    const Result r = kirav(with({"dasha"}, {"--system", system, "--levels", "1", "--json"}));
    ASSERT_EQ(r.status, 0) << system << r.err;
    EXPECT_TRUE(nlohmann::ordered_json::parse(r.out).contains("mahaDashas")) << system;
  }
}

TEST_F(ChartCommands, BadInputGetsAClearErrorAndStatus) {
  // args is the whole command line and status must match exactly, but message need only occur
  // somewhere in the error text, so a case can quote just the telling part.
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {with({"chart"}, {"--houses", "koch", "--json"}), 2,
       "unknown house system \"koch\"; expected one of whole-sign, equal, placidus-kp"},
      {with({"chart"}, {"--varga", "D8", "--json"}), 2, "unknown divisional \"D8\""},
      {with({"chart"}, {"--node", "apparent", "--json"}), 2,
       "unknown node type \"apparent\"; expected one of mean, true, osculating"},
      {with({"kp"}, {"--lagna", "apparent", "--json"}), 2,
       "unknown lagna type \"apparent\"; expected one of mean, true"},
      {{"chart", "--birth", "1899-12-31", "--lat", "0", "--lon", "0", "--json"},
       2,
       "Date must be between 1900 and 2100 for astronomical accuracy, got year 1899"},
      {{"chart", "--birth", "2000-01-01", "--lat", "north", "--lon", "0", "--json"}, 64, "--lat needs a number"},
      {{"chart", "--birth", "2000-01-01", "--lon", "0", "--json"}, 64, "Missing option --lat."},
      {with({"chart"}, {"--lat2", "1", "--json"}), 64, "Unknown option --lat2."},
      {with({"dasha"}, {"--system", "kalachakra", "--json"}), 64, "--system must be one of"},
      {with({"dasha"}, {"--system", "yogini", "--levels", "3", "--json"}), 64, "needs vimshottari"},
      {with({"dasha"}, {"--levels", "4", "--json"}), 64, "--levels must be 1, 2 or 3"},
      {with({"dasha"}, {"--as-of", "soon", "--json"}), 64,
       "Option --as-of must be a date or a time such as 1985-08-15, 1985-08-15T06:30 (with --tz) or "
       "1985-08-15T01:00Z; got \"soon\"."},
      {{"dasha", "--birth", "2101-01-01", "--lat", "0", "--lon", "0", "--json"}, 2, "got year 2101"},
      {{"dasha", "--birth", "2000-01-01", "--lat", "95", "--lon", "0", "--json"}, 2, "Latitude must be"},
      {with({"chart"}, {"--elevation", "9001", "--json"}), 64,
       "Option --elevation must be metres from -500 to 9000, got 9001."},
      {with({"chart"}, {"--elevation", "high", "--json"}), 64, "--elevation needs a number"},
      {with({"dasha"}, {"--elevation", "-501", "--json"}), 2, "Elevation must be >= -500 meters, got -501"},
  };
  // The status cannot be guessed from the kind of mistake: an unknown --node gives 2 and an
  // unknown --system gives 64, while --elevation 9001 gives 64 and -501 gives 2. A new case needs
  // its own status.
  for (const auto& c : cases) {
    const Result r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0] << " " << r.out << r.err;
    // With the last argument false, bad JSON yields a discarded value instead of an exception. The
    // ASSERT below then fails and shows the raw output, and it also ends the loop, so later cases
    // do not run.
    const auto j = nlohmann::ordered_json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_NE(j["error"]["message"].get<std::string>().find(c.message), std::string::npos) << r.out;
  }
}

}  // namespace
