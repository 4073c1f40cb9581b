// kirav search route: an address's state, the address written back and the request body.

#include <gtest/gtest.h>

#include "run-kirav.hpp"

using cli_test::kirav;

// Feeds addresses to `search route` and compares the state, the rewritten url and the size of the
// request body. These are plain TESTs with no fixture to look for the binary, so a missing one
// shows up as a wrong status.
TEST(SearchCommand, RouteAsJson) {
  struct Case {
    std::string address;
    int status;
    std::string url;
    nlohmann::json literature;
    double alpha;
  };
  // The default alpha of 0.8 is left out of the url. An alpha of 0.05 falls back to it, while 0.45
  // becomes 0.5. Literature names are sorted and renumbered from 0, and the one at index 300 is
  // dropped.
  const std::vector<Case> cases = {
      {"/search", 0, "/search", nlohmann::json::array(), 0.8},
      {"/search?alpha=0.05&similarity=1.5", 0, "/search", nlohmann::json::array(), 0.8},
      {"/search?alpha=0.45&verse%5Bquery%5D=agni", 0, "/search?verse%5Bquery%5D=agni&alpha=0.5",
       nlohmann::json::array(), 0.5},
      {"https://kirav.sh/search?verse[refinementList][literature_name][0]=b&verse[refinementList][literature_name][1]=a"
       "&verse[refinementList][literature_name][300]=z",
       0,
       "/search?verse%5BrefinementList%5D%5Bliterature_name%5D%5B0%5D=a"
       "&verse%5BrefinementList%5D%5Bliterature_name%5D%5B1%5D=b",
       {"a", "b"},
       0.8},
  };
  for (const auto& c : cases) {
    const auto r = kirav({"search", "route", c.address, "--json"});
    ASSERT_EQ(r.status, c.status) << c.address << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["url"], c.url) << c.address;
    EXPECT_EQ(j["state"]["literature"], c.literature) << c.address;
    EXPECT_DOUBLE_EQ(j["state"]["alpha"].get<double>(), c.alpha) << c.address;
    // The body holds one search without a literature filter and two with one.
    EXPECT_EQ(j["body"]["searches"].size(), c.literature.empty() ? 1u : 2u) << c.address;
  }
}

TEST(SearchCommand, RefusesOtherAddressesAndBadCalls) {
  const auto other = kirav({"search", "route", "/bhagavad-gita/1/1", "--json"});
  // An address outside search is answered in JSON with status 1, while a malformed call exits with
  // 64.
  EXPECT_EQ(other.status, 1);
  EXPECT_EQ(nlohmann::json::parse(other.out)["search"], false);
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"search", "route"}, {"search", "route", "/search", "--key", "x"}}) {
    const auto r = kirav(args);
    EXPECT_EQ(r.status, 64);
    EXPECT_FALSE(r.err.empty());
  }
}
