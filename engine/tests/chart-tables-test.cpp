/*
 * Checks the fixed chart tables and the lookups on them: dignity of a graha in a sign, lords of
 * signs and nakshatras, and names by language and script. It also follows the name display
 * preference from its stored JSON text, through the reader that falls back to a default, to the
 * query that picks a name. Most tests are tables of input and expected text, with errors turned
 * into text so that they fit the same table.
 */
#include "kirav/engine/chart-tables.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "kirav/engine/errors.hpp"

namespace kirav::engine {
namespace {

// "CODE: message" of a PanchangError, "RangeError: message", or the result.
std::string dignityOrError(std::string_view graha, double rashi) {
  // An exception of another type is not caught here and fails the test that called.
  try {
    return std::string(computeDignity(graha, rashi));
  } catch (const PanchangError& e) {
    return std::string(e.codeText()) + ": " + e.what();
  } catch (const RangeError& e) {
    return std::string("RangeError: ") + e.what();
  }
}

// The first rule that matches decides. Mercury in sign 5 would also satisfy moolatrikona and own
// sign, yet must be reported as exalted; Mars in sign 0 gets moolatrikona although it owns that
// sign.
TEST(ChartTables, DignityFollowsExaltationDebilitationMoolatrikonaOwnThenRelationship) {
  struct Case {
    const char* graha;
    // A double, so that a fraction and NaN can be passed and seen to be refused, not truncated to
    // a valid sign.
    double rashi;
    const char* expected;
  } cases[] = {
      {"Moon", 1, "exalted"},       // exaltation before moolatrikona
      {"Mercury", 5, "exalted"},    // exaltation before moolatrikona and own
      {"Mars", 7, "own"},           // second own sign
      {"Mars", 0, "moolatrikona"},  // moolatrikona before own
      {"Sun", 4, "moolatrikona"},
      {"Saturn", 9, "own"},
      {"Saturn", 0, "debilitated"},
      {"Venus", 5, "debilitated"},
      {"Rahu", 4, "neutral"},
      {"Rahu", 1, "exalted"},
      {"Ketu", 1, "debilitated"},
      {"Ketu", 10, "neutral"},
      {"Sun", 1, "enemy"},    // Venus rules Vrishabha
      {"Sun", 3, "friend"},   // Moon rules Karka
      {"Sun", 2, "neutral"},  // Mercury rules Mithuna
      {"Jupiter", 2, "enemy"},
      {"Moon", 2, "friend"},
      {"Moon", 6, "neutral"},
      {"Venus", 10, "friend"},
      {"Mercury", 3, "enemy"},  // Mercury regards the Moon as an enemy, not the reverse
      {"Moon", 5, "friend"},
      {"Rahu", 12, "RangeError: rashi must be integer in [0, 11], got 12"},
      {"Sun", -1, "RangeError: rashi must be integer in [0, 11], got -1"},
      {"Sun", 1.5, "RangeError: rashi must be integer in [0, 11], got 1.5"},
      {"Sun", std::numeric_limits<double>::quiet_NaN(), "RangeError: rashi must be integer in [0, 11], got NaN"},
      {"Pluto", 0, "INVALID_INPUT: graha out of range: Pluto"},
      {"sun", 0, "INVALID_INPUT: graha out of range: sun"},
  };
  for (const auto& c : cases) EXPECT_EQ(dignityOrError(c.graha, c.rashi), c.expected) << c.graha << " " << c.rashi;
}

TEST(ChartTables, OwnSignsAreTheSignsEachGrahaLords) {
  // The two tables must agree in both directions for the seven grahas that rule signs; the nodes
  // are left out.
  for (int g = 0; g < 7; ++g)
    for (int s = 0; s < 12; ++s) {
      // The Sun and the Moon rule one sign each, so their second slot must not name a different
      // sign: a stray 0 there would claim Mesha and fail.
      const bool own = OWN_SIGNS[g][0] == s || OWN_SIGNS[g][1] == s;
      EXPECT_EQ(own, SIGN_LORDS[s] == g) << GRAHA_NAMES[g] << " " << s;
    }
  // The order of nine lords repeats three times over the 27 nakshatras. Index 26 is 8 modulo 9, so
  // it has the ninth lord, Mercury.
  for (int n = 0; n < 27; ++n) EXPECT_EQ(NAKSHATRA_LORDS[n], NAKSHATRA_LORDS[n % 9]);
  EXPECT_EQ(NAKSHATRA_LORDS[0], graha::Ketu);
  EXPECT_EQ(NAKSHATRA_LORDS[26], graha::Mercury);
}

TEST(ChartTables, RashiLordsByName) {
  EXPECT_EQ(rashiLord("Dhanus"), "Jupiter");
  EXPECT_EQ(rashiLord("Vrischika"), "Mars");
  EXPECT_EQ(rashiLord("Kumbha"), "Saturn");
  // The lookup knows the Sanskrit sign names; an English one gives an empty result, not an
  // exception.
  EXPECT_EQ(rashiLord("Sagittarius"), std::nullopt);
}

TEST(ChartTables, JyotishNamesResolveAliasesInEveryCaseAndScript) {
  struct Case {
    std::string name;
    const char* language;
    const char* script;
    const char* expected;
  } cases[] = {
      {"vrischika", "english", "romanized", "Scorpio"},
      {"Vrischika", "sanskrit", "romanized", "Vrishchika"},
      {"Scorpio", "sanskrit", "devanagari", "वृश्चिक"},
      {"  Sun\t", "sanskrit", "romanized", "Surya"},
      {"\u00A0Moon\u3000", "english", "romanized", "Moon"},
      {"SURYA", "english", "romanized", "Sun"},
      {"सूर्य", "english", "romanized", "Sun"},
      {"कुंभ", "sanskrit", "romanized", "Kumbha"},
      {"कुम्भ", "english", "romanized", "Aquarius"},
      {"dhanush", "sanskrit", "romanized", "Dhanu"},
      {"Meena", "english", "romanized", "Pisces"},
      {"graha", "english", "romanized", "planet"},
      {"RASHI", "sanskrit", "devanagari", "राशि"},
      {"\u212Aetu", "english", "romanized", "Ketu"},  // KELVIN SIGN lower-cases to k
      {"Rahu", "hindi", "whatever", "Rahu"},          // anything but "english" is Sanskrit romanized
      {"  Pluto ", "english", "romanized", "  Pluto "},
      {"", "english", "romanized", ""},
  };
  // Matching ignores case and surrounding white space, including the no-break and ideographic
  // spaces. A known name comes back in its standard spelling, so "  Sun\t" gives "Surya", but an
  // unknown one is returned untouched, with its spaces.
  for (const auto& c : cases) EXPECT_EQ(getJyotishName({c.name, c.language, c.script}), c.expected) << c.name;
  EXPECT_EQ(getJyotishName({"Mars"}), "Mangala");  // defaults: sanskrit, romanized
}

TEST(ChartTables, NameDisplayPreferenceIgnoresAnythingButTwoBooleans) {
  struct Case {
    // nullopt stands for nothing stored yet.
    std::optional<std::string> stored;
    NameDisplayPreference expected;
  } cases[] = {
      {std::nullopt, {}},
      {R"({"sanskrit":true,"devanagari":true})", {true, true}},
      {R"({"devanagari":false,"sanskrit":true})", {true, false}},
      {R"({"sanskrit":true})", {}},
      {R"({"sanskrit":"true","devanagari":false})", {}},
      {R"({"sanskrit":1,"devanagari":0})", {}},
      {R"({"sanskrit":true,"devanagari":true,"extra":1})", {}},
      {R"([true,true])", {}},
      {"not json", {}},
      {"", {}},
      {"{\"sanskrit\":true,\"devanagari\":true" + std::string(2000, ' ') + "}", {}},
  };
  // A text is taken whole or not at all: one missing key, one value that isn't a boolean or one
  // extra key gives the default for both flags. Key order does not matter. The last row is valid
  // JSON and is refused for its length alone.
  for (const auto& c : cases) EXPECT_EQ(readNameDisplayPreference(c.stored), c.expected) << c.stored.value_or("-");
  const NameDisplayPreference both{true, true};
  // What the writer produces must pass the reader's strict checks.
  EXPECT_EQ(readNameDisplayPreference(writeNameDisplayPreference(both)), both);
}

TEST(ChartTables, NameDisplayPreferenceRoundTripsThroughDeviceStorage) {
  runtime::MemoryKeyValueStore store;
  // Nothing is stored under the key yet, so loading gives the default.
  EXPECT_EQ(loadNameDisplayPreference(store), NameDisplayPreference{});
  saveNameDisplayPreference(store, {true, false});
  // Pins the key and the text: under a different key, preferences already saved on a device would
  // no longer be found.
  EXPECT_EQ(store.get("jyotish.name-display.v1"), R"({"sanskrit":true,"devanagari":false})");
  EXPECT_EQ(loadNameDisplayPreference(store), (NameDisplayPreference{true, false}));
  // One bad flag discards the good one as well, also when the text comes from the store.
  store.set("jyotish.name-display.v1", R"({"sanskrit":true,"devanagari":"yes"})");
  EXPECT_EQ(loadNameDisplayPreference(store), NameDisplayPreference{});
}

TEST(ChartTables, DevanagariIsHonouredOnlyWithSanskrit) {
  // The devanagari flag without the sanskrit one has no effect, so the name stays English.
  EXPECT_EQ(getJyotishName(nameQueryFor({false, true}, "Sun")), "Sun");
  EXPECT_EQ(getJyotishName(nameQueryFor({true, false}, "Sun")), "Surya");
  EXPECT_EQ(getJyotishName(nameQueryFor({true, true}, "Sun")), "सूर्य");
  EXPECT_EQ(getJyotishName(nameQueryFor({false, false}, "Mesha")), "Aries");
}

}  // namespace
}  // namespace kirav::engine
