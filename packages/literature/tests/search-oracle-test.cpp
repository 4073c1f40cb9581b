// Search addresses and request bodies against the page's own tools under Node: URLSearchParams
// for writing and reading addresses, and typesense-instantsearch-adapter for the multi_search
// body of 50 search states (the key aside: ours travels in a header). Skips without node or
// without the oracle's packages.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <nlohmann/json.hpp>

#include "kirav/literature/search.hpp"
#include "peer-process.hpp"

namespace kl = kirav::literature;
namespace klt = kirav::literature::testing;
namespace kr = kirav::runtime;
using nlohmann::json;

namespace {

std::string oracleFolder() { return std::string(KIRAV_SOURCE_ROOT) + "/packages/literature/tests/node/search"; }

// Both checks must pass before runOracle is called, because runOracle dereferences nodeBinary()
// without testing it.
bool haveOracle() {
  return klt::nodeBinary() &&
         std::filesystem::exists(oracleFolder() + "/node_modules/typesense-instantsearch-adapter/package.json");
}

// Exchanges JSON with the script through in.json and out.json, in a folder named by process id so
// that test processes running side by side do not share files. The folder is removed only after
// the answer has parsed; a throw before that leaves it on disk.
json runOracle(const json& input) {
  const auto dir = std::filesystem::temp_directory_path() / ("kirav-search-oracle-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes in.json
  // before node opens it.
  std::ofstream(dir / "in.json") << input.dump();
  const std::string cmd = *klt::nodeBinary() + " '" + oracleFolder() + "/search-oracle.mjs' '" +
                          (dir / "in.json").string() + "' '" + (dir / "out.json").string() + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("node failed: " + cmd);
  std::ifstream in(dir / "out.json");
  json out = json::parse(in);
  std::filesystem::remove_all(dir);
  return out;
}

const std::vector<std::string> kQueries = {"",
                                           "dharma",
                                           "dharmakSetre kurukSetre",
                                           "धर्मक्षेत्रे",
                                           "a&b=c",
                                           "50% + more",
                                           "field of #1?",
                                           "ṛta ṛṣi",
                                           "🙏 namaH",
                                           "  spaced  out  ",
                                           "[verse]",
                                           "a+b",
                                           "x/y\\z",
                                           "\"quoted\"",
                                           "~*'()!",
                                           "agnim ILe purohitam"};
const std::vector<std::string> kLiteratures = {
    "bhagavad-gita", "rig-veda", "ramayana-bala-kanda", "yoga-sutra", "awadhi-ramcharitmanas", "hanuman chalisa",
    "gītā",          "ऋग्वेद",     "isha_upanishad",      "a&b"};

// Draws a state that must survive the trip to an address and back unchanged. That holds only for
// states in the form readSearchRoute gives, so the drawn values pass through it before use.
kl::SearchRouteState randomState(std::mt19937& rng) {
  // Gives an index from 0 to n - 1. n must be at least 1, since n - 1 would wrap around for 0.
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  kl::SearchRouteState s;
  s.query = kQueries[pick(kQueries.size())];
  // About one state in four gets a page from the whole accepted range, 1 to 100000; the others
  // stay on pages 1 to 3.
  s.page = pick(4) == 0 ? static_cast<int>(1 + pick(100000)) : static_cast<int>(1 + pick(3));
  const std::size_t n = pick(4);
  for (std::size_t i = 0; i < n; ++i) s.literature.push_back(kLiteratures[pick(kLiteratures.size())]);
  // The names above may repeat and come in any order. Reading them back sorts them and drops
  // repeats; without this the comparison after the round trip would fail.
  s = kl::readSearchRoute(json{{"literature", s.literature}, {"query", s.query}, {"page", s.page}});
  // Set after the read, which replaces the whole state. The values are whole tenths from 0.1 to
  // 1.0, the step to which the route rounds its tuning, so none of them shifts on the way back.
  s.controls.alpha = static_cast<double>(1 + pick(10)) / 10;
  s.controls.similarity = static_cast<double>(1 + pick(10)) / 10;
  s.controls.script = pick(2) ? kl::SearchScript::Devanagari : kl::SearchScript::Hk;
  return s;
}

// Writes each pair as a two-element array, which keeps the order and repeated names that a JSON
// object would lose. Starting from array() makes an empty list come out as [] and not null.
json pairsJson(const kr::FormPairs& pairs) {
  json a = json::array();
  for (const auto& [k, v] : pairs) a.push_back({k, v});
  return a;
}

}  // namespace

TEST(SearchOracle, AddressesAndBodiesMatchThePageTools) {
  if (!haveOracle()) GTEST_SKIP() << "node or the search oracle's packages are missing";
  // The fixed seed repeats the same states from run to run with one standard library; another
  // library's uniform_int_distribution may draw differently.
  std::mt19937 rng(20270104);
  std::vector<kl::SearchRouteState> states;
  for (int i = 0; i < 50; ++i) states.push_back(randomState(rng));

  json input = {{"routes", json::array()}, {"queries", json::array()}, {"bodies", json::array()}};
  std::vector<std::string> ourUrls;
  for (const auto& s : states) {
    input["routes"].push_back(pairsJson(kl::searchRouteParams(s)));
    ourUrls.push_back(kl::searchRouteURL(s));
    const std::string url = ourUrls.back();
    // A state with only default values has the bare address /search, so there is no question mark
    // to cut at and the query is empty.
    input["queries"].push_back(url.find('?') == std::string::npos ? "" : url.substr(url.find('?') + 1));
  }
  // Hand-made queries that a shared or edited address may carry.
  const std::vector<std::string> edited = {"a=%zz&b=+&&c", "%E0%A4=1",      "verse%5Bquery%5D=%F0%9F%99%8F&&=x",
                                           "k=%2",         "a=b=c&%41=%61", "verse[page]=0012&alpha=.5"};
  // These go after the 50 generated queries. Routes and bodies keep one entry for each state, so
  // only the last loop, which runs over the queries, reaches them.
  for (const auto& q : edited) input["queries"].push_back(q);
  for (const auto& s : states) {
    json collections = json::object();
    // The input carries our own collection parameters, built with the same alpha and threshold as
    // the request compared below. Writing and parsing them as text turns them into plain json
    // values.
    const double threshold = kl::searchDistanceThreshold(s.controls.similarity);
    for (auto c : {"verse", "book", "epic", "hymn", "chapter", "document", "blog"})
      collections[c] = json::parse(kr::writeJson(kl::collectionSearchParameters(c, s.controls.alpha, threshold)));
    input["bodies"].push_back(
        {{"query", s.query}, {"page", s.page}, {"literature", s.literature}, {"collections", collections}});
  }

  const json out = runOracle(input);
  for (std::size_t i = 0; i < states.size(); ++i) {
    EXPECT_EQ(ourUrls[i], out["urls"][i].get<std::string>()) << i;
    const auto back = kl::searchRouteFromAddress(ourUrls[i]);
    // Must be an ASSERT, as the next line dereferences the result.
    ASSERT_TRUE(back) << ourUrls[i];
    EXPECT_EQ(*back, states[i]) << ourUrls[i];
    // The fields go in by position: query, page, literature, alpha, threshold. The request takes
    // the distance threshold, not the similarity held in the state, and the script has no place in
    // it.
    const kl::SearchRequest r{states[i].query, states[i].page, states[i].literature, states[i].controls.alpha,
                              kl::searchDistanceThreshold(states[i].controls.similarity)};
    EXPECT_EQ(json::parse(kr::writeJson(kl::multiSearchBody(r))), out["bodies"][i]) << ourUrls[i];
  }
  for (std::size_t i = 0; i < input["queries"].size(); ++i) {
    const auto ours = pairsJson(kr::parseForm(input["queries"][i].get<std::string>()));
    // dump() throws on text that is not valid UTF-8, so a query with a cut-off sequence such as
    // %E0%A4=1 also checks that parseForm returns valid text.
    EXPECT_EQ(json::parse(ours.dump()), out["parsed"][i]) << input["queries"][i];
  }
}
