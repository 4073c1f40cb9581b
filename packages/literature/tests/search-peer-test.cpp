// The search client against the loopback search peer over the literature fixture: a filtered
// search with its refinement counts, the retry after a failing answer, a wrong key, and the
// fixture's hostile rows shown as plain text.

#include <gtest/gtest.h>

#include <algorithm>

#include "kirav/literature/search.hpp"
#include "loopback-http.hpp"
#include "peer-process.hpp"

namespace kl = kirav::literature;
namespace klt = kirav::literature::testing;

namespace {

class SearchPeer : public klt::PeerProcess {
 public:
  explicit SearchPeer(const std::string& key, int failFirst = 0)
      : PeerProcess({klt::pythonBinary().value_or("/usr/bin/python3"),
                     std::string(KIRAV_SOURCE_ROOT) + "/tools/peers/search-peer.py", "--lifetime", "120", "--key", key,
                     "--fail-first", std::to_string(failFirst)}) {}
};

const std::string kKey = "0123456789abcdefghijklmnopqrstuv";

kl::SearchClient clientFor(const SearchPeer& peer, std::string key = kKey) {
  kl::SearchClientOptions o;
  o.http = std::make_shared<klt::LoopbackHttpClient>();
  o.node = peer.url();
  o.apiKey = std::move(key);
  o.site = {"https://kirav.sh", {"kirav.sh"}};
  o.wait = [](std::chrono::milliseconds, std::stop_token) { return true; };
  return kl::SearchClient(o);
}

}  // namespace

TEST(SearchPeer, FilteredSearchWithCounts) {
  SearchPeer peer(kKey);
  ASSERT_FALSE(peer.url().empty()) << "the search peer did not start";
  auto client = clientFor(peer);
  const auto all = client.search("", 1, {});
  ASSERT_FALSE(all.hits.empty());
  const auto page = client.search("field", 1, {"bhagavad-gita"});
  ASSERT_FALSE(page.hits.empty());
  for (const auto& h : page.hits) EXPECT_EQ(h.literatureName, "bhagavad-gita");
  EXPECT_TRUE(std::any_of(page.hits[0].translation.begin(), page.hits[0].translation.end(),
                          [](const kl::HighlightPiece& p) { return p.marked && p.text == "field"; }));
  // The counts come from the unfiltered search, so the other literatures stay on offer.
  const auto counted = client.search("", 1, {"bhagavad-gita"});
  EXPECT_EQ(counted.literatureCounts.size(), all.literatureCounts.size());
  EXPECT_GT(counted.literatureCounts.size(), 1u);

  // Pages of ten, the last one short.
  const auto everything = client.search("", 1, {});
  EXPECT_EQ(everything.hits.size(), 10u);
  const int last = static_cast<int>((everything.found + 9) / 10);
  EXPECT_EQ(client.search("", last, {}).hits.size(), static_cast<std::size_t>(everything.found - (last - 1) * 10));
}

TEST(SearchPeer, HostileRowsStayText) {
  SearchPeer peer(kKey);
  ASSERT_FALSE(peer.url().empty());
  auto client = clientFor(peer);
  const auto page = client.search("Markup", 1, {});
  bool sawMarkup = false;
  for (const auto& h : page.hits)
    for (const auto& p : h.translation)
      if (p.text.find("<img src=x") != std::string::npos) sawMarkup = true;
  EXPECT_TRUE(sawMarkup) << "markup in a translation is kept as literal text, never dropped into the page";
  // A literature whose name holds a backtick cannot be filtered on: the filter is left out.
  const auto unfiltered = client.search("", 1, {"back`tick"});
  EXPECT_GT(unfiltered.found, 1);
}

TEST(SearchPeer, RetryAndRefusals) {
  SearchPeer flaky(kKey, 1);
  ASSERT_FALSE(flaky.url().empty());
  auto client = clientFor(flaky);
  EXPECT_FALSE(client.search("field", 1, {}).hits.empty());
  EXPECT_EQ(client.requestsSent(), 2u);

  auto wrong = clientFor(flaky, "not-the-key");
  try {
    wrong.search("field", 1, {});
    ADD_FAILURE() << "a wrong key was accepted";
  } catch (const kl::SearchError& e) {
    EXPECT_EQ(e.code(), kl::SearchErrorCode::Status);
    EXPECT_EQ(std::string(e.what()).find("not-the-key"), std::string::npos);
  }
}
