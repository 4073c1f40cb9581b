// kirav literature layers: the layer stack from a stored record or older preferences.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

using cli_test::kirav;

// Checks where kirav literature layers takes its layer stack from: a stored record, older
// preferences that it migrates, or the defaults, with origin naming the source used. The first
// test compares status, origin and layer keys in order; the second covers the option lists and the
// refusals. A stored record that parses but holds an unknown value gives status 1 and still prints
// the defaults, whereas text that is not JSON gives 64.
TEST(LiteratureLayersCommand, StoredMigratedAndRefusedRecords) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string origin;
    std::vector<std::string> keys;
  };
  const std::string valid =
      R"({"version":1,"source":"en","layers":[{"key":"a","name":"translation","value":"hi","enabled":true}]})";
  // Well-formed JSON whose scheme name is not known, so it gets past the parser and is turned down
  // for its content.
  const std::string unknownScheme =
      R"({"version":1,"source":"en","layers":[{"key":"a","name":"transliteration","value":"Klingon","enabled":true}]})";
  // In the migrated case the translation layer comes first, then the scripts in their given order.
  // The repeated slp1 is dropped, so three scripts give two layers.
  const std::vector<Case> cases = {
      {{"literature", "layers", "--json"}, 0, "defaults", {"legacy-slp1"}},
      {{"literature", "layers", "--stored", valid, "--json"}, 0, "stored", {"a"}},
      {{"literature", "layers", "--stored", unknownScheme, "--json"}, 1, "defaults", {"legacy-slp1"}},
      {{"literature", "layers", "--preferences", R"({"translation":"hindi","scripts":["slp1","iast","slp1"]})",
        "--json"},
       0,
       "migrated",
       {"legacy-translation", "legacy-slp1", "legacy-iast"}},
  };
  for (const auto& c : cases) {
    const auto r = kirav(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["origin"], c.origin);
    std::vector<std::string> keys;
    for (const auto& l : j["record"]["layers"]) keys.push_back(l["key"]);
    EXPECT_EQ(keys, c.keys);
  }
  const auto captions = nlohmann::json::parse(kirav({"literature", "layers", "--stored", valid, "--json"}).out);
  // The caption spells out the stored value "hi" as "hindi".
  EXPECT_EQ(captions["captions"]["a"], "hindi translation by bhashini");
}

TEST(LiteratureLayersCommand, OptionsAndBadInput) {
  const auto schemes =
      nlohmann::json::parse(kirav({"literature", "layers", "--options", "transliteration", "--json"}).out);
  EXPECT_EQ(schemes.size(), 50u);
  const auto google =
      nlohmann::json::parse(kirav({"literature", "layers", "--options", "google", "--source", "sa", "--json"}).out);
  EXPECT_EQ(google.size(), 30u);
  // --stored and --preferences are two sources for the same stack, so giving both is refused. So
  // is a source language that the option list does not take.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"literature", "layers", "--options", "scroll"},
           {"literature", "layers", "--stored", "{", "--json"},
           {"literature", "layers", "--stored", "{}", "--preferences", "{}"},
           {"literature", "layers", "--options", "google", "--source", "fr"},
       }) {
    const auto r = kirav(args);
    EXPECT_EQ(r.status, 64) << args[2] << " " << args[3];
    EXPECT_FALSE(r.err.empty() && r.out.empty());  // with --json the refusal is on standard output
  }
}
